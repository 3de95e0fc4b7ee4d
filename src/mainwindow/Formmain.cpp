#include "mainwindow/Formmain.h"

#include "mainwindow/Messages.h"
#include "mainwindow/Settings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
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
    CreateActions();
    CreateMenus();
}

TForm1::~TForm1() = default;

void TForm1::CreateActions()
{
    auto make = [this](const char *name, bool checkable) {
        auto *action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(checkable);
        return action;
    };
    AExit = make("AExit", false);
    connect(AExit, &QAction::triggered, this, [this] { AExitExecute(AExit); });

    ARejection10 = make("ARejection10", true);
    ARejection20 = make("ARejection20", true);
    AMPa = make("AMPa", true);
    Akgm = make("Akgm", true);
    AUnitGrR = make("AUnitGrR", true);
    AUnitGrU = make("AUnitGrU", true);
    AUnitGrADC = make("AUnitGrADC", true);
    AClockSynchroAuto = make("AClockSynchroAuto", false);

    ALangRus = make("ALangRus", false);
    ALangRus->setText(QStringLiteral("Русский"));
    connect(ALangRus, &QAction::triggered, this, [this] { ALangRusExecute(ALangRus); });
    ALangEng = make("ALangEng", false);
    ALangEng->setText(QStringLiteral("English"));
    connect(ALangEng, &QAction::triggered, this, [this] { ALangEngExecute(ALangEng); });
}

void TForm1::CreateMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    itmFile = MainMenu1->addMenu(UiText(1)); // "File"
    itmFile->setObjectName(QStringLiteral("itmFile"));
    AExit->setText(UiText(6)); // "Exit"
    itmExit = AddMenuItem(itmFile, AExit, "itmExit");

    // The Edit, Instrument, Parameters and Help menus follow File here.
}

QAction *TForm1::AddMenuItem(QMenu *menu, QAction *action, const char *itemName)
{
    auto *item = new QAction(menu);
    item->setObjectName(QLatin1String(itemName));
    auto follow = [item, action] {
        item->setText(action->text());
        item->setToolTip(action->toolTip());
        item->setStatusTip(action->statusTip());
        item->setIcon(action->icon());
        item->setCheckable(action->isCheckable());
        item->setChecked(action->isChecked());
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
    };
    follow();
    connect(action, &QAction::changed, item, follow);
    connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    menu->addAction(item);
    return item;
}

void TForm1::FormCreate()
{
    ExeDir = platform::ProgramFolder();
    DataDir = platform::ProgramDataFolder();
    HelpPath = DataDir + QStringLiteral("Help/Velor41Enghelp.chm");
    CheckAndCreateMyDoc();
    LoadSettings();
    // A failure in the steps below is shown and skips the steps after it;
    // the window still opens.
    Guarded("FormCreate", [&] {
        UsbLogPath = DocDir + QStringLiteral("LogUSB.log");
        LogBegin();
        ClearSignalChart();
        FormResize();
        ClearTable2Selection();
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

bool TForm1::SaveRequest()
{
    QMessageBox box(QMessageBox::Question, windowTitle(), UiText(98), // "Data changed. Save to file?"
                    QMessageBox::Yes | QMessageBox::No, isVisible() ? this : nullptr);
    box.setWindowModality(Qt::ApplicationModal);
    if (box.exec() != QMessageBox::Yes)
        return true;
    return ASaveExecute(nullptr);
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
    if (DataChanged) {
        // A wanted save that did not happen (it failed, its dialog was
        // cancelled, or it threw) keeps the window open: nothing is lost.
        bool mayClose = false;
        Guarded("FormCloseQuery", [&] { mayClose = SaveRequest(); });
        if (!mayClose) {
            CanClose = false;
            return;
        }
    }
    deviceThreadEnded_ = false;
    Guarded("FormCloseQuery", [&] {
        RequestDeviceThreadStop();
        deviceThreadEnded_ = WaitForDeviceThread(5000);
    });
}

void TForm1::FormClose(QObject *)
{
    shutdownStarted_ = true;
    Guarded("FormClose", [&] {
        WriteWindowSettings();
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
        // The status-history window stops taking lines here once it exists.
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

void TForm1::ShowRoutineException(const char *routine) noexcept
{
    try {
        if (const std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "VELOR41TFT: %s: %s\n", routine, e.what());
            } catch (...) {
            }
        }
        const QString title = Form1 && !Form1->windowTitle().isEmpty() ? Form1->windowTitle()
                                                                       : QStringLiteral("VELOR41TFT");
        QMessageBox box(QMessageBox::Critical, title,
                        QStringLiteral("exception in %1()").arg(QLatin1String(routine)), QMessageBox::Ok,
                        Form1 && Form1->isVisible() ? Form1 : nullptr);
        box.exec();
    } catch (...) {
    }
}
