#pragma once
// The instance's temporary folder, where the comment file lives.
//
// Each running instance makes its own folder "VELOR_<n>" (n from 0 to 999,
// the first one free) in a base folder that belongs to the user alone:
// "velor41tft" in the user's private runtime folder (RuntimeDir.h: under
// $XDG_RUNTIME_DIR, or a per-user folder of the system's temporary folder;
// mode 0700, owned by us, never a symbolic link). The folder is made with
// an exclusive mkdir, so two instances never share one, and it stays
// locked (an advisory lock on the folder itself) for the life of the
// TempFolder object that made it.
//
// Before choosing, folders left by earlier instances are cleaned up: for
// n = 0, 1, ... as long as VELOR_<n> exists, a folder that no running
// instance holds loses its files that are all older than 7 days (the
// clean-up of a folder stops at its first entry that is not older), and an
// emptied folder is removed. Links are never followed and only regular
// files of ours are deleted.
//
// Public API (namespace platform):
//   TempFolderBase(failure)            the base folder, made when missing
//   ForceDeleteFolder(folder, days)    deletes the files, then the folder
//   CleanStaleTempFolders(base, days)  the clean-up described above
//   TempFolder                         makes, holds and removes the folder
//
// All of this is for the GUI thread.

#include "platform/RuntimeDir.h"

#include <QString>

#include <functional>

namespace platform {

inline constexpr int kTempFolderCount = 1000;   // VELOR_0 .. VELOR_999
inline constexpr unsigned kStaleFolderDays = 7;

// The name of instance folder n: "VELOR_" and n in decimal.
QString TempFolderName(int n);

// The base folder of the instance folders, created (mode 0700) when
// missing. Empty when it cannot be had; failure (when given) then names
// the folder that was tried and why it could not be had, for the message.
QString TempFolderBase(RuntimeDirFailure *failure = nullptr);

// Deletes the entries of the folder and then the folder itself. With days
// other than 0 it stops at the first entry (in listing order) whose last
// modification is not more than that many days ago: that entry and those
// not yet reached stay, and so does the folder; entries deleted before
// stay deleted. A folder that is a symbolic link or not ours is left
// alone; of its entries only regular files of ours are deleted (links,
// subfolders and other users' files stay, and the folder with them).
// Failures are silent.
void ForceDeleteFolder(const QString &folder, unsigned days);

// For n from 0 while base/VELOR_<n> exists: when no running instance
// holds that folder, ForceDeleteFolder(it, days).
void CleanStaleTempFolders(const QString &base, unsigned days = kStaleFolderDays);

class TempFolder {
public:
    // Asked with a folder that cannot be made and why (an errno value or
    // a cause of FileErrors.h; 0 when all 1000 names are in use); true
    // tries again, false gives up.
    using AskRetry = std::function<bool(const QString &folder, int error)>;

    // base: the folder to make the instance folders in; empty for
    // TempFolderBase().
    explicit TempFolder(QString base = {});
    // Releases the lock; the folder itself stays (Remove() deletes it).
    ~TempFolder();

    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    // Makes the folder unless this object holds one that still exists:
    // makes the base, cleans up stale folders, then takes the first free
    // VELOR_<n>. When the base or a folder cannot be made, askRetry is asked
    // with the path that was tried and why; when it gives up, Path() is empty and the answer is
    // false. A folder taken by another instance at the same moment is
    // skipped silently. When all 1000 names are in use, askRetry is asked
    // with the last one.
    bool Create(const AskRetry &askRetry);

    // The folder, without a trailing "/"; empty when there is none.
    const QString &Path() const { return path_; }

    // True when the folder this object holds is still in place.
    bool Exists() const;

    // ForceDeleteFolder(Path(), 0), then releases the lock; Path() becomes
    // empty.
    void Remove();

private:
    void release();

    QString base_;
    QString path_;
    int lockFd_ = -1;
};

} // namespace platform
