// The comments on series: the instance's temporary folder, the comment
// memo under the coefficient table, its 5-second write timer and the
// comment file "Comment.ini" in the temporary folder.
//
// The memo shows the comment of the series CurrentOrdinal names. An edit is
// written 5 s after the last change, or at once (FlushPendingComment)
// before the selected series, the archive or the comment file changes, so
// that it always lands under the series it was typed for.

#include "mainwindow/Formmain.h"

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"
#include "mainwindow/Messages.h"
#include "platform/TempFolder.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

namespace {
constexpr int CommentWriteDelayMs = 5000;
}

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
}

// ---- Temporary folder ------------------------------------------------------------------

void TForm1::CreateTempDir()
{
    Guarded("CreateTempDir", [&] {
        TempFolder_->Create([this](const QString &folder) {
            // "Can't create folder" directly followed by the quoted folder.
            const QString text = UiText(89) + QLatin1Char('"') + folder + QLatin1Char('"');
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
            CommentPath.clear();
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
    TimerWriteComment->start(CommentWriteDelayMs);
    if (!DataChanged) {
        DataChanged = true;
        NewApplicationTitle();
    }
}

void TForm1::FlushPendingComment()
{
    if (TimerWriteComment && TimerWriteComment->isActive())
        TimerWriteCommentTimer(nullptr);
}

void TForm1::TimerWriteCommentTimer(QObject *)
{
    Guarded("TimerWriteCommentTimer", [&] {
        const QString text = MemoComment->toPlainText();
        TimerWriteComment->stop();
        if (archive::SeriesCount(archive::Archive()) == 0)
            return;
        if (CommentPath.isEmpty()) {
            CreateTempDir();
            if (TempDir.isEmpty())
                return;
            CommentPath = archive::CommentFilePath(TempDir);
            // A file left from an earlier archive: the new one starts
            // without comments.
            archive::RemoveCommentFile(CommentPath);
        }
        archive::SetComment(CommentPath, archive::Archive(), CurrentOrdinal, text);
    });
}

QString TForm1::GetComment(quint32 ordinal)
{
    QString text;
    Guarded("GetComment", [&] { text = archive::GetComment(CommentPath, archive::Archive(), ordinal); });
    return text;
}
