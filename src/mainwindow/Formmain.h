#pragma once
// The main window TForm1.
//
// Where its parts live:
//   Formmain.cpp          creation (FormCreate), the command line, the close
//                         query and the shutdown sequence, the exception
//                         frame of the handlers
//   FormmainMenus.cpp     actions, main menu, pop-up menus, tool bar and the
//                         bindings of menu items, tool buttons and radio
//                         buttons to their actions
//   FormmainSettings.cpp  documents folder, LoadSettings, and the window
//                         keys written at shutdown
//   FormmainLanguage.cpp  the language switch, MenuFill, the report's
//                         language resource
//   FormmainOptions.cpp   strength unit, chart unit, rejection band,
//                         automatic clock setting, help
//   FormmainLayout.cpp    the client area and its controls, FormResize, the
//                         splitter, the status bar and its functions, the
//                         status-history window and its docking
//   FormmainTables.cpp    the three grids, their fills, events and copies
//   FormmainCharts.cpp    the histogram and the impact-signal chart, their
//                         mouse handling and copies
//   FormmainProject.cpp   opening and saving project files, the file
//                         dialogs, the window title
//   FormmainComments.cpp  the temporary folder, the comment memo and its
//                         timer, the comment file
//   FormmainSeries.cpp    averaging and deleting series
//   FormmainKeys.cpp      the keyboard shortcuts (FormKeyDown)
//   FormmainDevice.cpp    the device link: USB log, named events, worker
//                         thread, hot-plug monitor, the device commands
//   FormmainReport.cpp    the report and the about box
//   FormmainSkins.cpp     the skin menu
//
// Adding to the window: a new area gets its own FormmainXxx.cpp. An action
// is a QAction member named as the action (AOpen, objectName "AOpen"),
// created in CreateActions, shown in a menu through AddMenuItem under the
// menu item's name (itmOpen), with its handler AOpenExecute(QObject *sender)
// connected to the action's triggered signal (the action is the sender).
// Every handler that the user's input or a timer starts runs its body inside
// Guarded("AOpenExecute", ...), so that nothing thrown crosses the event
// loop and the user sees "exception in AOpenExecute()".
//
// Check states: the option actions belong to no group, and each handler
// sets the check states itself. A checkable QAction toggles itself before
// its handler runs; the handlers set every state explicitly afterwards, so
// choosing an option that is already checked leaves it checked.
//
// The controls of the client area are placed by FormResize, not by a Qt
// layout. The grids are platform::StringGridView over their models and
// filled by tables::SeriesTables (Tables); the charts are
// platform::ChartWidget filled by the impactcharts functions.
//
// Project state: Project (ProjectState: the project file, the unsaved
// mark, the comment file, pending comments, the busy scope of the archive
// and the one road for a new archive), TempDir, CurrentOrdinal and
// FillGuard. A comment edit still waiting for its timer is written
// (FlushPendingComment) before the archive or the selected series changes,
// so it always lands under the series it was typed for.

#include "mainwindow/MainLayout.h"
#include "mainwindow/ProjectState.h"
#include "mainwindow/StatusFunctions.h"
#include "platform/widgets/ScreenRoom.h"
#include "platform/widgets/SkinManager.h"
#include "reftables/EditorContext.h"
#include "screenshot/Screenshots.h"

#include <QColor>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>

#include <atomic>
#include <memory>

namespace archive {
struct ArchiveStore;
enum class ProjectWriteStatus;
} // namespace archive
namespace device {
class SyncEvents;
class USBThread;
class UsbLog;
struct ArchiveReadResult;
} // namespace device
namespace platform {
class UdevMonitor;
class ChartWidget;
class IniFile;
class StatusBar;
class StringGridView;
class TempFolder;
} // namespace platform
namespace tables {
class SeriesTables;
}
namespace shortcuts {
class KeyDownFilter;
enum class Action;
} // namespace shortcuts
namespace impactcharts {
struct ChartOptions;
}
class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QRadioButton;
class QTimer;
class QToolButton;
class MemoLock;
class TfrmStatus;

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
    // The texts of the current language on the menus, actions and panel
    // hints; then the title, the history window's caption, the selected
    // series and a repaint.
    void MenuFill();
    // The report's language resource last loaded (its file and bytes).
    QString ReportLanguageFile;
    QByteArray ReportLanguageResource;

    // ---- Options and help (FormmainOptions.cpp) ----------------------------

    void AMPaExecute(QObject *sender);
    void AkgmExecute(QObject *sender);
    void AUnitGrRExecute(QObject *sender);
    void AUnitGrUExecute(QObject *sender);
    void AUnitGrADCExecute(QObject *sender);
    void ARejection10Execute(QObject *sender);
    void ARejection20Execute(QObject *sender);
    void AClockSynchroAutoExecute(QObject *sender);
    void AChmHelpExecute(QObject *sender);
    // The entry of the text table that titles the signal chart's left axis
    // for the checked chart and strength units.
    int SignalAxisTitleEntry() const;
    // The left-axis title last given to the signal chart.
    QString SignalAxisTitle;

    // ---- Project state (FormmainProject.cpp, FormmainComments.cpp) ----------

    // The project file, the unsaved mark, the comment file and its pending
    // comments, and the busy scope that every command on the archive holds.
    ProjectState Project;
    QString TempDir;            // the instance's temporary folder, if made
    quint32 CurrentOrdinal = 0; // the series whose comment the memo shows
    bool FillGuard = false;     // set while the program itself fills the memo

    // The archive for a command; when another command holds it, the status
    // bar says which one the user waits for, and the scope is empty.
    ArchiveBusy TakeArchive(ArchiveCommand command);

    // Asks "Data changed. Save to file?"; true when the caller may go on
    // (No, or Yes and the project was saved). The save runs under the
    // caller's scope; a caller that holds none (the close query while
    // another command runs) takes one for the save, or is refused.
    bool SaveRequest(ArchiveBusy &held);
    // The caption (and the caption of the message boxes): the product, the
    // project's short name and " *" while there are unsaved changes.
    // Returns the short name (empty without a project).
    QString NewApplicationTitle();
    // A sender opens the file dialog (after asking to save unsaved
    // changes); no sender opens JoinCommandLine(CommandLine).
    void AOpenExecute(QObject *sender);
    // True when the project was saved.
    bool ASaveExecute(QObject *sender);
    bool ASaveAsExecute(QObject *sender);
    // A comment edit still waiting for its timer, for the series it was
    // typed for, and every comment still pending: written now. With the
    // caller's scope, or as a comment write of its own (which, while another
    // command holds the archive, keeps the edit pending for later).
    void FlushPendingComment();
    void FlushPendingComment(const ArchiveBusy &held);
    // The memo's change handler and the timer's handler (also run with no
    // sender to write a pending edit at once).
    void MemoCommentChange();
    void TimerWriteCommentTimer(QObject *sender);
    // Reading from the instrument and opening a project both end here, under
    // their scope: a comment edit still waiting is written, then the store is
    // put in place without a copy, with its project (empty for an archive
    // from the instrument), its comment file and the unsaved mark; then the
    // title, table 1 filled once and its first series chosen once (table 2,
    // the coefficients, the charts and the comment of series 0).
    void ShowNewArchive(const ArchiveBusy &held, std::shared_ptr<archive::ArchiveStore> store,
                        const QString &projectPath, const QString &commentPath, bool changed);
    // The comment of the series at an ordinal: a pending one, else the
    // comment file's ("" without either).
    QString GetComment(quint32 ordinal);
    // Makes TempDir when it is empty or its folder has gone; leaves it empty
    // when the user gives up.
    void CreateTempDir();
    // The file dialogs are Qt's own (never the desktop's), made by the
    // actions and gone when they return: "OpenDialog" and "SaveDialog".
    // Their filters come from texts of the form "text|pattern|text|pattern";
    // the pattern "*.*" (every file) becomes "*".
    static QStringList DialogNameFilters(const QString &vclFilter);

    // ---- Actions (FormmainMenus.cpp) ---------------------------------------

    // File
    QAction *AOpen = nullptr;
    QAction *ASave = nullptr;
    QAction *ASaveAs = nullptr;
    QAction *APrint = nullptr;
    QAction *AExit = nullptr;
    // Edit and the pop-up menus of the tables and the chart
    QAction *ACopyTable1 = nullptr;
    QAction *ACopyBlockTable1 = nullptr;
    QAction *ACopyTable2 = nullptr;
    QAction *ACopyTable3 = nullptr;
    QAction *ACopyGraph = nullptr;
    QAction *ACopyGraphData = nullptr;
    QAction *ADeleteResults = nullptr;
    QAction *AStringGrid1Averaging = nullptr;
    QAction *AStringGrid2Averaging = nullptr;
    // Instrument
    QAction *AGaugeRead = nullptr;
    QAction *AMaterialEdit = nullptr;
    QAction *AObjectEdit = nullptr;
    QAction *AScreenshot = nullptr;
    QAction *AClockSynchro = nullptr;
    // Parameters
    QAction *ARejection10 = nullptr;
    QAction *ARejection20 = nullptr;
    QAction *AMPa = nullptr;
    QAction *Akgm = nullptr;
    QAction *AUnitGrR = nullptr;
    QAction *AUnitGrU = nullptr;
    QAction *AUnitGrADC = nullptr;
    QAction *ALangRus = nullptr;
    QAction *ALangEng = nullptr;
    // The automatic clock setting: on while its image is 15 (a green tick),
    // off while it is 16 (a red cross).
    QAction *AClockSynchroAuto = nullptr;
    // Help
    QAction *AChmHelp = nullptr;
    QAction *AAbout = nullptr;

    // The automatic clock setting as the worker thread reads it; follows the
    // image of AClockSynchroAuto.
    std::atomic<bool> ClockSynchroAutoOn{true};

    // ---- Menus -------------------------------------------------------------

    QMenuBar *MainMenu1 = nullptr;
    QMenu *itmFile = nullptr;
    QMenu *itmEdit = nullptr;
    QMenu *itmCmd = nullptr;
    QMenu *itmParam = nullptr;
    QMenu *itmRejection = nullptr;
    QMenu *itmUnitR = nullptr;
    QMenu *itmUnitGr = nullptr;
    QMenu *itmLanguage = nullptr;
    QMenu *itmSkin = nullptr;
    QMenu *itmHelp = nullptr;
    QAction *itmSaveAs = nullptr; // shows its own caption, not ASaveAs's
    QAction *itmExit = nullptr;
    QAction *itmRus = nullptr;
    QAction *itmEng = nullptr;
    // The skin menu: ten skins and the plain look form one radio group.
    QAction *itmSkinAcryl = nullptr;
    QAction *itmSkinAluminium = nullptr;
    QAction *itmSkinBlueShadows = nullptr;
    QAction *itmSkinLucky = nullptr;
    QAction *itmSkinNotesPlastic = nullptr;
    QAction *itmSkinOpus = nullptr;
    QAction *itmSkinSnowLeopard = nullptr;
    QAction *itmSkinTopaz = nullptr;
    QAction *itmSkinViennaExt = nullptr;
    QAction *itmSkinWEB2 = nullptr;
    QAction *itmNoSkin = nullptr;
    QAction *itmExtraBorder = nullptr; // image 15 on, 16 off
    QActionGroup *SkinItems = nullptr;

    QMenu *PopupMenuStringGrid1 = nullptr;
    QMenu *PopupMenuStringGrid2 = nullptr;
    QMenu *PopupMenuStringGridCoef = nullptr;
    // Opened by the chart itself (a right click without a drag), never by
    // the window's context-menu event.
    QMenu *PopupMenuChart = nullptr;
    QMenu *itmPopUpUnitGr = nullptr;

    // A menu item for an action: a QAction in the menu, named itemName, that
    // shows the action's caption (unless ownCaption), hint, icon, check and
    // enabled states as they change, and runs the action when chosen.
    QAction *AddMenuItem(QMenu *menu, QAction *action, const char *itemName, bool ownCaption = false);

    // The skin manager: the ten built-in skins, the plain look, the
    // extended border.
    platform::SkinManager sSkinManager1;

    // ---- Client area and status bar (FormmainLayout.cpp) -------------------

    // The client area: everything below the menu bar. Its children are
    // placed by FormResize, not by a Qt layout.
    QWidget *Client = nullptr;
    QFrame *PanelButtonMenu = nullptr; // the tool bar
    QToolButton *sSpeedButtonOpen = nullptr;
    QToolButton *sSpeedButtonSave = nullptr;
    QToolButton *sSpeedButtonGaugeRead = nullptr;
    QToolButton *sSpeedButtonScreenshot = nullptr;
    QToolButton *sSpeedButtonPrintReport = nullptr;
    QToolButton *sSpeedButtonHelp = nullptr;
    QFrame *PanelRejection = nullptr;
    QRadioButton *RadioButtonReject10 = nullptr;
    QRadioButton *RadioButtonReject20 = nullptr;
    QFrame *PanelUnitR = nullptr;
    QRadioButton *RadioButtonMPa = nullptr;
    QRadioButton *RadioButtonKgf = nullptr;

    platform::StringGridView *StringGrid1 = nullptr; // table 1: one row per series
    QWidget *Splitter1 = nullptr;
    platform::StringGridView *StringGrid2 = nullptr; // table 2: one column per impact
    QLabel *PanelImpactDT = nullptr;                 // the time of the series or impact shown
    platform::ChartWidget *HistogramChart = nullptr;
    platform::StringGridView *StringGridCoef = nullptr; // the material coefficients
    QPlainTextEdit *MemoComment = nullptr;           // the comment of the selected series
    platform::ChartWidget *Chart1 = nullptr;         // the impact signals
    // Writes the comment 5 s after the last change of the memo.
    QTimer *TimerWriteComment = nullptr;
    // The three grids with the archive (FormmainTables.cpp).
    std::unique_ptr<tables::SeriesTables> Tables;
    // The keyboard shortcuts of the window and its controls (FormmainKeys.cpp).
    shortcuts::KeyDownFilter *KeyDown = nullptr;

    platform::StatusBar *StatusBar1 = nullptr;
    // The status-history window, from CreateStatusHistoryWindow until the
    // shutdown lets it go.
    TfrmStatus *frmStatus = nullptr;

    // What the layout keeps between resizes, and what it last computed.
    mainlayout::LayoutState Layout;
    mainlayout::LayoutResult LastLayout;

    // The layout of the client area; Sender is not used.
    void FormResize(QObject *sender = nullptr);
    // The client area's size (the window laid out first while hidden).
    QSize ClientSize();
    // Table 1 dragged by the splitter to the given width.
    void Splitter1Moved(int proposedWidth);

    // Status texts: panel 0 (general) or 1 (link) and a history line, then
    // pending events are processed; a history line only; panel 0 without a
    // history line, progress bar hidden (from any thread); the link lamp.
    void SetStatusBarGeneral(const QString &text);
    void SetStatusBarLink(const QString &text);
    void SetStatusHistory(const QString &text);
    void PrintErrorToStatusBar(const QString &text);
    void LampOn(const QColor &colour);
    StatusReporter Status;

    // Shows or hides the status-history window.
    void sbStatusClick(QObject *sender);
    // The last mouse press on the status bar (shared with the chart).
    int MouseDownX = 0;
    int MouseDownY = 0;
    void StatusBar1MouseDown(Qt::MouseButton button, int x, int y);

    // ---- Exception frame ---------------------------------------------------

    // Runs body; anything it throws ends it and is shown in a message box as
    // "exception in <routine>()" (a file that could not be written or read
    // adds itself and the reason on lines of their own, in the user's
    // language). True when body ran to its end.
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
    // lang: the language of the reason (0 Russian, 1 English), or -1 for
    // the interface language of the moment.
    static void ShowRoutineException(const char *routine, int lang = -1) noexcept;
    // "exception in <routine>()" and, on a line of its own, why (in the
    // user's language; nothing when reason is empty).
    static void ShowRoutineFailure(const char *routine, const QString &reason) noexcept;

    // ---- Tables and charts (FormmainTables.cpp, FormmainCharts.cpp) --------
    // The hooks are virtual so that tests can watch the callers.

    // Table 1's current row and top visible row (rows 0 and 1 are headers).
    virtual int Table1Row();
    virtual int Table1TopRow();
    virtual void SetTable1Row(int row);
    virtual void SetTable1TopRow(int row);
    // Cell (3, 1) of table 1: the unit under the strength header.
    virtual void SetTable1UnitCell(const QString &text);
    // Table 1 again; table 2, the coefficients and both charts of a series.
    virtual void DataTable1Fill();
    virtual void DataTable2Fill(int ordinal);
    // Header texts of the three tables and the signal chart's axis title.
    virtual void TableHeadersFill();
    // A change of strength unit or rejection band: a pending comment edit
    // is written first, then both tables are filled in the new units with
    // table 1's top row and current row kept, and that row's comment is
    // shown again.
    virtual void RefillTables();
    // Table 1 emptied (every column but 0), then the layout.
    void DataClear();
    // The click of table 1 on its current row: table 2, the charts and the
    // comment of that series (a move of the row from code runs it too).
    void StringGrid1Click();
    // A click on a column of table 2: that impact alone in the chart.
    void StringGrid2Click(QObject *sender);
    // The keyboard shortcuts: what a key asked for, run with the control
    // that got the key as sender.
    void FormKeyDown(QObject *sender, shortcuts::Action action);

    // ---- Device link (FormmainDevice.cpp) ----
    // The USB log (LogBegin), the named events (CreateSyncEvents), the worker
    // thread and the hot-plug monitor (StartDeviceThread), made by FormCreate
    // and stopped by the close query. Everything the worker tells the window
    // arrives as a queued call; the worker never waits for the window. The
    // state shared with the worker (DeviceConnected, DeviceGeneration,
    // LinkState, the tables) is device::ProgramDeviceState().
    std::shared_ptr<device::UsbLog> UsbLogFile;
    std::shared_ptr<device::SyncEvents> DeviceEvents;
    struct DeviceThreadDeleter {
        void operator()(device::USBThread *thread) const;
    };
    // Null before StartDeviceThread, and after a close query whose wait the
    // worker did not end in time (it is then left running: the process ends
    // at once).
    std::unique_ptr<device::USBThread, DeviceThreadDeleter> DeviceThread;
    platform::UdevMonitor *DeviceMonitor = nullptr;
    // Opening a project file: DeviceGeneration := 2 before it is read (the
    // next device search replaces it), and ResetSyncEvents once it has been
    // read, which drops every pending device request but the stop.
    void SetDeviceGeneration(quint32 generation);
    void ResetSyncEvents();
    // The end of an archive-read request: only a read that succeeded
    // replaces the archive (pending comment written first), refills the
    // tables, marks the data changed and clears ProjectPath and
    // CommentPath; then the read lets the archive go.
    void ArchiveReadDone(const device::ArchiveReadResult &result);
    // True from the read command until its answer has been handled.
    bool ArchiveReadUnderWay() const { return bool(readBusy_); }
    // What the editors and the screenshot window are handed when they open.
    reftables::EditorContext EditorContext();
    // Whether an editor or the screenshot window may open now (shows the
    // refusal or the not-connected text itself).
    bool MayOpenDeviceWindow(int unsupportedText);
    screenshot::Context ScreenshotContext();
    // ---- end of device link ----

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreatePopupMenus();
    void CreateClientControls();
    void CreateToolBar();
    void ApplyMenuTexts();
    void WriteWindowSettings();
    void EndProcess();
    // The settings object; throws when it is not open.
    platform::IniFile &Ini();
    // Binds a radio button to an action: it shows the action's caption,
    // hint and check state, and runs the action when it becomes checked.
    void BindRadioButton(QRadioButton *button, QAction *action);
    void CheckChartUnit(QAction *checked);
    void SetClockSynchroAuto(bool on);
    void ScheduleFormResize();
    void CatchDrag(QMoveEvent *event);
    // The place and size taken from the settings, once the window manager
    // has framed the window: a frame that reaches past the screen's area
    // for windows is cut to it and moved onto it.
    void KeepFrameOnScreen();
    int Table1NonClientWidth() const;
    quint8 CurrentWindowState() const;
    void ApplyLayout(const mainlayout::LayoutResult &r);

    // Steps of start-up and shutdown.
    void LogBegin();
    void ClearSignalChart();
    void StringGridExit(QWidget *grid);
    void CreateSyncEvents();
    void StartDeviceThread();
    void RequestDeviceCheck();
    void RequestDeviceThreadStop();
    bool WaitForDeviceThread(int milliseconds);
    void ForceDeleteFolder(const QString &folder, unsigned days);
    // The rest of the window's controls, after the menus exist.
    void SetUpTables();
    void SetUpCharts();
    void SetUpComments();
    void SetUpKeys();
    void CloseSyncEvents();
    void LoadReportLanguage(const QString &resourceFile);
    void SetStatusPanel0(const QString &text);
    void SetSignalAxisTitle(const QString &title);
    // Charts (FormmainCharts.cpp).
    impactcharts::ChartOptions CurrentChartOptions() const;
    void ShowSeriesCharts();
    void ClearSeriesCharts();
    void Chart1Click();
    void Chart1DblClick();
    void Chart1MouseDown(Qt::MouseButton button, QPoint pos);
    void Chart1MouseUp(Qt::MouseButton button, QPoint pos);
    // Comments (FormmainComments.cpp): the memo shown or emptied as the
    // program's own change (FillGuard), a pending write dropped.
    void ShowComment(const QString &text);
    void ClearComment();
    void SeriesSelected(quint32 ordinal);
    std::unique_ptr<platform::TempFolder> TempFolder_;
    // Project files (FormmainProject.cpp).
    QString AskOpenFileName(const QString &fileName, const QString &folder, const QString &vclFilter);
    QString AskSaveFileName(const QString &fileName, const QString &folder);
    bool ConfirmReplace(const QString &path);
    void StoreLastReadPath(const QString &file);
    QString LastReadFolder();
    void OpenProject(ArchiveBusy &held, QString name, bool fromDialog);
    // Save and Save As under a scope the caller holds; a save that is a
    // command of its own lets it go before it says "File saved".
    bool SaveProject(ArchiveBusy &held);
    bool SaveProjectAs(ArchiveBusy &held);
    // The refusal while `holder` runs, in panel 0 and the history; it is
    // taken from panel 0 once that command has ended (RefusalLetGo).
    void ShowRefusal(ArchiveCommand holder);
    void RefusalLetGo();
    QString standingRefusal_;
    // The text that tells a command has ended: when `held` is that
    // command's own scope, it goes first, so that nothing started inside
    // the text is refused by a command that is over.
    void AnnounceEnd(ArchiveBusy &held, ArchiveCommand command, const QString &text);
    // The message of a save that did not reach the file.
    void ShowSaveFailure(archive::ProjectWriteStatus status, const QString &target, int error);
    // The close query's question and save, under the archive when it is free.
    bool CloseQuerySave();
    // Comments (FormmainComments.cpp): the memo's edit kept for its series,
    // the pending comments written under a scope, a write tried again once
    // the command that held the archive has let it go.
    void KeepMemoComment();
    void WritePendingComments(const ArchiveBusy &held);
    void CommentsLetGo(ArchiveCommand released);
    void FitMemoComment();
    bool commentRetryQueued_ = false;
    bool commentWriteDeferred_ = false;
    // A message box with the application title as caption and the text as
    // plain text; the answer.
    int MessageBox(int icon, const QString &text, int buttons, int defaultButton, bool owned);
    // Series (FormmainSeries.cpp): the ordinals of the rows of table 1 that
    // are highlighted (the current row when nothing is); false when there
    // is no series row.
    bool Table1Block(quint32 &first, quint32 &last);
    int Table2ColumnCount();
    void LayoutTables(const mainlayout::LayoutResult &r);
    void PopupMenuStringGrid1Popup();
    void APrintExecute(QObject *sender);
    void ACopyTable1Execute(QObject *sender);
    void ACopyBlockTable1Execute(QObject *sender);
    void ACopyTable2Execute(QObject *sender);
    void ACopyTable3Execute(QObject *sender);
    void ACopyGraphExecute(QObject *sender);
    void ACopyGraphDataExecute(QObject *sender);
    void ADeleteResultsExecute(QObject *sender);
    void AStringGrid1AveragingExecute(QObject *sender);
    void AStringGrid2AveragingExecute(QObject *sender);
    void AGaugeReadExecute(QObject *sender);
    void AMaterialEditExecute(QObject *sender);
    void AObjectEditExecute(QObject *sender);
    void AScreenshotExecute(QObject *sender);
    void AClockSynchroExecute(QObject *sender);
    void AAboutExecute(QObject *sender);
    void SetSkin(const QString &name);
    void itmSkinAcrylClick(QObject *sender);
    void itmSkinAluminiumClick(QObject *sender);
    void itmSkinBlueShadowsClick(QObject *sender);
    void itmSkinLuckyClick(QObject *sender);
    void itmSkinNotesPlasticClick(QObject *sender);
    void itmSkinOpusClick(QObject *sender);
    void itmSkinSnowLeopardClick(QObject *sender);
    void itmSkinTopazClick(QObject *sender);
    void itmSkinViennaExtClick(QObject *sender);
    void itmSkinWEB2Click(QObject *sender);
    void itmNoSkinClick(QObject *sender);
    void itmExtraBorderClick(QObject *sender);
    int StatusHistoryHeight();
    int Table1Width();

    // The read's hold on the archive, from the command until its answer.
    ArchiveBusy readBusy_;
    // The comment memo takes no edit while a read holds the archive: the
    // archive it would belong to is about to go (FormmainDevice.cpp).
    MemoLock *MemoLock_ = nullptr;
    void MemoEditRefused();
    // The device commands that wait with events running (for the
    // instrument), each held for its whole run: a second trigger of the
    // same command meanwhile is refused.
    BusySlot clockBusy_;
    BusySlot materialsBusy_;
    BusySlot objectsBusy_;
    BusySlot screenshotBusy_;

    bool shutdownStarted_ = false;
    bool deviceThreadEnded_ = true;
    bool resizePending_ = false;
    platform::FramePlacement framePlacement_;
    // When the layout last took a new window state, and the client size it
    // last laid out.
    static constexpr int StateSettleMs = 1000;
    static constexpr int StateSizeWaitMs = 10000;
    static constexpr quint8 StateUnknown = 0xFF;
    QElapsedTimer stateTaken_;
    QSize layoutClientSize_;
    // The client size when the layout took a new window state; the first
    // resize to another size belongs to that state however late it comes.
    QSize stateTakenSize_;
    bool stateSizePending_ = false;
};

// The one main window, set by main for the program's life.
extern TForm1 *Form1;

// The caption of the program's message boxes: the application title (the
// main window's caption, "VELOR-3.9/4.1" and the project), or the product
// name in the interface language while there is no main window.
QString ApplicationTitle();
