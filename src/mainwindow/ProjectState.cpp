#include "mainwindow/ProjectState.h"

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"

#include <QStringList>

// The holder of the archive while a command runs; only the ProjectState
// owns it, the scopes see it through weak pointers.
struct ArchiveBusy::Slot {
    ProjectState *owner;
    ArchiveCommand command;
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

// ---- ArchiveBusy --------------------------------------------------------------------

ArchiveBusy::ArchiveBusy(ArchiveBusy &&other) noexcept : slot_(std::move(other.slot_))
{
    other.slot_.reset();
}

ArchiveBusy &ArchiveBusy::operator=(ArchiveBusy &&other) noexcept
{
    if (this != &other) {
        Release();
        slot_ = std::move(other.slot_);
        other.slot_.reset();
    }
    return *this;
}

void ArchiveBusy::Release()
{
    const std::shared_ptr<Slot> held = slot_.lock();
    slot_.reset();
    if (!held)
        return;
    ProjectState &owner = *held->owner;
    owner.slot_.reset();
    // The hook only posts work for later: nothing thrown leaves a release.
    if (held->command != ArchiveCommand::CommentWrite && owner.hooks.Released) {
        try {
            owner.hooks.Released(held->command);
        } catch (...) {
        }
    }
}

// ---- ProjectState -------------------------------------------------------------------

ProjectState::ProjectState() = default;
ProjectState::~ProjectState() = default;

ArchiveBusy ProjectState::TryTake(ArchiveCommand command)
{
    if (slot_)
        return ArchiveBusy();
    slot_ = std::make_shared<ArchiveBusy::Slot>(ArchiveBusy::Slot{this, command});
    return ArchiveBusy(slot_);
}

bool ProjectState::Busy() const
{
    return slot_ != nullptr;
}

std::optional<ArchiveCommand> ProjectState::Holder() const
{
    if (!slot_)
        return std::nullopt;
    return slot_->command;
}

bool ProjectState::holds(const ArchiveBusy &held) const
{
    return slot_ && held.slot_.lock() == slot_;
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
    Q_ASSERT(holds(held));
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
    Q_ASSERT(holds(held));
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
