// The comments on series: the instance's temporary folder, the comment
// memo under the coefficient table, its 5-second write timer and the
// comment file "Comment.ini" in the temporary folder.
//
// The memo shows the comment of the series CurrentOrdinal names. An edit is
// written 5 s after the last change, or at once (FlushPendingComment)
// before the selected series, the archive or the comment file changes, so
// that it always lands under the series it was typed for. The memo takes
// no more than the comment file gives back, and its text is taken as typed
// (platform::TypedText: a non-breaking space stays one).
//
// A write is a command on the archive: it holds the archive for its whole
// length (a Retry/Cancel box of the temporary folder included), so no read
// or open can put its text under a series of another archive. An edit that
// cannot be written now (another command holds the archive, no temporary
// folder, a full disk) is kept by its series' key (ProjectState) and
// written at the next chance: the next write, the end of the command that
// held the archive, at the latest the next save, which carries it into the
// project even while the comment file cannot take it. The data stay marked
// unsaved until then. A failed write says why, once per edit.

#include "mainwindow/Formmain.h"

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"
#include "mainwindow/Messages.h"
#include "platform/FileErrors.h"
#include "platform/TempFolder.h"
#include "platform/TextCodec.h"
#include "platform/widgets/TextBox.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int CommentWriteDelayMs = 5000;

// The status text that names the characters of a comment the comment file
// (Windows-1251) cannot hold. It lets events run: not inside the memo's
// own change.
void TellUnheldCommentCharacters(TForm1 *form, const QString &unheld)
{
    QMetaObject::invokeMethod(
        form, [form, unheld] { form->SetStatusBarGeneral(UiText(137).arg(unheld)); }, // "The comment file cannot hold these characters..."
        Qt::QueuedConnection);
}

// Replaces every character of the document that the comment file cannot
// hold by the "?" it would be stored as, joined to the edit before it
// where the document lets it. Gives the characters replaced, as
// platform::cp1251Unheld lists them; empty when there were none.
QString HoldCommentCharacters(QTextDocument *document)
{
    const QString text = platform::TypedText(document);
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return QString();
    const QString unheld = platform::cp1251Unheld(text);
    if (unheld.isEmpty())
        return QString();
    QTextCursor cursor(document);
    cursor.joinPreviousEditBlock();
    // From the end, so that the positions still to come stay as they are.
    for (qsizetype i = text.size(); i > 0;) {
        const bool pair = i >= 2 && text[i - 1].isLowSurrogate() && text[i - 2].isHighSurrogate();
        const qsizetype n = pair ? 2 : 1;
        i -= n;
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (platform::cp1251Holds(c))
            continue;
        cursor.setPosition(static_cast<int>(i));
        cursor.setPosition(static_cast<int>(i + n), QTextCursor::KeepAnchor);
        cursor.insertText(QStringLiteral("?"));
    }
    cursor.endEditBlock();
    return unheld;
}
} // namespace

void TForm1::SetUpComments()
{
    TempFolder_ = std::make_unique<platform::TempFolder>();
    MemoComment->setTabChangesFocus(true);
    TimerWriteComment = new QTimer(this);
    TimerWriteComment->setObjectName(QStringLiteral("TimerWriteComment"));
    TimerWriteComment->setSingleShot(true);
    TimerWriteComment->setInterval(CommentWriteDelayMs);
    connect(TimerWriteComment, &QTimer::timeout, this, [this] { TimerWriteCommentTimer(TimerWriteComment); });
    connect(MemoComment, &QPlainTextEdit::textChanged, this, [this] { MemoCommentChange(); });
    // What is typed, composed, pasted or dropped goes in as the comment
    // file keeps it: a character it cannot hold as "?", named in the
    // status bar. An undo then takes back what was typed.
    if (auto *box = qobject_cast<platform::TextBox *>(MemoComment))
        box->setInputFilter([this](const QString &text) {
            const QString unheld = platform::cp1251Unheld(text);
            if (unheld.isEmpty())
                return text;
            TellUnheldCommentCharacters(this, unheld);
            return platform::fromCp1251(platform::toCp1251(text));
        });
}

// ---- Temporary folder ------------------------------------------------------------------

void TForm1::CreateTempDir()
{
    Guarded("CreateTempDir", [&] {
        TempFolder_->Create([this](const QString &folder, int error) {
            // "Can't create folder" directly followed by the quoted folder
            // that was tried, and why on a line of its own.
            const QString text = platform::WithReason(UiText(89) + QLatin1Char('"') + folder + QLatin1Char('"'),
                                                      platform::FileErrorText(error));
            return MessageBox(QMessageBox::Question, text, QMessageBox::Retry | QMessageBox::Cancel,
                              QMessageBox::Cancel, true) == QMessageBox::Retry;
        });
        TempDir = TempFolder_->Path();
    });
}

void TForm1::ForceDeleteFolder(const QString &folder, unsigned days)
{
    if (!folder.isEmpty() && folder == TempFolder_->Path()) {
        // Our own folder: its files, the folder and its lock go.
        if (days == 0) {
            TempFolder_->Remove();
            TempDir.clear();
            Project.SetCommentPath(QString());
            return;
        }
    }
    platform::ForceDeleteFolder(folder, days);
}

// ---- The memo and its timer --------------------------------------------------------------

void TForm1::ShowComment(const QString &text)
{
    FillGuard = true;
    // The file gives CR LF line breaks; the memo keeps plain line feeds.
    if (text.isEmpty())
        MemoComment->clear();
    else
        MemoComment->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    FillGuard = false;
}

void TForm1::ClearComment()
{
    // The memo is emptied by the program: no write of it may follow.
    TimerWriteComment->stop();
    ShowComment(QString());
}

void TForm1::SeriesSelected(quint32 ordinal)
{
    FlushPendingComment();
    CurrentOrdinal = ordinal;
    ShowComment(GetComment(ordinal));
}

void TForm1::MemoCommentChange()
{
    if (FillGuard)
        return;
    // With no series there is nothing a comment could belong to.
    if (archive::SeriesCount(archive::Archive()) == 0)
        return;
    FitMemoComment();
    // A character the comment file cannot hold that came in another way
    // than the input filter's would come back as "?": the memo shows it so
    // at once, and says which.
    FillGuard = true;
    const QString unheld = HoldCommentCharacters(MemoComment->document());
    FillGuard = false;
    if (!unheld.isEmpty())
        TellUnheldCommentCharacters(this, unheld);
    TimerWriteComment->start(CommentWriteDelayMs);
    if (!Project.DataChanged())
        Project.SetDataChanged(true);
}

// A comment longer than the comment file gives back would come back cut
// without a word, and the next edit would write the cut text: the memo
// keeps only what comes back, and says so.
void TForm1::FitMemoComment()
{
    QTextDocument *document = MemoComment->document();
    // Fewer characters than the limit always fit; counting is for the rest.
    if (document->characterCount() - 1 <= archive::kMaxCommentLength)
        return;
    const QString text = platform::TypedText(MemoComment->document());
    const qsizetype fits = archive::CommentFitLength(text);
    if (fits >= text.size())
        return;
    FillGuard = true;
    QTextCursor cut(document);
    cut.setPosition(static_cast<int>(fits));
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // One step with the edit it cuts: an undo takes back both.
    cut.joinPreviousEditBlock();
    cut.removeSelectedText();
    cut.endEditBlock();
    FillGuard = false;
    // The status text lets events run: not inside the memo's own change.
    QMetaObject::invokeMethod(
        this, [this] { SetStatusBarGeneral(UiText(127).arg(archive::kMaxCommentLength)); }, // "The comment is cut to %1 characters..."
        Qt::QueuedConnection);
}

void TForm1::KeepMemoComment()
{
    const QString text = platform::TypedText(MemoComment->document());
    TimerWriteComment->stop();
    // The key is taken now, before anything can let events run.
    if (const std::optional<QString> key = archive::CommentKeyAt(archive::Archive(), CurrentOrdinal))
        Project.KeepComment(*key, text);
}

void TForm1::FlushPendingComment()
{
    if (TimerWriteComment && TimerWriteComment->isActive())
        TimerWriteCommentTimer(nullptr);
}

void TForm1::FlushPendingComment(const ArchiveBusy &held)
{
    Guarded("TimerWriteCommentTimer", [&] {
        if (TimerWriteComment && TimerWriteComment->isActive())
            KeepMemoComment();
        WritePendingComments(held);
    });
}

void TForm1::TimerWriteCommentTimer(QObject *)
{
    Guarded("TimerWriteCommentTimer", [&] {
        KeepMemoComment();
        ArchiveBusy busy = Project.TryTake(ArchiveCommand::CommentWrite);
        if (!busy) {
            // Another command holds the archive: the edit waits for it, kept
            // with its series, and is written once that command ends.
            commentWriteDeferred_ = true;
            return;
        }
        WritePendingComments(busy);
    });
}

void TForm1::WritePendingComments(const ArchiveBusy &held)
{
    commentWriteDeferred_ = false;
    if (!Project.HasPendingComments())
        return;
    int error = 0;
    const ProjectState::CommentWriteResult result = Project.WritePendingComments(
        held,
        [this] {
            CreateTempDir();
            return TempDir;
        },
        &error);
    if (result != ProjectState::CommentWriteResult::Failed || !Project.HasUnreportedComments())
        return;
    // "exception in TimerWriteCommentTimer()" and why; the comment is kept.
    Project.CommentsReported();
    ShowRoutineFailure("TimerWriteCommentTimer", platform::FileErrorText(error));
}

void TForm1::CommentsLetGo(ArchiveCommand)
{
    // An edit that waited for the command just ended is written now, once
    // the handler that ended it has returned.
    if (!commentWriteDeferred_ || commentRetryQueued_)
        return;
    commentRetryQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            commentRetryQueued_ = false;
            if (!commentWriteDeferred_)
                return;
            Guarded("TimerWriteCommentTimer", [&] {
                if (ArchiveBusy busy = Project.TryTake(ArchiveCommand::CommentWrite))
                    WritePendingComments(busy);
            });
        },
        Qt::QueuedConnection);
}

QString TForm1::GetComment(quint32 ordinal)
{
    QString text;
    Guarded("GetComment", [&] { text = Project.Comment(archive::Archive(), ordinal); });
    return text;
}
