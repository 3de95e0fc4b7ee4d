#pragma once
// The project on screen, and the one busy scope of the archive.
//
// ProjectState holds what belongs to the archive the window shows: its
// project file (ProjectPath, empty for an archive read from the instrument),
// the unsaved mark (DataChanged), its comment file (CommentPath), the
// comments typed for it that the comment file does not hold yet, and the
// one road by which a new archive reaches the screen (ShowNewArchive). The
// window owns one; through Hooks it shows the title and the tables.
//
// The busy scope. Status texts, message boxes, dialogs and waits run the
// event loop inside a handler, so any other command can start there. Every
// command that changes the archive, or reads it and writes it back (open,
// save, save as, the close query, the read from the instrument, deletion,
// the averages, the report, the comment write) holds an ArchiveBusy from
// its first step to its last; its entry point takes one with TryTake and
// refuses when another command holds it (the window says so in the status
// bar: BusyTextEntry). The steps a command runs for itself (the save asked
// for before an open, the comment written before a save) run under the
// scope it holds and take none of their own. The read from the instrument
// holds its scope until the worker's answer has been handled. The scope is
// a BusyScope taken from a BusySlot; the window's device commands that wait
// for the instrument hold slots of their own the same way.
//
// Pending comments. A comment that could not be written (the comment file's
// disk is full, no temporary folder, or another command held the archive)
// is kept here by its key until it is written: GetComment shows it, the
// next write of the comment file takes it along, and a project save carries
// it even when the comment file still cannot take it. A new archive drops
// the comments of the old one.
//
// Everything here belongs to the GUI thread.

#include "archive/CommentFile.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace archive {
struct ArchiveStore;
}

// The commands that hold the archive.
enum class ArchiveCommand { Open, Save, CloseQuery, Read, Delete, Average, Report, CommentWrite };

// The UI text that refuses a command while `holder` runs ("Wait for the end
// of reading data from the device", ...).
int BusyTextEntry(ArchiveCommand holder);

class BusySlot;

// What one command holds while it runs: taken from a BusySlot, released
// when it goes (or by Release). Empty when it was refused. Safe to outlive
// the slot it came from.
class BusyScope {
public:
    BusyScope() = default;
    ~BusyScope() { Release(); }
    BusyScope(BusyScope &&other) noexcept;
    BusyScope &operator=(BusyScope &&other) noexcept;
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

    explicit operator bool() const { return !hold_.expired(); }
    void Release();

private:
    friend class BusySlot;
    struct Hold;
    explicit BusyScope(std::weak_ptr<Hold> hold) : hold_(std::move(hold)) {}
    std::weak_ptr<Hold> hold_;
};

// Something one command at a time may hold: the archive (ProjectState), a
// device command of the window that waits with events running.
class BusySlot {
public:
    BusySlot() = default;
    ~BusySlot();
    BusySlot(const BusySlot &) = delete;
    BusySlot &operator=(const BusySlot &) = delete;

    // The slot for a command (any number the owner gives its commands); an
    // empty scope while another holds it.
    BusyScope TryTake(int command = 0);
    bool Busy() const { return hold_ != nullptr; }
    std::optional<int> Holder() const;
    bool Holds(const BusyScope &scope) const;
    // Told after a command let the slot go; only posts work for later.
    std::function<void(int command)> Released;

private:
    friend class BusyScope;
    std::shared_ptr<BusyScope::Hold> hold_;
};

// The archive held by one command.
using ArchiveBusy = BusyScope;

class ProjectState {
public:
    struct Hooks {
        // ProjectPath or DataChanged changed: the window title again.
        std::function<void()> ShowTitle;
        // A new archive is in place: table 1 once, its first series chosen
        // once (table 2, the charts and its comment).
        std::function<void()> ShowArchive;
        // A command let the archive go (the comment write included).
        std::function<void(ArchiveCommand released)> Released;
    };

    ProjectState();
    ~ProjectState();
    ProjectState(const ProjectState &) = delete;
    ProjectState &operator=(const ProjectState &) = delete;

    Hooks hooks;

    // ---- The busy scope ----
    // The archive for a command; an empty scope when another holds it.
    ArchiveBusy TryTake(ArchiveCommand command);
    bool Busy() const { return archive_.Busy(); }
    // The command that holds the archive, if any.
    std::optional<ArchiveCommand> Holder() const;

    // ---- The project ----
    const QString &ProjectPath() const { return projectPath_; }
    bool DataChanged() const { return dataChanged_; }
    const QString &CommentPath() const { return commentPath_; }
    // Each shows the title again (the comment file is not in it).
    void SetDataChanged(bool changed);
    // Saved as path: the project, no unsaved changes.
    void SetSaved(const QString &path);
    void SetCommentPath(const QString &path) { commentPath_ = path; }

    // The one road for a new archive (read from the instrument, or a
    // project opened), run under the scope of that command: the store
    // moved into place (never copied), its project, comment file and
    // unsaved mark, the old archive's pending comments dropped, then the
    // title and the tables (Hooks).
    void ShowNewArchive(const ArchiveBusy &held, std::shared_ptr<archive::ArchiveStore> store,
                        const QString &projectPath, const QString &commentPath, bool changed);

    // ---- Comments ----
    // The comment of the series at an ordinal: a pending one, else the
    // comment file's.
    QString Comment(const archive::ArchiveStore &store, std::uint32_t ordinal) const;
    // Keeps a comment for its key until it is written (text "" removes
    // the key). It counts as not reported yet.
    void KeepComment(const QString &key, const QString &text);
    bool HasPendingComments() const { return !pending_.isEmpty(); }
    archive::CommentEdits PendingComments() const;
    // Series deleted: their pending comments go; when the comment file
    // could not lose their keys, removing them stays pending.
    void CommentsDeleted(const QStringList &keys, bool fileUpdated);
    // Whether a failed write has not been told to the user yet, and that
    // it now has.
    bool HasUnreportedComments() const;
    void CommentsReported();

    enum class CommentWriteResult { Written, NoFolder, Failed };
    // Writes every pending comment into the comment file in one write,
    // under the scope of the command that writes them. Without a comment
    // file one is made in the folder commentFolder gives (empty: none could
    // be made); a file of that name left from an earlier archive is
    // removed first, so the archive starts without comments. Failed:
    // error gets the errno (0 when there is none to name). The comments
    // stay pending unless Written.
    CommentWriteResult WritePendingComments(const ArchiveBusy &held, const std::function<QString()> &commentFolder,
                                      int *error);

private:
    BusySlot archive_;
    QString projectPath_;
    bool dataChanged_ = false;
    QString commentPath_;
    struct Pending {
        QString text;
        bool reported = false;
    };
    QMap<QString, Pending> pending_;
};
