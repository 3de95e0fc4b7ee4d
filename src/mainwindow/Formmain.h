#pragma once
// The main window TForm1.
//
// Where its parts live:
//   Formmain.cpp          creation (FormCreate), menus and actions, the
//                         command line, the close query and the shutdown
//                         sequence, the exception frame of the handlers
//   FormmainSettings.cpp  documents folder, LoadSettings, and the window
//                         keys written at shutdown
//   FormmainLanguage.cpp  the language switch and MenuFill
//   FormmainHooks.cpp     start-up and shutdown steps whose work comes with
//                         later parts of the program (USB log, named events,
//                         worker thread, layout, project files); each is a
//                         small function that does nothing yet, called in
//                         its place in the sequence. Whoever brings the
//                         work replaces the function in its own file.
//
// Adding to the window: a new area gets its own FormmainXxx.cpp. Menus are
// made in CreateMenus (Formmain.cpp); an action is a QAction member named as
// the action (AOpen), shown in a menu through AddMenuItem under the menu
// item's name (itmOpen), with its handler AOpenExecute(QObject *sender)
// connected to the action's triggered signal. Every handler that the user's
// input or a timer starts runs its body inside Guarded("AOpenExecute", ...),
// so that nothing thrown crosses the event loop and the user sees
// "exception in AOpenExecute()".

#include <QMainWindow>
#include <QStringList>

#include <atomic>
#include <memory>

namespace platform {
class IniFile;
}
class QAction;
class QMenu;
class QMenuBar;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *owner = nullptr);
    ~TForm1() override;

    // ---- Start-up and shutdown (Formmain.cpp) ----------------------------

    // All set-up of the window; main runs it right after the constructor.
    void FormCreate();
    // The status-history window, made after the main window.
    void CreateStatusHistoryWindow();
    // Opens the project file named by CommandLine, if any.
    void CommandString();
    // The program's arguments (never Qt options), set by main.
    QStringList CommandLine;
    // The arguments joined by single blanks: the name of the file to open.
    static QString JoinCommandLine(const QStringList &arguments);

    // The close query: asks to save unsaved changes and stops the worker
    // thread. CanClose becomes false only when the user wanted to save and
    // the save did not happen.
    void FormCloseQuery(QObject *sender, bool &CanClose);
    // The close: the shutdown sequence, then the process ends with code 0.
    void FormClose(QObject *sender);
    // File > Exit: closes the window exactly as its close button does.
    void AExitExecute(QObject *sender);

    // ---- Program-wide values ----------------------------------------------

    QString ExeDir;     // folder of the program file, ending in "/"
    QString DataDir;    // folder of help and language resources, ending in "/"
    QString HelpPath;   // help file of the current language
    QString DocDir;     // documents folder, ending in "/"
    QString UsbLogPath; // DocDir + "LogUSB.log"
    // The settings file, from LoadSettings until the shutdown releases it.
    // Other windows get it from the main window when they are made.
    std::unique_ptr<platform::IniFile> SettingsIni;

    // ---- Settings (FormmainSettings.cpp) -----------------------------------

    void CheckAndCreateMyDoc();
    void LoadSettings();
    float Table1WidthRatio = 0.0f; // share of the client width for table 1
    quint8 LastWindowState = 0;    // window state seen by the last layout

    // ---- Language (FormmainLanguage.cpp) -----------------------------------

    // Sender null: switch silently (start-up, language dialog); an action as
    // sender: also announce the change and store it.
    void ALangRusExecute(QObject *sender);
    void ALangEngExecute(QObject *sender);
    void MenuFill();

    // ---- Project state -----------------------------------------------------

    bool DataChanged = false; // unsaved changes
    QString TempDir;          // the instance's temporary folder, if made
    // Asks "Data changed. Save to file?"; true when the caller may go on
    // (No, or Yes and the project was saved).
    bool SaveRequest();

    // ---- Menus and actions -------------------------------------------------

    QMenuBar *MainMenu1 = nullptr;
    QMenu *itmFile = nullptr;
    QAction *AExit = nullptr;
    QAction *itmExit = nullptr;

    // Option actions whose state the settings give at start-up; their menus
    // and handlers come with the view and option actions.
    QAction *ARejection10 = nullptr;
    QAction *ARejection20 = nullptr;
    QAction *AMPa = nullptr;
    QAction *Akgm = nullptr;
    QAction *AUnitGrR = nullptr;
    QAction *AUnitGrU = nullptr;
    QAction *AUnitGrADC = nullptr;
    QAction *AClockSynchroAuto = nullptr;
    QAction *ALangRus = nullptr;
    QAction *ALangEng = nullptr;
    // Automatic clock setting; the worker thread reads it.
    std::atomic<bool> ClockSynchroAutoOn{true};

    // The skin state (the skins themselves come later).
    struct SkinState {
        QString SkinName = QStringLiteral("Opus (internal)");
        bool Active = false;
        bool ExtendedBorders = true;
    } sSkinManager1;

    // A menu item for an action: a QAction in the menu, named itemName, that
    // shows the action's caption, hint, icon, check and enabled states as
    // they change, and runs the action when chosen.
    QAction *AddMenuItem(QMenu *menu, QAction *action, const char *itemName);

    // ---- Exception frame ---------------------------------------------------

    // Runs body; anything it throws ends it and is shown in a message box as
    // "exception in <routine>()". True when body ran to its end.
    template <class Body>
    static bool Guarded(const char *routine, Body &&body) noexcept
    {
        try {
            body();
            return true;
        } catch (...) {
            ShowRoutineException(routine);
            return false;
        }
    }
    static void ShowRoutineException(const char *routine) noexcept;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateActions();
    void CreateMenus();
    void ApplyWindowSettings();
    void WriteWindowSettings();
    void EndProcess();
    // The settings object; throws when it is not open.
    platform::IniFile &Ini();

    // Steps of start-up and shutdown that later work fills (FormmainHooks.cpp).
    void LogBegin();
    void ClearSignalChart();
    void FormResize();
    void ClearTable2Selection();
    void CreateSyncEvents();
    void StartDeviceThread();
    void RequestDeviceCheck();
    void RequestDeviceThreadStop();
    bool WaitForDeviceThread(int milliseconds);
    void ForceDeleteFolder(const QString &folder, unsigned days);
    void CloseSyncEvents();
    void TableHeadersFill();
    void LoadReportLanguage(const QString &resourceFile);
    void SetStatusBarGeneral(const QString &text);
    void SetStatusPanel0(const QString &text);
    void NewApplicationTitle();
    void AOpenExecute(QObject *sender);
    bool ASaveExecute(QObject *sender);
    int StatusHistoryHeight();
    int Table1Width();

    bool shutdownStarted_ = false;
    bool deviceThreadEnded_ = true;
    int statusHistoryHeight_ = 150;
};

// The one main window, set by main for the program's life.
extern TForm1 *Form1;
