// One command on the archive at a time, through the real main window with
// the real worker and the simulated instrument: a second command started
// from inside the first one's event processing (its status text, its
// question box, its folder question) is refused with the text of what it
// waits for, and the window ends with the archive, project, title, unsaved
// mark and comment file of the command that ran. Also the comments that
// cannot be written (a full disk, an unusable temporary folder, a comment
// file too large for a project, a comment longer than the file gives back).

#include <gtest/gtest.h>

#include "common/SampleArchive.h"
#include "device/DeviceState.h"
#include "device/SimControl.h"
#include "device/UsbTextTable.h"
#include "device/Usbthread.h"
#include "support_device.h"
#include "support_window.h"

#include "archive/CommentFile.h"
#include "archive/ProjectFile.h"
#include "mainwindow/Messages.h"
#include "platform/FileErrors.h"
#include "platform/Language.h"
#include "platform/TextCodec.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/StringGridView.h"
#include "platform/widgets/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <stdexcept>

using namespace windowsupport;
using devicewindow::PumpUntil;
using devicewindow::SimulatedInstrumentApplication;

namespace {

const auto *const deviceEnvironment = ::testing::AddGlobalTestEnvironment(new SimulatedInstrumentApplication);

const QString kProduct = QStringLiteral("VELOR-3.9/4.1");

// The refusal while `holder` runs, in the interface language.
QString WaitFor(ArchiveCommand holder)
{
    return UiText(BusyTextEntry(holder));
}

bool SameArchive(const archive::ArchiveStore &a, const archive::ArchiveStore &b)
{
    return a.RecordCount == b.RecordCount && std::memcmp(&a.Index, &b.Index, sizeof a.Index) == 0 &&
           std::memcmp(&a.Data, &b.Data, sizeof a.Data) == 0;
}

// The comments of the sample project: series 0 (number 4) has one.
QByteArray SampleComments()
{
    return platform::toCp1251(QStringLiteral("[Comment]\r\n4=опора\r\n"));
}

// The file-size limit of this process, lowered for a while: every write
// past `bytes` fails with EFBIG, as on a full disk.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old_), 0);
        rlimit small = old_;
        small.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ~FullDisk() { Free(); }
    void Free()
    {
        if (!freed_)
            setrlimit(RLIMIT_FSIZE, &old_);
        freed_ = true;
    }

private:
    rlimit old_{};
    bool freed_ = false;
};

class BusyWindow : public WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SimulatedInstrumentApplication::simulatorHandle) << SimulatedInstrumentApplication::simulatorError;
        ASSERT_TRUE(sim.load()) << sim.error().toStdString();
        // A close in an earlier test may have asked the event loop to end.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        WindowTest::SetUp();
        sim.reset();
        ResetDeviceState();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        sim.reset();
        ResetDeviceState();
    }
    static void ResetDeviceState()
    {
        const auto state = device::ProgramDeviceState();
        state->DeviceConnected = 0;
        state->DeviceGeneration = device::kGenerationNone;
    }

    // The window with the instrument found and the worker idle; every
    // general text it shows from then on is kept in `shown`.
    void StartConnected(const char *simSettings = "version=vlr 4.1TFT; records=6")
    {
        ASSERT_EQ(sim.configure(simSettings), 0);
        Start("[Config]\r\nLangId=Eng\r\nClockSynchro=N\r\n");
        QObject::connect(&form->Status, &StatusReporter::generalTextShown, form.get(),
                         [this](const QString &text) { shown << text; });
        ASSERT_TRUE(PumpUntil([&] { return Panel0().contains(QLatin1String("is connected to the USB port")); }))
            << Panel0().toStdString();
        ASSERT_TRUE(PumpUntil([] { return device::ProgramDeviceState()->isIdle(); }));
    }

    // Runs `action` inside the event processing of the first general text
    // equal to `text` (posted as it is shown, run by the status call's own
    // processing of events).
    void InsideStatusText(const QString &text, std::function<void()> action)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&form->Status, &StatusReporter::generalTextShown, form.get(),
                                       [this, text, action, connection](const QString &now) {
                                           if (now != text)
                                               return;
                                           QObject::disconnect(*connection);
                                           QTimer::singleShot(0, form.get(), action);
                                       });
    }

    // A key with Ctrl (Ctrl+R, Ctrl+S) in table 1, as the user presses it.
    void PressKey(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, QString(QChar(key - Qt::Key_A + 1)));
        QCoreApplication::sendEvent(form->StringGrid1, &press);
    }
    // The same key typed before the first general text equal to `text` is
    // shown: it waits in the queue and is taken by that status call's own
    // processing of events.
    void KeyInsideStatusText(const QString &text, Qt::Key key)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&form->Status, &StatusReporter::generalTextShown, form.get(),
                                       [this, text, key, connection](const QString &now) {
                                           if (now != text)
                                               return;
                                           QObject::disconnect(*connection);
                                           QCoreApplication::postEvent(
                                               form->StringGrid1,
                                               new QKeyEvent(QEvent::KeyPress, key, Qt::ControlModifier,
                                                             QString(QChar(key - Qt::Key_A + 1))));
                                       });
    }
    // Text typed into a control key by key.
    static void TypeKeys(QWidget *control, const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(control, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(control, &release);
        }
    }

    // The archive read from the menu, to its end.
    void Read()
    {
        form->AGaugeRead->trigger();
        ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); }));
        Settle();
    }
    // The sample project (three series, a comment on the first) opened.
    QString OpenSample(const QString &name = QStringLiteral("p1.velor"))
    {
        const QString path = WriteProject(name, *velortest::ChainStore529(), SampleComments());
        OpenFromCommandLine(path);
        EXPECT_EQ(form->Project.ProjectPath(), path);
        return path;
    }
    // The comment timer's write, now.
    void WriteCommentNow()
    {
        ASSERT_TRUE(form->TimerWriteComment->isActive());
        form->TimerWriteComment->start(0);
        ASSERT_TRUE(WaitUntil([&] { return !form->TimerWriteComment->isActive(); }));
        Settle();
    }
    // What the window shows of its project.
    void ExpectProject(const QString &path, bool changed, const QString &shortName)
    {
        EXPECT_EQ(form->Project.ProjectPath(), path);
        EXPECT_EQ(form->Project.DataChanged(), changed);
        QString title = kProduct;
        if (!shortName.isEmpty())
            title += QStringLiteral(" - ") + shortName;
        if (changed)
            title += QStringLiteral(" *");
        EXPECT_EQ(form->windowTitle(), title);
    }
    SimControl sim;
    QStringList shown;
};

// ---- A command and a read started inside it ----------------------------------------

// Open with unsaved changes: the save asked for first shows its status
// text, and a Ctrl+R there is refused. The opened project stays: nothing
// the read could bring replaces it later.
TEST_F(BusyWindow, AnOpenKeepsTheProjectItOpensFromAReadStartedInsideItsSave)
{
    StartConnected();
    Read();
    ASSERT_EQ(archive::Archive().RecordCount, 6u);
    ASSERT_TRUE(form->Project.DataChanged());
    const QString p1 = WriteProject(QStringLiteral("p1.velor"), *velortest::ChainStore529(), SampleComments());
    const QString saved = home.FilePath(QStringLiteral("saved.velor"));

    Answerer answers;
    answers.buttons = {QMessageBox::Yes};
    answers.files = {saved, p1}; // Save As (no project yet), then the file to open
    InsideStatusText(archive::ProjectStatusText(UiText(61), saved, 6), [&] { form->AGaugeRead->trigger(); });
    form->AOpen->trigger();
    ASSERT_EQ(answers.dialogs.size(), 2u);
    EXPECT_EQ(answers.texts(), QStringList({UiText(98)}));

    // The read was refused at once, with what it waits for.
    EXPECT_TRUE(shown.contains(WaitFor(ArchiveCommand::Open))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(form->ArchiveReadUnderWay());
    Settle();
    ASSERT_TRUE(PumpUntil([] { return device::ProgramDeviceState()->isIdle(); }));
    Settle();
    EXPECT_EQ(shown.count(UiText(81)), 1) << "only the first read was asked for";

    // The open's archive, project, title, mark and comments.
    EXPECT_TRUE(SameArchive(archive::Archive(), *velortest::ChainStore529()));
    ExpectProject(p1, false, QStringLiteral("p1"));
    EXPECT_EQ(ReadBytes(form->Project.CommentPath()), SampleComments());
    EXPECT_EQ(Panel0(), archive::ProjectStatusText(UiText(60), p1, 3));
    // The save that ran first holds the instrument's archive.
    const archive::ProjectReadResult first = archive::ReadProjectFile(saved);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.Store->RecordCount, 6u);
}

// Ctrl+S, then Ctrl+R typed before the save has ended: the R waits in the
// queue and is taken inside the save's "File saved" text. The save is over
// by then, so the read runs after it, and no refusal names the save.
TEST_F(BusyWindow, AReadTypedWhileASaveEndsRunsAfterIt)
{
    StartConnected();
    const QString p1 = OpenSample();
    form->StringGrid1->model().setRow(3);
    TypeComment(QStringLiteral("трещина"));
    const QString savedText = archive::ProjectStatusText(UiText(61), p1, 3); // "File saved \"p1.velor\" (3)"
    KeyInsideStatusText(savedText, Qt::Key_R);
    PressKey(Qt::Key_S);
    ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); }));
    Settle();

    EXPECT_FALSE(shown.contains(WaitFor(ArchiveCommand::Save))) << shown.join(u'|').toStdString();
    ASSERT_TRUE(shown.contains(UiText(81))) << shown.join(u'|').toStdString(); // "Reading data from the device"
    EXPECT_LT(shown.indexOf(savedText), shown.indexOf(UiText(81)));
    EXPECT_NE(Panel0(), WaitFor(ArchiveCommand::Save));
    // The save holds what was typed; the read's archive is on screen.
    const archive::ProjectReadResult file = archive::ReadProjectFile(p1);
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(file.Comments.contains("2=" + platform::toCp1251(u"трещина")));
    EXPECT_EQ(archive::Archive().RecordCount, 6u);
    ExpectProject(QString(), true, QString());
}

// The read's last word when no instrument answers: a Ctrl+S typed while it
// is shown saves, and no refusal names the read.
TEST_F(BusyWindow, ASaveTypedWhileAReadFindsNoInstrumentRunsAfterIt)
{
    ASSERT_EQ(sim.configure("present=0"), 0);
    Start("[Config]\r\nLangId=Eng\r\nClockSynchro=N\r\n");
    QObject::connect(&form->Status, &StatusReporter::generalTextShown, form.get(),
                     [this](const QString &text) { shown << text; });
    ASSERT_TRUE(PumpUntil([] { return device::ProgramDeviceState()->isIdle(); }));
    const QString p1 = OpenSample();
    KeyInsideStatusText(UiText(104), Qt::Key_S); // "The device is not connected"
    PressKey(Qt::Key_R);
    Settle();

    const QString savedText = archive::ProjectStatusText(UiText(61), p1, 3);
    EXPECT_FALSE(shown.contains(WaitFor(ArchiveCommand::Read))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(savedText)) << shown.join(u'|').toStdString();
    EXPECT_FALSE(form->ArchiveReadUnderWay());
    EXPECT_FALSE(form->Project.Busy());
    EXPECT_FALSE(form->MemoComment->isReadOnly());
}

// A command refused while another really runs is told so, and the refusal
// goes from the status bar once that command has ended: the report's
// status text comes before its preview (the R typed after the report
// button is taken there), and a Ctrl+S taken inside a read's text.
TEST_F(BusyWindow, ARefusalLeavesTheStatusBarWithTheCommandItNames)
{
    StartConnected();
    const QString p1 = OpenSample();
    // The report: the preview is closed as soon as it is up.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *preview = qobject_cast<platform::ReportPreview *>(QApplication::activeModalWidget()))
            preview->reject();
    });
    closer.start();
    KeyInsideStatusText(UiText(91) + QStringLiteral("p1\""), Qt::Key_R); // "The report on the project \"p1\""
    form->APrint->trigger();
    closer.stop();
    Settle();
    EXPECT_TRUE(shown.contains(WaitFor(ArchiveCommand::Report))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.contains(UiText(81)));
    EXPECT_TRUE(devicewindow::HistoryLines(*form).contains(WaitFor(ArchiveCommand::Report)));
    EXPECT_NE(Panel0(), WaitFor(ArchiveCommand::Report));
    EXPECT_FALSE(form->Project.Busy());

    // The read: a save typed inside its status text waits for nothing once
    // the read has ended.
    shown.clear();
    KeyInsideStatusText(UiText(81), Qt::Key_S);
    PressKey(Qt::Key_R);
    ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); }));
    Settle();
    EXPECT_TRUE(shown.contains(WaitFor(ArchiveCommand::Read))) << shown.join(u'|').toStdString();
    EXPECT_EQ(archive::Archive().RecordCount, 6u);
    EXPECT_NE(Panel0(), WaitFor(ArchiveCommand::Read));
    ExpectProject(QString(), true, QString());
    // p1 as the open left it: the refused save wrote nothing.
    EXPECT_EQ(archive::ReadProjectFile(p1).Store->RecordCount, 3u);
}

// Typed into the memo while a read runs, as a user types (inside the read's
// status text and at its first progress step): the archive the text would
// belong to is about to go, so the memo takes nothing and the status bar
// says why. Once the read has ended the memo takes text again.
TEST_F(BusyWindow, ACommentTypedWhileAReadRunsIsRefusedWithTheReason)
{
    StartConnected();
    const QString p1 = OpenSample();
    form->StringGrid1->model().setRow(3);
    ASSERT_FALSE(form->Project.DataChanged());
    QStringList memoDuringRead;
    const auto typeIntoMemo = [&] {
        TypeKeys(form->MemoComment, QStringLiteral("lost"));
        memoDuringRead << form->MemoComment->toPlainText();
    };
    InsideStatusText(UiText(81), typeIntoMemo); // "Reading data from the device"
    // Steps already on their way come after a disconnect: once is counted.
    bool stepTyped = false;
    const QMetaObject::Connection stepped =
        QObject::connect(form->DeviceThread.get(), &device::USBThread::progressStepped, form.get(), [&](int) {
            if (!std::exchange(stepTyped, true))
                typeIntoMemo();
        });
    PressKey(Qt::Key_R);
    ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); }));
    Settle();
    QObject::disconnect(stepped);

    EXPECT_EQ(memoDuringRead, QStringList({QString(), QString()}));
    EXPECT_TRUE(shown.contains(WaitFor(ArchiveCommand::Read))) << shown.join(u'|').toStdString();
    EXPECT_EQ(archive::Archive().RecordCount, 6u);
    ExpectProject(QString(), true, QString());
    for (quint32 ordinal = 0; ordinal < 6; ++ordinal)
        EXPECT_EQ(form->GetComment(ordinal), QString()) << ordinal;
    EXPECT_FALSE(ReadBytes(p1).contains("lost"));
    EXPECT_NE(Panel0(), WaitFor(ArchiveCommand::Read));

    // The memo is the user's again.
    EXPECT_FALSE(form->MemoComment->isReadOnly());
    TypeKeys(form->MemoComment, QStringLiteral("kept"));
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("kept"));
    WriteCommentNow();
    EXPECT_EQ(form->GetComment(0), QStringLiteral("kept"));
}

// A read that brings nothing (the instrument has no series) keeps the
// archive, and with it a comment typed before it; the memo takes text
// again afterwards.
TEST_F(BusyWindow, AFailedReadKeepsACommentTypedBeforeIt)
{
    StartConnected("version=vlr 4.1TFT; records=0");
    const QString p1 = OpenSample();
    form->StringGrid1->model().setRow(3);
    form->MemoComment->setFocus();
    TypeKeys(form->MemoComment, QStringLiteral("before"));
    ASSERT_TRUE(form->Project.DataChanged());
    Answerer answers;
    answers.button = QMessageBox::No; // not saved before the read
    PressKey(Qt::Key_R);
    EXPECT_EQ(answers.texts(), QStringList({UiText(98)}));
    ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); }));
    Settle();

    EXPECT_TRUE(SameArchive(archive::Archive(), *velortest::ChainStore529()));
    ExpectProject(p1, true, QStringLiteral("p1"));
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("before"));
    EXPECT_FALSE(form->MemoComment->isReadOnly());
    TypeKeys(form->MemoComment, QStringLiteral(" it"));
    WriteCommentNow();
    EXPECT_EQ(form->GetComment(1), QStringLiteral("before it"));
    answers.button = QMessageBox::Ok;
    form->ASave->trigger();
    const archive::ProjectReadResult file = archive::ReadProjectFile(p1);
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(file.Comments.contains("2=before it")) << file.Comments.toStdString();
}

// Closing during a read with unsaved changes: Yes to "Save to file?" is not
// a silent refusal. The save waits for the read, the window says so and
// stays open, and the read ends as it would have.
TEST_F(BusyWindow, ClosingDuringAReadSaysThatTheSaveWaitsForTheRead)
{
    StartConnected();
    const QString p1 = OpenSample();
    const QByteArray p1Bytes = ReadBytes(p1);
    form->StringGrid1->model().setRow(3);
    TypeComment(QStringLiteral("unsaved"));

    Answerer answers;
    answers.buttons = {QMessageBox::No, QMessageBox::Yes}; // the read's question, then the close's
    bool closed = true;
    InsideStatusText(UiText(81), [&] { closed = form->close(); }); // "Reading data from the device"
    form->AGaugeRead->trigger();
    EXPECT_EQ(answers.texts(), QStringList({UiText(98), UiText(98)}));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(shown.contains(WaitFor(ArchiveCommand::Read))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(form->SettingsIni) << "the shutdown did not run";

    ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); }));
    Settle();
    // The read's archive; the project file as it was.
    EXPECT_EQ(archive::Archive().RecordCount, 6u);
    ExpectProject(QString(), true, QString());
    EXPECT_TRUE(form->Project.CommentPath().isEmpty());
    EXPECT_EQ(ReadBytes(p1), p1Bytes);

    // In Russian too.
    form->ALangRusExecute(nullptr);
    shown.clear();
    answers.buttons = {QMessageBox::No, QMessageBox::Yes};
    InsideStatusText(UiText(81), [&] { closed = form->close(); });
    form->AGaugeRead->trigger();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(shown.contains(UiText(129, UiLangRussian))) << shown.join(u'|').toStdString();
    ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); }));
}

// The other way round: the close's save shows its status text, a Ctrl+R
// there is refused, and the close goes on with the project saved.
TEST_F(BusyWindow, AReadStartedInsideTheCloseQuerysSaveIsRefused)
{
    StartConnected();
    const QString p1 = OpenSample();
    form->StringGrid1->model().setRow(4);
    TypeComment(QStringLiteral("before closing"));
    const int transfers = sim.stat("transfers");

    Answerer answers;
    answers.buttons = {QMessageBox::Yes};
    InsideStatusText(archive::ProjectStatusText(UiText(61), p1, 3), [&] { form->AGaugeRead->trigger(); });
    EXPECT_TRUE(form->close());
    // The shutdown asked the event loop to end: one round puts that right.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();

    EXPECT_TRUE(shown.contains(WaitFor(ArchiveCommand::CloseQuery))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.contains(UiText(81)));
    EXPECT_EQ(sim.stat("transfers"), transfers);
    EXPECT_FALSE(form->SettingsIni) << "the shutdown ran";
    EXPECT_TRUE(SameArchive(archive::Archive(), *velortest::ChainStore529()));
    ExpectProject(p1, false, QStringLiteral("p1"));
    const archive::ProjectReadResult file = archive::ReadProjectFile(p1);
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(file.Comments.contains("7=before closing"));
}

TEST_F(BusyWindow, ADeletionKeepsItsBlockFromAReadStartedInsideItsStatusText)
{
    StartConnected();
    const QString p1 = OpenSample();
    form->StringGrid1->model().setRow(2); // series number 4, the one with the comment
    InsideStatusText(UiText(76) + QStringLiteral("4"), [&] { form->AGaugeRead->trigger(); }); // "Delete Result(s): 4"
    form->ADeleteResults->trigger();

    EXPECT_TRUE(shown.contains(WaitFor(ArchiveCommand::Delete))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(form->ArchiveReadUnderWay());
    EXPECT_EQ(Column(0), QStringList({QStringLiteral("2"), QStringLiteral("7")}));
    ExpectProject(p1, true, QStringLiteral("p1"));
    EXPECT_EQ(ReadBytes(form->Project.CommentPath()), QByteArray("[Comment]\r\n"));
}

// A report holds the archive until its preview is closed: a read and a
// second report asked for in its status text are refused.
TEST_F(BusyWindow, AReportRefusesAReadAndASecondReportInsideItsStatusText)
{
    StartConnected();
    const QString p1 = OpenSample();
    const QString reportText = UiText(91) + QStringLiteral("p1\""); // "The report on the project \"p1\""
    InsideStatusText(reportText, [&] {
        form->AGaugeRead->trigger();
        form->APrint->trigger();
    });
    int previews = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *preview = qobject_cast<platform::ReportPreview *>(QApplication::activeModalWidget())) {
            ++previews;
            preview->reject();
        }
    });
    poll.start();
    form->APrint->trigger();
    poll.stop();

    EXPECT_EQ(previews, 1);
    EXPECT_EQ(shown.count(reportText), 1);
    EXPECT_EQ(shown.count(WaitFor(ArchiveCommand::Report)), 2) << shown.join(u'|').toStdString();
    EXPECT_FALSE(form->ArchiveReadUnderWay());
    EXPECT_TRUE(SameArchive(archive::Archive(), *velortest::ChainStore529()));
    ExpectProject(p1, false, QStringLiteral("p1"));
    // Once it is closed, the next report runs.
    shown.clear();
    poll.start();
    form->APrint->trigger();
    EXPECT_EQ(shown, QStringList({reportText}));
}

// The comment write holds the archive through the temporary folder's
// Retry/Cancel box: a read asked for there is refused, so no read can end
// in that box and put the text under a series of another archive.
TEST_F(BusyWindow, ACommentWriteRefusesAReadStartedInsideItsFolderQuestion)
{
    StartConnected();
    Read();
    ASSERT_TRUE(form->Project.CommentPath().isEmpty());
    ASSERT_TRUE(form->TempDir.isEmpty());
    // The folder of the temporary folders cannot be had: a file stands
    // where it was.
    const QString base = home.RuntimeDir() + QStringLiteral("/velor41tft");
    const QString moved = base + QStringLiteral(".moved");
    ASSERT_TRUE(QDir().rename(base, moved));
    {
        QFile blocker(base);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    form->StringGrid1->model().setRow(3);
    TypeComment(QStringLiteral("typed for series 2"));

    Answerer answers;
    answers.button = QMessageBox::Cancel;
    answers.inside = [&](const Message &) { form->AGaugeRead->trigger(); };
    WriteCommentNow();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.messages[0].text.startsWith(UiText(89))) << answers.messages[0].text.toStdString();
    EXPECT_TRUE(shown.contains(WaitFor(ArchiveCommand::CommentWrite))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(form->ArchiveReadUnderWay());

    // The comment waits, kept with its series; the archive is the one read.
    EXPECT_TRUE(form->Project.CommentPath().isEmpty());
    EXPECT_EQ(form->GetComment(1), QStringLiteral("typed for series 2"));
    ExpectProject(QString(), true, QString());
    form->StringGrid1->model().setRow(2);
    form->StringGrid1->model().setRow(3);
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("typed for series 2"));

    // A read after it brings an archive without that comment.
    ASSERT_TRUE(QFile::remove(base));
    ASSERT_TRUE(QDir().rename(moved, base));
    answers.buttons = {QMessageBox::No};
    ASSERT_EQ(sim.configure("records=4"), 0);
    Read();
    ASSERT_EQ(archive::Archive().RecordCount, 4u);
    for (quint32 ordinal = 0; ordinal < 4; ++ordinal)
        EXPECT_EQ(form->GetComment(ordinal), QString()) << ordinal;
    EXPECT_EQ(form->MemoComment->toPlainText(), QString());
}

// The other way round: the comment timer fires while a read holds the
// archive. The edit waits, and is written into the comments of the archive
// it was typed in before the read's archive arrives, never into the new one.
TEST_F(BusyWindow, ACommentWrittenWhileAReadRunsStaysWithItsArchive)
{
    StartConnected();
    OpenSample();
    const QString oldComments = form->Project.CommentPath();
    form->StringGrid1->model().setRow(3);
    TypeComment(QStringLiteral("late"));
    Answerer answers;
    answers.button = QMessageBox::No; // not saved before the read
    InsideStatusText(UiText(81), [&] { form->TimerWriteCommentTimer(form->TimerWriteComment); });
    form->AGaugeRead->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); }));
    Settle();

    EXPECT_EQ(archive::Archive().RecordCount, 6u);
    ExpectProject(QString(), true, QString());
    EXPECT_TRUE(form->Project.CommentPath().isEmpty());
    for (quint32 ordinal = 0; ordinal < 6; ++ordinal)
        EXPECT_EQ(form->GetComment(ordinal), QString()) << ordinal;
    EXPECT_TRUE(ReadBytes(oldComments).contains("2=late")) << ReadBytes(oldComments).toStdString();
}

// A failure while the read's archive is put on screen is shown, not
// dropped; the read has let the archive go all the same.
TEST_F(BusyWindow, AFailureWhileAReadArchiveIsShownIsReported)
{
    class FailingFill : public TForm1 {
    public:
        bool fail = false;
        void DataTable1Fill() override
        {
            if (fail)
                throw std::runtime_error("the tables cannot be filled");
            TForm1::DataTable1Fill();
        }
    };
    ASSERT_EQ(sim.configure("version=vlr 4.1TFT; records=6"), 0);
    home.WriteSettings("[Config]\r\nLangId=Eng\r\nClockSynchro=N\r\n");
    auto failing = std::make_unique<FailingFill>();
    FailingFill *window = failing.get();
    form = std::move(failing);
    form->FormCreate();
    form->CreateStatusHistoryWindow();
    ASSERT_TRUE(PumpUntil([] { return device::ProgramDeviceState()->isIdle(); }));

    Answerer answers;
    window->fail = true;
    Read();
    EXPECT_EQ(answers.texts(), QStringList({QStringLiteral("exception in ArchiveReadDone()")}));
    EXPECT_FALSE(form->ArchiveReadUnderWay());
    EXPECT_EQ(archive::Archive().RecordCount, 6u);
    ExpectProject(QString(), true, QString());
    // The next command runs.
    window->fail = false;
    const QString saved = home.FilePath(QStringLiteral("after.velor"));
    answers.files = {saved};
    form->ASave->trigger();
    EXPECT_TRUE(archive::ReadProjectFile(saved).ok());
}

// ---- Comments that cannot be written ----------------------------------------------------

// Typed while the disk is full: the write says why, the comment survives a
// change of series and a failed save, and is in the project once there is
// room again.
TEST_F(BusyWindow, ACommentTypedOnAFullDiskSurvivesUntilItIsSaved)
{
    StartConnected();
    const QString p1 = OpenSample();
    const QByteArray p1Bytes = ReadBytes(p1);
    Answerer answers;
    FullDisk full(8);

    form->StringGrid1->model().setRow(3);
    TypeComment(QStringLiteral("Скол\nу опоры"));
    WriteCommentNow();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text,
              platform::WithReason(QStringLiteral("exception in TimerWriteCommentTimer()"), platform::FileErrorText(EFBIG)));
    EXPECT_EQ(ReadBytes(form->Project.CommentPath()), SampleComments());

    // Another series and back: the comment is still there, and no second
    // message is shown for it.
    form->StringGrid1->model().setRow(2);
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("опора"));
    form->StringGrid1->model().setRow(3);
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("Скол\nу опоры"));
    EXPECT_EQ(answers.messages.size(), 1u);

    // In Russian the reason is Russian.
    form->ALangRusExecute(nullptr);
    form->StringGrid1->model().setRow(4);
    TypeComment(QStringLiteral("второй"));
    WriteCommentNow();
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[1].text, platform::WithReason(QStringLiteral("exception in TimerWriteCommentTimer()"),
                                                             platform::FileErrorText(EFBIG, UiLangRussian)));
    EXPECT_NE(platform::FileErrorText(EFBIG, UiLangRussian), platform::FileErrorText(EFBIG, UiLangEnglish));
    form->ALangEngExecute(nullptr);

    // A save that cannot be written keeps the unsaved mark and the old file.
    form->ASave->trigger();
    ASSERT_EQ(answers.messages.size(), 3u);
    EXPECT_EQ(answers.messages[2].text,
              platform::WithReason(UiText(77) + QStringLiteral(": ") + p1, platform::FileErrorText(EFBIG)));
    ExpectProject(p1, true, QStringLiteral("p1"));
    EXPECT_EQ(ReadBytes(p1), p1Bytes);

    // Room again: the save stores both, in the project and the comment file.
    full.Free();
    form->ASave->trigger();
    EXPECT_EQ(answers.messages.size(), 3u);
    ExpectProject(p1, false, QStringLiteral("p1"));
    const archive::ProjectReadResult file = archive::ReadProjectFile(p1);
    ASSERT_TRUE(file.ok());
    const QByteArray stored = "2=" + platform::toCp1251(u"Скол") + '\x01' + platform::toCp1251(u"у опоры");
    EXPECT_TRUE(file.Comments.contains(stored));
    EXPECT_TRUE(file.Comments.contains("7=" + platform::toCp1251(u"второй")));
    EXPECT_TRUE(file.Comments.contains("4=" + platform::toCp1251(u"опора")));
    EXPECT_EQ(ReadBytes(form->Project.CommentPath()), file.Comments);
}

// No temporary folder can be made for the comment file (the user gives up
// on it), but the project's folder takes files: the save carries the
// comment into the project all the same, and leaves nothing of its own
// beside it.
TEST_F(BusyWindow, ASaveCarriesACommentTheTemporaryFolderCouldNotTake)
{
    StartConnected();
    const QString p1 = WriteProject(QStringLiteral("p1.velor"), *velortest::ChainStore529());
    OpenFromCommandLine(p1);
    ASSERT_TRUE(form->TempDir.isEmpty());
    const QString base = home.RuntimeDir() + QStringLiteral("/velor41tft");
    const QString moved = base + QStringLiteral(".moved");
    ASSERT_TRUE(QDir().rename(base, moved));
    {
        QFile blocker(base); // a file where the folder of the temporary folders was
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    Answerer answers;
    answers.button = QMessageBox::Cancel;
    form->StringGrid1->model().setRow(4);
    TypeComment(QStringLiteral("kept in the project"));
    WriteCommentNow();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.messages[0].text.startsWith(UiText(89))) << answers.messages[0].text.toStdString();

    // The save asks for the folder once more, then writes the project.
    form->ASave->trigger();
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_TRUE(answers.messages[1].text.startsWith(UiText(89)));
    ExpectProject(p1, false, QStringLiteral("p1"));
    EXPECT_EQ(Panel0(), archive::ProjectStatusText(UiText(61), p1, 3));
    const archive::ProjectReadResult file = archive::ReadProjectFile(p1);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.Comments, QByteArray("[Comment]\r\n7=kept in the project\r\n"));
    EXPECT_EQ(QDir(home.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                  .filter(QStringLiteral("velor-comments")),
              QStringList());
    // Still shown under its series, and written once a folder can be had.
    EXPECT_EQ(form->GetComment(2), QStringLiteral("kept in the project"));
    ASSERT_TRUE(QFile::remove(base));
    ASSERT_TRUE(QDir().rename(moved, base));
    form->ASave->trigger();
    EXPECT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(ReadBytes(form->Project.CommentPath()), file.Comments);
}

// A comment file above what a project carries fails the save with that
// reason, not with a guess at the disk.
TEST_F(BusyWindow, ACommentFileTooLargeForAProjectIsNamedAsTheReason)
{
    StartConnected();
    const QString p1 = OpenSample();
    const QByteArray p1Bytes = ReadBytes(p1);
    {
        QFile comments(form->Project.CommentPath());
        ASSERT_TRUE(comments.open(QIODevice::ReadWrite));
        ASSERT_TRUE(comments.resize(qint64(archive::kMaxCommentBytes) + 1));
    }
    form->Project.SetDataChanged(true);
    for (int lang : {UiLangEnglish, UiLangRussian}) {
        SCOPED_TRACE(lang);
        platform::LangIndex = lang;
        Answerer answers;
        form->ASave->trigger();
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].text,
                  platform::WithReason(UiText(77, lang) + QStringLiteral(": ") + p1, UiText(128, lang)));
        EXPECT_TRUE(form->Project.DataChanged());
        EXPECT_EQ(ReadBytes(p1), p1Bytes);
    }
    platform::LangIndex = UiLangEnglish;
}

// The memo takes no more than the comment file gives back, counted as the
// file stores it (a line break one character, one byte per character), and
// says so; what it keeps comes back whole.
TEST_F(BusyWindow, TheMemoTakesNoMoreThanTheCommentFileGivesBack)
{
    StartConnected();
    OpenSample();
    struct Case {
        const char *name;
        QString typed;
        bool cut;
    };
    const Case cases[] = {
        {"Russian lines", QStringLiteral("Трещина у опоры №3\n").repeated(150), true},
        {"exactly the limit", QString(archive::kMaxCommentLength, u'x'), false},
        {"one more", QString(archive::kMaxCommentLength + 1, u'y'), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        form->StringGrid1->model().setRow(3);
        TypeComment(c.typed);
        Settle();
        const QString kept = form->MemoComment->toPlainText();
        EXPECT_EQ(kept, c.typed.left(archive::CommentFitLength(c.typed)));
        EXPECT_EQ(kept.size() < c.typed.size(), c.cut);
        EXPECT_EQ(archive::EscapeComment(kept).size(), std::min<qsizetype>(c.typed.size(), archive::kMaxCommentLength));
        EXPECT_EQ(shown.contains(UiText(127).arg(archive::kMaxCommentLength)), c.cut)
            << shown.join(u'|').toStdString();
        WriteCommentNow();
        form->StringGrid1->model().setRow(2);
        form->StringGrid1->model().setRow(3);
        EXPECT_EQ(form->MemoComment->toPlainText(), kept);
    }

    // The cut is one step with the paste it cuts: an undo takes back both.
    const QString before = form->MemoComment->toPlainText();
    TypeComment(QString(archive::kMaxCommentLength + 10, u'z'));
    ASSERT_EQ(form->MemoComment->toPlainText().size(), archive::kMaxCommentLength);
    form->MemoComment->undo();
    EXPECT_EQ(form->MemoComment->toPlainText(), before);
}

} // namespace
