// Project files, comments, averaging and deletion through the real main
// window: what opening accepts and refuses, the round trip of a project,
// the comment edit that must land under its own series, a save that fails,
// the dialogs, the window title, and the status texts of averaging and
// deletion.

#include <gtest/gtest.h>

#include "common/PermissionBits.h"
#include "common/QtTestApplication.h"
#include "common/SampleArchive.h"
#include "support_window.h"

#include "archive/CommentFile.h"
#include "archive/ProjectFile.h"
#include "mainwindow/Messages.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
#include "platform/Language.h"
#include "platform/TextCodec.h"
#include "platform/widgets/ChartWidget.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/StringGridView.h"
#include "platform/widgets/TextBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace windowsupport;

namespace {

const QString kProduct = QStringLiteral("VELOR-3.9/4.1");

bool SameArchive(const archive::ArchiveStore &a, const archive::ArchiveStore &b)
{
    return a.RecordCount == b.RecordCount && std::memcmp(&a.Index, &b.Index, sizeof a.Index) == 0 &&
           std::memcmp(&a.Data, &b.Data, sizeof a.Data) == 0;
}

// A comment file as the Windows-era program wrote it: Windows-1251, line
// feeds stored as 0x01.
QByteArray CommentBytes(const QString &ini)
{
    return platform::toCp1251(ini);
}

// Three series numbered 1, 2 and 3 whose impacts are all equal: means of
// exactly 20, 25 and 30 MPa.
std::unique_ptr<archive::ArchiveStore> EvenStore()
{
    auto store = velortest::NewStore();
    velortest::PlaceSeries(*store, {0, 1, 2},
                           {velortest::SampleSeries(0, {20, 20, 20}), velortest::SampleSeries(1, {25, 25, 25}),
                            velortest::SampleSeries(2, {30, 30, 30})});
    return store;
}

class ProjectWindow : public WindowTest {};

// ---- Opening -----------------------------------------------------------------------

// Every file the window refuses leaves the archive, the project, the title
// and the unsaved mark exactly as they were, and the next save still goes
// to the project that was open.
TEST_F(ProjectWindow, ARefusedFileChangesNothingAndNeverBecomesTheSaveTarget)
{
    Start();
    const QString project = WriteProject(QStringLiteral("site.velor"), *velortest::ChainStore529());
    OpenFromCommandLine(project);
    ASSERT_EQ(form->Project.ProjectPath(), project);
    form->Project.SetDataChanged(true);
    form->NewApplicationTitle();
    const QString title = form->windowTitle();
    ASSERT_EQ(title, kProduct + QStringLiteral(" - site *"));
    const auto before = std::make_unique<archive::ArchiveStore>(archive::Archive());

    QByteArray good = ReadBytes(project);
    auto variant = [&](auto change) {
        QByteArray b = good;
        change(b);
        return b;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"signature.velor", variant([](QByteArray &b) { b[4] = 'X'; })},
        {"index.velor", variant([](QByteArray &b) { b[13] = 0; })},
        {"data.velor", variant([](QByteArray &b) { b[17] = 1; })},
        {"longer.velor", variant([](QByteArray &b) { b.append('\0'); })},
        {"shorter.velor", variant([](QByteArray &b) { b.chop(1); })},
        {"header.velor", good.left(20)},
        {"comments.velor", variant([](QByteArray &b) { b[21] = 9; })},
        {"empty.velor", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.FilePath(QLatin1String(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();

        Answerer answers;
        OpenFromCommandLine(path);
        ASSERT_EQ(answers.messages.size(), 1u);
        const Message &m = answers.messages[0];
        EXPECT_EQ(m.text, QStringLiteral("File is not readable or damaged: ") + QLatin1String(c.name));
        EXPECT_EQ(m.caption, title);
        EXPECT_EQ(m.icon, QMessageBox::Warning);
        EXPECT_EQ(m.format, Qt::PlainText);
        EXPECT_TRUE(SameArchive(archive::Archive(), *before));
        EXPECT_EQ(form->windowTitle(), title);
        EXPECT_EQ(form->Project.ProjectPath(), project);
        EXPECT_TRUE(form->Project.DataChanged());
    }

    // A file that cannot be opened brings the dialog back; cancelling it
    // changes nothing either.
    {
        Answerer answers;
        OpenFromCommandLine(home.FilePath(QStringLiteral("missing.velor")));
        ASSERT_EQ(answers.dialogs.size(), 1u);
        EXPECT_EQ(answers.dialogs[0].name, QStringLiteral("OpenDialog"));
        EXPECT_EQ(answers.dialogs[0].nameFilters,
                  QStringList({QStringLiteral("DataFile (*.velor)"), QStringLiteral("All files (*)")}));
        EXPECT_TRUE(answers.messages.empty());
        EXPECT_TRUE(SameArchive(archive::Archive(), *before));
        EXPECT_EQ(form->windowTitle(), title);
    }

    // The next save writes the project that was open.
    form->ASave->trigger();
    EXPECT_FALSE(form->Project.DataChanged());
    EXPECT_EQ(ReadBytes(project), good);
    EXPECT_EQ(form->windowTitle(), kProduct + QStringLiteral(" - site"));
    EXPECT_EQ(Panel0(), QStringLiteral("File saved \"site.velor\" (3)"));
    for (const Case &c : cases)
        EXPECT_EQ(ReadBytes(home.FilePath(QLatin1String(c.name))), c.bytes) << c.name;
}

// Chain 5, 2, 9 shows its series in chain order, and saving it again gives
// the same bytes, comments and unused slots included.
TEST_F(ProjectWindow, AProjectOpensInChainOrderAndSavesBackByteForByte)
{
    Start();
    const QByteArray comments = CommentBytes(QStringLiteral("[Comment]\r\n4=Северная опора\x01второй пояс\r\n"
                                                            "7=Deck\r\n"));
    const QString project = WriteProject(QStringLiteral("chain.velor"), *velortest::ChainStore529(), comments);
    const QByteArray original = ReadBytes(project);
    OpenFromCommandLine(project);

    EXPECT_EQ(Column(0), QStringList({QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("7")}));
    EXPECT_EQ(Column(1)[1], QStringLiteral("03.03.21"));
    EXPECT_EQ(Column(2)[1], QStringLiteral("09:05:07"));
    EXPECT_EQ(Column(10), QStringList({QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("6")}));
    EXPECT_EQ(form->windowTitle(), kProduct + QStringLiteral(" - chain"));
    EXPECT_EQ(Panel0(), QStringLiteral("File readed \"chain.velor\" (3)"));
    EXPECT_EQ(form->StatusBar1->lampColor(), platform::StatusBar::lampOff());
    // The first series and its comment, with its line break.
    EXPECT_EQ(form->StringGrid1->model().row(), 2);
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("Северная опора\nвторой пояс"));
    // The comment file lives in the instance's private folder.
    EXPECT_TRUE(form->Project.CommentPath().startsWith(home.RuntimeDir() + QStringLiteral("/velor41tft/VELOR_")))
        << form->Project.CommentPath().toStdString();
    EXPECT_EQ(ReadBytes(form->Project.CommentPath()), comments);

    form->ASave->trigger();
    EXPECT_EQ(ReadBytes(project), original);

    // Under another name: the same bytes again.
    Answerer answers;
    const QString copy = home.FilePath(QStringLiteral("copy.velor"));
    answers.files.push_back(copy);
    form->itmSaveAs->trigger();
    ASSERT_EQ(answers.dialogs.size(), 1u);
    EXPECT_EQ(ReadBytes(copy), original);
    EXPECT_EQ(form->Project.ProjectPath(), copy);
    EXPECT_EQ(form->windowTitle(), kProduct + QStringLiteral(" - copy"));

    // At the end of the program the private folder goes.
    const QString folder = form->TempDir;
    ASSERT_TRUE(QFileInfo(folder).isDir());
    CloseWindow();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ProjectWindow, CommentsSurviveASaveAndTheNextOpen)
{
    Start();
    const QString project = WriteProject(QStringLiteral("notes.velor"), *velortest::ChainStore529());
    OpenFromCommandLine(project);
    EXPECT_TRUE(form->Project.CommentPath().isEmpty());
    EXPECT_TRUE(form->MemoComment->toPlainText().isEmpty());

    form->StringGrid1->model().setRow(3); // series 2
    TypeComment(QStringLiteral("Crack\nat the joint"));
    EXPECT_EQ(form->windowTitle(), kProduct + QStringLiteral(" - notes *"));
    form->ASave->trigger();
    EXPECT_EQ(form->windowTitle(), kProduct + QStringLiteral(" - notes"));

    // Another project without comments drops them; the saved one brings
    // them back under their series.
    const QString other = WriteProject(QStringLiteral("other.velor"), *EvenStore());
    OpenFromCommandLine(other);
    EXPECT_TRUE(form->Project.CommentPath().isEmpty());
    EXPECT_EQ(form->GetComment(1), QString());
    OpenFromCommandLine(project);
    EXPECT_EQ(form->GetComment(0), QString());
    EXPECT_EQ(form->GetComment(1), QStringLiteral("Crack\r\nat the joint"));
    form->StringGrid1->model().setRow(3);
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("Crack\nat the joint"));
    // Stored as the Windows-era program stores it.
    EXPECT_TRUE(ReadBytes(form->Project.CommentPath()).contains("2=Crack\x01" "at the joint"));
}

// Typed key by key into the memo: each character the comment file
// (Windows-1251) cannot hold shows at once as the "?" it is stored as, and
// the status bar names it, in the interface language; the comment then
// comes back as shown, its enclosing quotes included, after another series
// and back. Blanks and quotes at both ends survive a save and an open.
TEST_F(ProjectWindow, ATypedCommentComesBackAsTypedOrNamesTheCharactersReplaced)
{
    Start();
    QStringList shown;
    QObject::connect(&form->Status, &StatusReporter::generalTextShown, form.get(),
                     [&shown](const QString &text) { shown << text; });
    const QString project = WriteProject(QStringLiteral("notes.velor"), *velortest::ChainStore529());
    OpenFromCommandLine(project);

    const QString typed = QStringLiteral("\"Plate 30×30\" and \"Ø16 bar, 2 m²\"");
    const QString stored = QStringLiteral("\"Plate 30?30\" and \"?16 bar, 2 m?\"");
    for (const int lang : {UiLangEnglish, UiLangRussian}) {
        SCOPED_TRACE(lang);
        (lang == UiLangRussian ? form->ALangRus : form->ALangEng)->trigger();
        form->StringGrid1->model().setRow(3);
        form->MemoComment->setFocus();
        form->MemoComment->selectAll();
        Settle();
        shown.clear();
        for (const QChar c : typed) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(form->MemoComment, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(form->MemoComment, &release);
        }
        EXPECT_EQ(form->MemoComment->toPlainText(), stored);
        EXPECT_EQ(form->MemoComment->textCursor().position(), stored.size());
        Settle();
        EXPECT_EQ(shown, QStringList({UiText(137, lang).arg(QStringLiteral("×")),
                                      UiText(137, lang).arg(QStringLiteral("Ø")),
                                      UiText(137, lang).arg(QStringLiteral("²"))}));
        EXPECT_EQ(Panel0(), UiText(137, lang).arg(QStringLiteral("²")));

        form->StringGrid1->model().setRow(2);
        form->StringGrid1->model().setRow(3);
        EXPECT_EQ(form->MemoComment->toPlainText(), stored);
        EXPECT_EQ(form->GetComment(1), stored);
    }
    // A paste of several goes in as stored, with one notice, and one undo
    // takes it back; so does a typed character.
    form->StringGrid1->model().setRow(4);
    Settle();
    shown.clear();
    QApplication::clipboard()->setText(QStringLiteral("≤ 5 мм − Ø"));
    form->MemoComment->paste();
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("? 5 мм ? ?"));
    Settle();
    EXPECT_EQ(shown, QStringList({UiText(137).arg(QStringLiteral("≤ − Ø"))}));
    form->MemoComment->undo();
    EXPECT_EQ(form->MemoComment->toPlainText(), QString());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Ø"));
    QApplication::sendEvent(form->MemoComment, &press);
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("?"));
    form->MemoComment->undo();
    EXPECT_EQ(form->MemoComment->toPlainText(), QString());
    // Text put in by other means is held the same way once it is in.
    Settle();
    shown.clear();
    TypeComment(QStringLiteral("30×30"));
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("30?30"));
    Settle();
    EXPECT_EQ(shown, QStringList({UiText(137).arg(QStringLiteral("×"))}));

    // Blanks and quotes at both ends, through the file, a save and an open.
    const QString ends = QStringLiteral("  \"опора\"  \n \"К-3\" ");
    form->StringGrid1->model().setRow(2);
    TypeComment(ends);
    form->ASave->trigger();
    OpenFromCommandLine(WriteProject(QStringLiteral("other.velor"), *EvenStore()));
    OpenFromCommandLine(project);
    form->StringGrid1->model().setRow(3);
    form->StringGrid1->model().setRow(2);
    EXPECT_EQ(form->MemoComment->toPlainText(), ends);
    form->StringGrid1->model().setRow(3);
    EXPECT_EQ(form->MemoComment->toPlainText(), stored);
}

// A non-breaking space is a character the comment file holds (0xA0 in
// Windows-1251): pasted into a comment, in the middle and at both ends, it
// goes in without a notice and comes back as it was, after another series
// and back, and after a save and an open.
TEST_F(ProjectWindow, ANonBreakingSpacePastedIntoACommentIsKept)
{
    Start();
    QStringList shown;
    QObject::connect(&form->Status, &StatusReporter::generalTextShown, form.get(),
                     [&shown](const QString &text) { shown << text; });
    const QString project = WriteProject(QStringLiteral("notes.velor"), *velortest::ChainStore529());
    OpenFromCommandLine(project);

    const QString pasted = QStringLiteral("\u00A0Crack 0,3\u00A0mm\nat axis\u00A0B\u00A0");
    const auto memo = [&] { return platform::TypedText(form->MemoComment->document()); };
    form->StringGrid1->model().setRow(3); // series 2
    form->MemoComment->setFocus();
    Settle();
    shown.clear();
    QApplication::clipboard()->setText(pasted);
    form->MemoComment->paste();
    EXPECT_EQ(memo(), pasted);
    Settle();
    EXPECT_EQ(shown, QStringList());

    // Another series and back: written to the comment file, and read back.
    form->StringGrid1->model().setRow(4);
    form->StringGrid1->model().setRow(3);
    EXPECT_EQ(memo(), pasted);
    EXPECT_EQ(form->GetComment(1), QString(pasted).replace(u'\n', QStringLiteral("\r\n")));
    EXPECT_TRUE(ReadBytes(form->Project.CommentPath()).contains("2=\"\xA0" "Crack 0,3\xA0mm\x01" "at axis\xA0" "B\xA0\""));

    // Saved, another project opened, and this one opened again.
    form->ASave->trigger();
    OpenFromCommandLine(WriteProject(QStringLiteral("other.velor"), *EvenStore()));
    EXPECT_EQ(form->GetComment(1), QString());
    OpenFromCommandLine(project);
    form->StringGrid1->model().setRow(4);
    form->StringGrid1->model().setRow(3);
    EXPECT_EQ(memo(), pasted);
    EXPECT_EQ(form->GetComment(1), QString(pasted).replace(u'\n', QStringLiteral("\r\n")));
}

// The temporary folder cannot be made: with XDG_RUNTIME_DIR empty and
// TMPDIR naming a folder that is missing, the Retry/Cancel box names the
// folder that was tried there, and why, in the interface language.
TEST_F(ProjectWindow, TheTemporaryFolderBoxNamesTheFolderTriedAndWhy)
{
    Start();
    OpenFromCommandLine(WriteProject(QStringLiteral("plain.velor"), *EvenStore()));
    ASSERT_TRUE(form->TempDir.isEmpty());
    const QString missing = home.FilePath(QStringLiteral("missing"));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray());
    qputenv("TMPDIR", QFile::encodeName(missing));
    const QString tried = missing + QStringLiteral("/velor41tft-") + QString::number(::geteuid());

    Answerer answers;
    answers.button = QMessageBox::Cancel;
    for (const int lang : {UiLangEnglish, UiLangRussian}) {
        SCOPED_TRACE(lang);
        (lang == UiLangRussian ? form->ALangRus : form->ALangEng)->trigger();
        answers.messages.clear();
        form->StringGrid1->model().setRow(2);
        TypeComment(QStringLiteral("needs a folder"));
        form->StringGrid1->model().setRow(3); // the edit is written now
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].text, UiText(89, lang) + u'"' + tried + u'"' + u'\n'
                                                + platform::FileErrorText(ENOENT, lang));
        EXPECT_EQ(answers.messages[0].icon, QMessageBox::Question);
        EXPECT_TRUE(form->TempDir.isEmpty());
    }
    hadTmp ? qputenv("TMPDIR", oldTmp) : qunsetenv("TMPDIR");
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// An edit is written 5 s after the last key, or at once when something
// would take it from its series: saving, opening, deleting, choosing
// another series, a new unit.
TEST_F(ProjectWindow, APendingCommentLandsUnderTheSeriesItWasTypedFor)
{
    Start();
    const QString project = WriteProject(QStringLiteral("p.velor"), *velortest::ChainStore529());
    const QString other = WriteProject(QStringLiteral("o.velor"), *EvenStore(),
                                       CommentBytes(QStringLiteral("[Comment]\r\n1=other\r\n")));

    // Saving within the delay: the saved file holds the edit.
    OpenFromCommandLine(project);
    TypeComment(QStringLiteral("first"));
    ASSERT_TRUE(form->TimerWriteComment->isActive());
    EXPECT_EQ(form->TimerWriteComment->interval(), 5000);
    form->ASave->trigger();
    EXPECT_FALSE(form->TimerWriteComment->isActive());
    auto saved = archive::ReadProjectFile(project);
    ASSERT_TRUE(saved.ok());
    EXPECT_TRUE(saved.Comments.contains("4=first"));

    // Opening within the delay: the edit stays with the old archive and
    // never reaches the comments of the one opened.
    form->StringGrid1->model().setRow(4);
    TypeComment(QStringLiteral("late"));
    OpenFromCommandLine(other);
    EXPECT_EQ(ReadBytes(form->Project.CommentPath()), CommentBytes(QStringLiteral("[Comment]\r\n1=other\r\n")));
    EXPECT_FALSE(form->TimerWriteComment->isActive());

    // Choosing another series within the delay: under the first one.
    form->StringGrid1->model().setRow(2);
    TypeComment(QStringLiteral("row two"));
    form->StringGrid1->model().setRow(3);
    EXPECT_EQ(form->GetComment(0), QStringLiteral("row two"));
    EXPECT_EQ(form->MemoComment->toPlainText(), QString());

    // A new unit within the delay: under its series, which is shown again.
    TypeComment(QStringLiteral("unit"));
    form->Akgm->trigger();
    EXPECT_EQ(form->GetComment(1), QStringLiteral("unit"));
    EXPECT_EQ(form->StringGrid1->model().row(), 3);
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("unit"));

    // Deleting within the delay: the edit of the current series is written
    // before the highlighted series go.
    form->StringGrid1->model().setRow(2);
    TypeComment(QStringLiteral("kept"));
    form->StringGrid1->model().setSelection(platform::GridRect{0, 3, 10, 4});
    form->ADeleteResults->trigger();
    EXPECT_EQ(Column(0), QStringList({QStringLiteral("1")}));
    EXPECT_EQ(form->GetComment(0), QStringLiteral("kept"));
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("kept"));

    // And left alone, the timer writes it.
    TypeComment(QStringLiteral("by the timer"));
    form->TimerWriteComment->setInterval(10);
    form->TimerWriteComment->start();
    EXPECT_TRUE(WaitUntil([&] { return !form->TimerWriteComment->isActive(); }));
    EXPECT_EQ(form->GetComment(0), QStringLiteral("by the timer"));
}

// A project from a hand-made comment file whose key of series 1 stands
// twice: the memo cleared stays empty when the series is chosen again, and
// the project is saved without either line.
TEST_F(ProjectWindow, AClearedCommentWhoseKeyStoodTwiceStaysCleared)
{
    Start();
    const QString project = WriteProject(QStringLiteral("twice.velor"), *EvenStore(),
                                         CommentBytes(QStringLiteral("[Comment]\r\n1=old note\r\n2=second\r\n"
                                                                     "1=older note\r\n")));
    OpenFromCommandLine(project);
    form->StringGrid1->model().setRow(2); // series 1
    ASSERT_EQ(form->MemoComment->toPlainText(), QStringLiteral("old note"));
    TypeComment(QString());
    form->StringGrid1->model().setRow(3);
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("second"));
    form->StringGrid1->model().setRow(2);
    EXPECT_EQ(form->MemoComment->toPlainText(), QString());
    EXPECT_EQ(form->GetComment(0), QString());

    form->ASave->trigger();
    const auto saved = archive::ReadProjectFile(project);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.Comments, CommentBytes(QStringLiteral("[Comment]\r\n2=second\r\n")));
}

// ---- Saving ------------------------------------------------------------------------

TEST_F(ProjectWindow, ASaveThatFailsKeepsTheUnsavedMarkAndTheOldFile)
{
    Start();
    const QString project = WriteProject(QStringLiteral("keep.velor"), *velortest::ChainStore529());
    const QByteArray original = ReadBytes(project);
    OpenFromCommandLine(project);
    form->StringGrid1->model().setRow(3);
    TypeComment(QStringLiteral("not yet saved"));
    const QString title = form->windowTitle();
    ASSERT_TRUE(title.endsWith(QStringLiteral(" *")));
    const QString before = Panel0();

    // The file system refuses more than a megabyte per file (ulimit -f);
    // SIGXFSZ is as the program sets it at its start.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1 << 20;
    const int language = platform::LangIndex;
    for (const int lang : {1, 0}) {
        SCOPED_TRACE(lang);
        platform::LangIndex = lang;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        Answerer answers;
        form->ASave->trigger();
        setrlimit(RLIMIT_FSIZE, &old);

        ASSERT_EQ(answers.messages.size(), 1u);
        // The message names the file and why it could not be written.
        EXPECT_EQ(answers.messages[0].text, platform::WithReason(UiText(77, lang) + QStringLiteral(": ") + project,
                                                                 platform::FileErrorText(EFBIG, lang)));
        EXPECT_FALSE(platform::FileErrorText(EFBIG, lang).isEmpty());
        EXPECT_EQ(answers.messages[0].caption, title);
        EXPECT_EQ(answers.messages[0].format, Qt::PlainText);
        EXPECT_TRUE(form->Project.DataChanged());
        EXPECT_EQ(form->windowTitle(), title);
        EXPECT_EQ(ReadBytes(project), original);
        EXPECT_EQ(Panel0(), before);
        EXPECT_EQ(QDir(home.Path()).entryList(QStringList{QStringLiteral("*.velor*")}, QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("keep.velor")}));
    }
    platform::LangIndex = language;

    // With room again the same save goes through.
    form->ASave->trigger();
    EXPECT_FALSE(form->Project.DataChanged());
    EXPECT_EQ(Panel0(), QStringLiteral("File saved \"keep.velor\" (3)"));
    EXPECT_TRUE(archive::ReadProjectFile(project).Comments.contains("not yet saved"));
}

// A project in a folder that may be written and searched but not listed
// (mode 0300, a drop folder): the save puts the new file in place, so the
// window calls it saved, though the folder cannot be flushed afterwards.
TEST_F(ProjectWindow, ASaveIntoAFolderThatCannotBeListedIsASave)
{
    Start();
    ASSERT_TRUE(QDir(home.Path()).mkdir(QStringLiteral("drop")));
    const QString project = WriteProject(QStringLiteral("drop/site.velor"), *velortest::ChainStore529());
    OpenFromCommandLine(project);
    form->StringGrid1->model().setRow(3);
    TypeComment(QStringLiteral("saved into the drop folder"));
    ASSERT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *")));

    const QByteArray folder = QFile::encodeName(home.FilePath(QStringLiteral("drop")));
    ASSERT_EQ(::chmod(folder.constData(), 0300), 0);
    Answerer answers;
    {
        velortest::PermissionBitsCount asUser;
        if (!asUser.Counting()) {
            ::chmod(folder.constData(), 0755);
            GTEST_SKIP() << "permission bits cannot be made to count for this process";
        }
        form->ASave->trigger();
    }
    ::chmod(folder.constData(), 0755);

    EXPECT_TRUE(answers.messages.empty()) << answers.messages.front().text.toStdString();
    EXPECT_FALSE(form->Project.DataChanged());
    EXPECT_EQ(form->windowTitle(), kProduct + QStringLiteral(" - site"));
    EXPECT_EQ(Panel0(), QStringLiteral("File saved \"site.velor\" (3)"));
    EXPECT_TRUE(archive::ReadProjectFile(project).Comments.contains("saved into the drop folder"));
    EXPECT_EQ(QDir(QString::fromLocal8Bit(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("site.velor")});
}

TEST_F(ProjectWindow, TheSaveDialogOffersItsNamesAndFolders)
{
    Start();
    const QString folder = home.FilePath(QStringLiteral("projects"));
    ASSERT_TRUE(QDir().mkpath(folder));
    archive::Archive() = *EvenStore();
    form->DataTable1Fill();

    Answerer answers;
    answers.files = {folder + QStringLiteral("/table.mtvelor"), folder + QStringLiteral("/site")};
    form->ASave->trigger(); // no project yet: Save As
    ASSERT_EQ(answers.dialogs.size(), 2u);
    const Dialog &first = answers.dialogs[0];
    EXPECT_EQ(first.name, QStringLiteral("SaveDialog"));
    EXPECT_FALSE(first.native);
    EXPECT_EQ(first.mode, QFileDialog::AcceptSave);
    EXPECT_EQ(first.title, QStringLiteral("Save as..."));
    EXPECT_EQ(first.nameFilters,
              QStringList({QStringLiteral("Projects Files (*.velor)"), QStringLiteral("All Files (*)")}));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}\\.\\d{4}\\.velor$")).match(first.fileName).hasMatch())
        << first.fileName.toStdString();
    EXPECT_EQ(first.directory, QFileInfo(home.DocDir()).absoluteFilePath()); // LastReadPath's default
    // A material-table name comes back as a project name.
    EXPECT_EQ(answers.dialogs[1].fileName, QStringLiteral("table.velor"));
    EXPECT_EQ(answers.dialogs[1].directory, folder);

    const QString site = folder + QStringLiteral("/site.velor");
    EXPECT_EQ(form->Project.ProjectPath(), site);
    EXPECT_TRUE(archive::ReadProjectFile(site).ok());
    EXPECT_EQ(form->windowTitle(), kProduct + QStringLiteral(" - site"));
    EXPECT_EQ(platform::IniFile(home.SettingsPath())
                  .ReadString(QStringLiteral("Config"), QStringLiteral("LastReadPath"), QString()),
              folder + QLatin1Char('/'));

    // The next Save As starts at the project; a file that exists is replaced
    // only when the user says so.
    const QByteArray saved = ReadBytes(site);
    answers.dialogs.clear();
    answers.buttons = {QMessageBox::No};
    answers.files = {site, QString()};
    form->Project.SetDataChanged(true);
    form->itmSaveAs->trigger();
    ASSERT_EQ(answers.dialogs.size(), 2u);
    EXPECT_EQ(answers.dialogs[0].fileName, QStringLiteral("site.velor"));
    EXPECT_EQ(answers.dialogs[0].directory, folder);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.messages[0].text.startsWith(QStringLiteral("site.velor already exists")))
        << answers.messages[0].text.toStdString();
    EXPECT_TRUE(form->Project.DataChanged());
    EXPECT_EQ(ReadBytes(site), saved);

    // The open dialog starts in the folder of the project.
    answers.dialogs.clear();
    form->Project.SetDataChanged(false);
    form->AOpen->trigger();
    ASSERT_EQ(answers.dialogs.size(), 1u);
    EXPECT_EQ(answers.dialogs[0].name, QStringLiteral("OpenDialog"));
    EXPECT_EQ(answers.dialogs[0].title, QStringLiteral("Open file..."));
    EXPECT_EQ(answers.dialogs[0].directory, folder);
    EXPECT_EQ(answers.dialogs[0].fileName, QStringLiteral("site.velor"));
    EXPECT_EQ(answers.dialogs[0].nameFilters,
              QStringList({QStringLiteral("Projects Files (*.velor)"), QStringLiteral("All Files (*)")}));
}

TEST_F(ProjectWindow, SavingWithoutSeriesSaysNoDataAndWritesNothing)
{
    Start();
    Answerer answers;
    form->Project.SetDataChanged(true);
    form->NewApplicationTitle();
    EXPECT_FALSE(form->ASaveExecute(form->ASave));
    EXPECT_EQ(answers.texts(), QStringList({QStringLiteral("No Data")}));
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_EQ(form->windowTitle(), kProduct + QStringLiteral(" *"));
}

// While the instrument's archive is being read, nothing may replace or
// change the archive underneath it: every command on the archive is refused
// with the text of what it waits for, and opens no box and no dialog.
TEST_F(ProjectWindow, NothingRunsWhileAnArchiveReadIsUnderWay)
{
    Start();
    const QString project = WriteProject(QStringLiteral("busy.velor"), *EvenStore());
    OpenFromCommandLine(project);
    form->Project.SetDataChanged(true);
    form->StringGrid1->model().setSelection(platform::GridRect{0, 2, 10, 4});
    ArchiveBusy read = form->Project.TryTake(ArchiveCommand::Read);
    ASSERT_TRUE(read);
    Answerer answers;
    for (QAction *action : {form->AOpen, form->ASave, form->itmSaveAs, form->ADeleteResults,
                            form->AStringGrid1Averaging, form->AStringGrid2Averaging, form->APrint, form->AGaugeRead}) {
        SCOPED_TRACE(action->objectName().toStdString());
        form->SetStatusBarGeneral(QString());
        action->trigger();
        EXPECT_EQ(Panel0(), UiText(BusyTextEntry(ArchiveCommand::Read)));
    }
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_EQ(archive::Archive().RecordCount, 3u);
    EXPECT_EQ(form->Project.ProjectPath(), project);
    EXPECT_TRUE(form->Project.DataChanged());

    // Once the read has let the archive go, the commands run again.
    read.Release();
    form->StringGrid1->model().setSelection(platform::GridRect{0, 2, 10, 4});
    form->AStringGrid1Averaging->trigger();
    EXPECT_EQ(Panel0(), QStringLiteral("Series selected 3...1, Rmid=25.0"));
}

// ---- Title -------------------------------------------------------------------------

TEST_F(ProjectWindow, TheTitleNamesTheProductTheProjectAndUnsavedChanges)
{
    Start();
    EXPECT_EQ(form->windowTitle(), kProduct);

    // An archive without a project (as from the instrument), then an edit.
    archive::Archive() = *EvenStore();
    form->DataTable1Fill();
    EXPECT_EQ(form->windowTitle(), kProduct);
    TypeComment(QStringLiteral("x"));
    EXPECT_EQ(form->windowTitle(), kProduct + QStringLiteral(" *"));

    // Only the first ".velor" of the name goes.
    Answerer answers;
    answers.files = {home.FilePath(QStringLiteral("a.velor.velor"))};
    form->ASave->trigger();
    EXPECT_EQ(form->windowTitle(), kProduct + QStringLiteral(" - a.velor"));
    TypeComment(QStringLiteral("y"));
    EXPECT_EQ(form->windowTitle(), kProduct + QStringLiteral(" - a.velor *"));
    EXPECT_EQ(form->NewApplicationTitle(), QStringLiteral("a.velor"));

    // In Russian, and the message boxes carry it.
    form->ALangRusExecute(nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ВЕЛОР-3.9/4.1 - a.velor *"));
    answers.button = QMessageBox::No;
    form->AOpen->trigger();
    ASSERT_FALSE(answers.messages.empty());
    EXPECT_EQ(answers.messages.back().text, QStringLiteral("Данные изменены. Сохранить в файл?"));
    EXPECT_EQ(answers.messages.back().caption, QStringLiteral("ВЕЛОР-3.9/4.1 - a.velor *"));
    EXPECT_EQ(answers.messages.back().icon, QMessageBox::Question);
}

// ---- Averaging and deletion ----------------------------------------------------------

TEST_F(ProjectWindow, AveragesShowTheirTextsForTheHighlightedRows)
{
    Start();
    OpenFromCommandLine(WriteProject(QStringLiteral("even.velor"), *EvenStore()));
    platform::StringGridModel &t1 = form->StringGrid1->model();

    // The averaging item needs at least two highlighted rows.
    t1.setRow(3);
    form->PopupMenuStringGrid1->popup(QPoint(0, 0));
    EXPECT_FALSE(form->AStringGrid1Averaging->isEnabled());
    form->PopupMenuStringGrid1->close();
    t1.setSelection(platform::GridRect{0, 2, 10, 4});
    form->PopupMenuStringGrid1->popup(QPoint(0, 0));
    EXPECT_TRUE(form->AStringGrid1Averaging->isEnabled());
    form->PopupMenuStringGrid1->close();

    form->AStringGrid1Averaging->trigger();
    EXPECT_EQ(Panel0(), QStringLiteral("Series selected 3...1, Rmid=25.0"));
    form->Akgm->trigger();
    t1.setSelection(platform::GridRect{0, 2, 10, 4});
    form->AStringGrid1Averaging->trigger();
    EXPECT_EQ(Panel0(), QStringLiteral("Series selected 3...1, Rmid=255"));

    // The series average is that of the series shown in table 2.
    form->AMPa->trigger();
    t1.setRow(3);
    form->AStringGrid2Averaging->trigger();
    EXPECT_EQ(Panel0(), QStringLiteral("Series average №2: U=250.0, R=25.0 (3 impacts); "));
    const QStringList history = form->frmStatus->Memo1->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(history.last().endsWith(QStringLiteral(": Series average №2: U=250.0, R=25.0 (3 impacts); ")));
}

TEST_F(ProjectWindow, DeletionTakesTheHighlightedSeriesAndTheirComments)
{
    Start();
    auto store = velortest::NewStore();
    velortest::PlaceSeries(*store, {0, 1, 2, 3},
                           {velortest::SampleSeries(0, {20, 20}), velortest::SampleSeries(11, {21, 21}),
                            velortest::SampleSeries(11, {22, 22}), velortest::SampleSeries(3, {23, 23})});
    const QString project = WriteProject(QStringLiteral("del.velor"), *store,
                                         CommentBytes(QStringLiteral("[Comment]\r\n1=one\r\n12=twelve\r\n")));
    OpenFromCommandLine(project);
    platform::StringGridModel &t1 = form->StringGrid1->model();

    // Row 3 alone: its number, its comment (shared with the other series
    // numbered 12) and the unsaved mark.
    t1.setRow(3);
    form->ADeleteResults->trigger();
    EXPECT_EQ(Panel0(), QStringLiteral("Delete Result(s): 12"));
    EXPECT_EQ(Column(0), QStringList({QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("4")}));
    EXPECT_EQ(form->GetComment(1), QString());
    EXPECT_EQ(form->GetComment(0), QStringLiteral("one"));
    EXPECT_TRUE(form->Project.DataChanged());
    EXPECT_EQ(form->windowTitle(), kProduct + QStringLiteral(" - del *"));
    // The row where the block began is current, as a click on it.
    EXPECT_EQ(t1.row(), 3);
    EXPECT_EQ(Cell(form->StringGrid2, 1, 5), QStringLiteral("22.0"));

    // The last rows: the bottom number first; the new last row is current.
    t1.setSelection(platform::GridRect{0, 3, 10, 4});
    form->ADeleteResults->trigger();
    EXPECT_EQ(Panel0(), QStringLiteral("Delete Result(s): 4...12"));
    EXPECT_EQ(Column(0), QStringList({QStringLiteral("1")}));
    EXPECT_EQ(t1.row(), 2);
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("one"));

    // The last series: the tables are empty, the memo too.
    form->ADeleteResults->trigger();
    EXPECT_EQ(archive::Archive().RecordCount, 0u);
    EXPECT_EQ(Cell(form->StringGrid1, 0, 2), QString());
    EXPECT_EQ(Cell(form->StringGrid2, 1, 5), QString());
    EXPECT_EQ(form->MemoComment->toPlainText(), QString());
    EXPECT_TRUE(form->Chart1->model().series(0).isEmpty());
}

} // namespace
