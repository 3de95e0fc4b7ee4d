#include "mainwindow/Formmain.h"

#include "mainwindow/Help.h"
#include "mainwindow/MemoLock.h"
#include "mainwindow/Messages.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Shortcuts.h"
#include "mainwindow/Status.h"
#include "mainwindow/Tables.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TempFolder.h"
#include "platform/widgets/StringGridView.h"
#include "reftables/TableWriteWait.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

TForm1 *Form1 = nullptr;

// The constructor builds the window's controls, menus and actions; all
// set-up from files and settings happens in FormCreate.
TForm1::TForm1(QWidget *owner) : QMainWindow(owner)
{
    setObjectName(QStringLiteral("Form1"));
    setMinimumSize(MainWindowMinWidth, MainWindowMinHeight);
    resize(539, 374);
    // Once framed, and each time it is restored, the whole window is put on
    // the screen.
    framePlacement_.Attach(this, [this](const platform::FramePlacement::Placement &p) { setGeometry(p.inside); });
    CreateActions();
    CreateMenus();
    CreateClientControls();
    CreatePopupMenus();
    SetUpTables();
    SetUpCharts();
    SetUpComments();
    SetUpKeys();
    ApplyMenuTexts();
    Project.hooks.ShowTitle = [this] { NewApplicationTitle(); };
    Project.hooks.ShowArchive = [this] { DataTable1Fill(); };
    MemoLock_ = new MemoLock(MemoComment);
    MemoLock_->Refused = [this] { MemoEditRefused(); };
    Project.hooks.Released = [this](ArchiveCommand released) {
        if (released == ArchiveCommand::Read)
            MemoLock_->setLocked(false);
        RefusalLetGo();
        // The end of a comment write gives no comment anything to do.
        if (released != ArchiveCommand::CommentWrite)
            CommentsLetGo(released);
    };
    NewApplicationTitle();
}

TForm1::~TForm1()
{
    // The history window is a child of this one; nothing may write to it
    // while the children go.
    Status.setHistoryWindow(nullptr);
    Status.setStatusBar(nullptr);
}

void TForm1::FormCreate()
{
    ExeDir = platform::ProgramFolder();
    DataDir = platform::ProgramDataFolder();
    // The English guide until the language is applied.
    HelpPath = HelpFileFor(DataDir, 1);
    Status.setStatusBar(StatusBar1);
    CheckAndCreateMyDoc();
    LoadSettings();
    // A failure in the steps below is shown and skips the steps after it;
    // the window still opens.
    Guarded("FormCreate", [&] {
        UsbLogPath = DocDir + QStringLiteral("LogUSB.log");
        LogBegin();
        ClearSignalChart();
        FormResize(nullptr);
        StringGridExit(StringGrid2);
        CreateSyncEvents();
        StartDeviceThread();
        RequestDeviceCheck();
    });
}

QString TForm1::JoinCommandLine(const QStringList &arguments)
{
    return arguments.join(u' ');
}

void TForm1::CommandString()
{
    if (!CommandLine.isEmpty())
        AOpenExecute(nullptr); // opens JoinCommandLine(CommandLine)
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (shutdownStarted_) {
        event->accept();
        return;
    }
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose(this);
}

void TForm1::FormCloseQuery(QObject *, bool &CanClose)
{
    CanClose = true;
    if (Project.DataChanged()) {
        // A wanted save that did not happen (it failed, its dialog was
        // cancelled, it threw, or it waits for a command under way) keeps
        // the window open: nothing is lost.
        bool mayClose = false;
        Guarded("FormCloseQuery", [&] { mayClose = CloseQuerySave(); });
        if (!mayClose) {
            CanClose = false;
            return;
        }
    }
    deviceThreadEnded_ = false;
    Guarded("FormCloseQuery", [&] {
        RequestDeviceThreadStop();
        // A table write under way ends first: never cut between rows.
        reftables::WaitForTableWrite(DeviceThread.get(), [this](const QString &text) { SetStatusBarGeneral(text); });
        deviceThreadEnded_ = WaitForDeviceThread(5000);
        // A write that an editor waits for and that did not end written is
        // told before the program ends: its table may be partly written.
        reftables::TellUnfinishedTableWrite();
    });
}

bool TForm1::CloseQuerySave()
{
    // The question and the save hold the archive, so that nothing replaces
    // it between the answer and the file. While another command holds it
    // (a read from the instrument) the question is still asked: No closes,
    // and Yes is refused with the text of what it waits for.
    ArchiveBusy busy = Project.TryTake(ArchiveCommand::CloseQuery);
    return SaveRequest(busy);
}

void TForm1::FormClose(QObject *)
{
    shutdownStarted_ = true;
    // A settings file that cannot be written is reported, and the rest of
    // the shutdown still runs: the temporary folder with its comments goes.
    Guarded("FormClose", [&] { WriteWindowSettings(); });
    Guarded("FormClose", [&] {
        Table1WidthRatio = 0.0f;
        // A worker thread that did not stop may still read the settings
        // (the USB log) and wait on the events: both stay until the process
        // ends, which is at once.
        if (deviceThreadEnded_)
            SettingsIni.reset();
        if (!TempDir.isEmpty())
            ForceDeleteFolder(TempDir, 0);
        if (deviceThreadEnded_)
            CloseSyncEvents();
        // Status texts from here on get no history line.
        if (frmStatus)
            frmStatus->setTag(0);
        Status.setHistoryWindow(nullptr);
        frmStatus = nullptr;
    });
    EndProcess();
}

void TForm1::EndProcess()
{
    if (!deviceThreadEnded_) {
        // The worker is still inside a transfer: end the process now, without
        // the finalisation that would unload the USB library under it.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    QCoreApplication::exit(0);
}

void TForm1::AExitExecute(QObject *)
{
    Guarded("AExitExecute", [&] { close(); });
}

platform::IniFile &TForm1::Ini()
{
    if (!SettingsIni)
        throw std::logic_error("the settings file is not open");
    return *SettingsIni;
}

void TForm1::ShowRoutineException(const char *routine, int lang) noexcept
{
    QString reason;
    try {
        // A file that could not be written or read names itself and the
        // reason, in the user's language, under the routine's name.
        if (const std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const platform::IniError &e) {
                std::fprintf(stderr, "VELOR41TFT: %s: %s\n", routine, e.what());
                reason = lang < 0 ? QString::fromUtf8(e.what()) : e.Text(lang);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "VELOR41TFT: %s: %s\n", routine, e.what());
            } catch (...) {
            }
        }
    } catch (...) {
    }
    ShowRoutineFailure(routine, reason);
}

void TForm1::ShowRoutineFailure(const char *routine, const QString &reason) noexcept
{
    try {
        QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                        platform::WithReason(QStringLiteral("exception in %1()").arg(QLatin1String(routine)), reason),
                        QMessageBox::Ok, Form1 && Form1->isVisible() ? Form1 : nullptr);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    } catch (...) {
    }
}

QString ApplicationTitle()
{
    if (Form1 && !Form1->windowTitle().isEmpty())
        return Form1->windowTitle();
    return UiText(0); // "VELOR-3.9/4.1"
}
