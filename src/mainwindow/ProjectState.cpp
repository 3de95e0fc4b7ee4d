#include "mainwindow/ProjectState.h"

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"

#include <QStringList>

// The hold of a slot while a command runs; only the slot owns it, the
// scopes see it through weak pointers.
struct BusyScope::Hold {
    BusySlot *slot;
    int command;
};

int BusyTextEntry(ArchiveCommand holder)
{
    switch (holder) {
    case ArchiveCommand::Read:
        return 129; // "Wait for the end of reading data from the device"
    case ArchiveCommand::Open:
        return 130; // "Wait for the end of opening the file"
    case ArchiveCommand::Save:
    case ArchiveCommand::CloseQuery:
        return 131; // "Wait for the end of saving the file"
    case ArchiveCommand::Delete:
        return 132; // "Wait for the end of deleting results"
    case ArchiveCommand::Average:
        return 133; // "Wait for the end of averaging"
    case ArchiveCommand::Report:
        return 134; // "Wait for the end of work with the report"
    case ArchiveCommand::CommentWrite:
        break;
    }
    return 135; // "Wait for the end of writing the comment"
}

// ---- BusyScope and BusySlot ------------------------------------------------------

BusyScope::BusyScope(BusyScope &&other) noexcept : hold_(std::move(other.hold_))
{
    other.hold_.reset();
}

BusyScope &BusyScope::operator=(BusyScope &&other) noexcept
{
    if (this != &other) {
        Release();
        hold_ = std::move(other.hold_);
        other.hold_.reset();
    }
    return *this;
}

void BusyScope::Release()
{
    const std::shared_ptr<Hold> held = hold_.lock();
    hold_.reset();
    if (!held)
        return;
    BusySlot &slot = *held->slot;
    slot.hold_.reset();
    // The hook only posts work for later: nothing thrown leaves a release.
    if (slot.Released) {
        try {
            slot.Released(held->command);
        } catch (...) {
        }
    }
}

BusySlot::~BusySlot() = default;

BusyScope BusySlot::TryTake(int command)
{
    if (hold_)
        return BusyScope();
    hold_ = std::make_shared<BusyScope::Hold>(BusyScope::Hold{this, command});
    return BusyScope(hold_);
}

std::optional<int> BusySlot::Holder() const
{
    if (!hold_)
        return std::nullopt;
    return hold_->command;
}

bool BusySlot::Holds(const BusyScope &scope) const
{
    return hold_ && scope.hold_.lock() == hold_;
}

// ---- ProjectState -------------------------------------------------------------------

ProjectState::ProjectState()
{
    archive_.Released = [this](int command) {
        if (hooks.Released)
            hooks.Released(static_cast<ArchiveCommand>(command));
    };
}

ProjectState::~ProjectState() = default;

ArchiveBusy ProjectState::TryTake(ArchiveCommand command)
{
    return archive_.TryTake(static_cast<int>(command));
}

std::optional<ArchiveCommand> ProjectState::Holder() const
{
    if (const std::optional<int> command = archive_.Holder())
        return static_cast<ArchiveCommand>(*command);
    return std::nullopt;
}

void ProjectState::SetDataChanged(bool changed)
{
    dataChanged_ = changed;
    if (hooks.ShowTitle)
        hooks.ShowTitle();
}

void ProjectState::SetSaved(const QString &path)
{
    projectPath_ = path;
    SetDataChanged(false);
}

void ProjectState::ShowNewArchive(const ArchiveBusy &held, std::shared_ptr<archive::ArchiveStore> store,
                                  const QString &projectPath, const QString &commentPath, bool changed)
{
    Q_ASSERT(archive_.Holds(held));
    (void)held;
    // The state is whole before anything can let events run: the store,
    // its project, its comment file and the unsaved mark.
    archive::ReplaceArchive(std::move(store));
    projectPath_ = projectPath;
    commentPath_ = commentPath;
    dataChanged_ = changed;
    pending_.clear();
    if (hooks.ShowTitle)
        hooks.ShowTitle();
    if (hooks.ShowArchive)
        hooks.ShowArchive();
}

// ---- Comments ---------------------------------------------------------------------------

QString ProjectState::Comment(const archive::ArchiveStore &store, std::uint32_t ordinal) const
{
    if (!pending_.isEmpty()) {
        const std::optional<QString> key = archive::CommentKeyAt(store, ordinal);
        if (!key)
            return QString();
        const auto it = pending_.constFind(*key);
        // As the file would give it back.
        if (it != pending_.constEnd())
            return archive::UnescapeComment(archive::EscapeComment(it->text));
    }
    return archive::GetComment(commentPath_, store, ordinal);
}

void ProjectState::KeepComment(const QString &key, const QString &text)
{
    pending_.insert(key, Pending{text, false});
}

archive::CommentEdits ProjectState::PendingComments() const
{
    archive::CommentEdits edits;
    for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it)
        edits.append(archive::CommentEdit{it.key(), it->text});
    return edits;
}

void ProjectState::CommentsDeleted(const QStringList &keys, bool fileUpdated)
{
    for (const QString &key : keys) {
        if (fileUpdated)
            pending_.remove(key);
        else
            pending_.insert(key, Pending{QString(), true});
    }
}

bool ProjectState::HasUnreportedComments() const
{
    for (const Pending &p : pending_)
        if (!p.reported)
            return true;
    return false;
}

void ProjectState::CommentsReported()
{
    for (Pending &p : pending_)
        p.reported = true;
}

ProjectState::CommentWriteResult ProjectState::WritePendingComments(const ArchiveBusy &held,
                                                              const std::function<QString()> &commentFolder,
                                                              int *error)
{
    Q_ASSERT(archive_.Holds(held));
    (void)held;
    if (error)
        *error = 0;
    if (pending_.isEmpty())
        return CommentWriteResult::Written;
    if (commentPath_.isEmpty()) {
        const QString folder = commentFolder ? commentFolder() : QString();
        if (folder.isEmpty())
            return CommentWriteResult::NoFolder;
        commentPath_ = archive::CommentFilePath(folder);
        // A file left from an earlier archive: this one starts without
        // comments.
        archive::RemoveCommentFile(commentPath_);
    }
    try {
        archive::WriteComments(commentPath_, PendingComments());
    } catch (const platform::IniError &e) {
        if (error)
            *error = e.Error();
        return CommentWriteResult::Failed;
    }
    pending_.clear();
    return CommentWriteResult::Written;
}
