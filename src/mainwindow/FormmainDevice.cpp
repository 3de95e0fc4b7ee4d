// The main window's side of the device link: the USB log, the named events,
// the worker thread and the hot-plug monitor at start-up and shutdown; the
// worker's reports on the status bar and the tables; and the device
// commands of the Instrument menu (read the archive, the editors, the
// screenshot window, set the clock).
//
// Every report of the worker arrives here as a queued call on the window
// thread. The archive read does not wait: the command takes the archive
// (ArchiveBusy), asks for the read and returns; the read keeps the archive
// until the worker gives its outcome (every request gets exactly one) and
// that has been handled, and only a read that succeeded replaces the
// archive.
//
// A command that needs the instrument while none is known first runs the
// connection check that a device notice runs (where the system sends no
// notices, an instrument plugged in after the start is found this way) and
// waits for it with the window's events going. Each command holds its own
// BusySlot over such a wait, so that a second trigger of it meanwhile is
// refused (the first one is on its way to the same end). A command that the
// worker finds the instrument it opens cannot take (an older one swapped in
// with no device notice) is refused there, and named here with the
// command's own "not supported" text.

#include "mainwindow/Formmain.h"

#include "reftables/Materials.h"
#include "reftables/Objects.h"
#include "screenshot/Screenshots.h"

#include "archive/ArchiveStore.h"
#include "device/DeviceState.h"
#include "device/SyncEvents.h"
#include "device/UsbLog.h"
#include "device/Usbthread.h"
#include "mainwindow/MemoLock.h"
#include "mainwindow/Messages.h"
#include "platform/IniFile.h"
#include "platform/Language.h"
#include "platform/UdevMonitor.h"
#include "platform/widgets/StatusBar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

// UI texts of the device commands.
constexpr int TextReadingData = 81;          // "Reading data from the device"
constexpr int TextNotConnected = 104;        // "The device is not connected"
constexpr int TextMaterialsUnsupported = 105; // "Editing of material parameters is not supported by the device"
constexpr int TextObjectsUnsupported = 106;  // "Editing the names of objects is not supported by the device"
constexpr int TextScreenshotUnsupported = 107; // "Reading screenshots is not supported by the device"
constexpr int TextClockUnsupported = 108;    // "Time synchronization is not supported by the device"

// Without an instrument the editors and the screenshot window still open,
// for work with files, after the not-connected text has been seen.
constexpr int NotConnectedPauseMs = 1000;

// The longest wait for the worker's connection check (the worker's start-up
// pause and a transfer under way included), and for the worker to become
// idle after an instrument it found has been named.
constexpr int DeviceCheckTimeoutMs = 5000;
// How often a wait looks at its condition.
constexpr int WaitPollMs = 10;

// Status panel 2 after the instrument has left.
const QString BlankPanel2 = QStringLiteral("      ");

device::DeviceState &Shared()
{
    return *device::ProgramDeviceState();
}

// Runs the window thread's events until done() holds, the time-out has
// passed or the worker has ended; the thread sleeps in the event loop in
// between (no busy wait). Whatever runs meanwhile may re-enter the window:
// the caller's state must be whole before it calls this.
bool WaitWithEvents(const std::function<bool()> &done, int timeoutMs, const QThread *worker)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(WaitPollMs);
    const auto look = [&] {
        if (done())
            loop.quit();
    };
    QObject::connect(&poll, &QTimer::timeout, &loop, look);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (worker)
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

// Lets the window's events run for the given time.
void PauseWithEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// True when an instrument is known. When none is, the worker runs the
// connection check of a device notice first (an instrument plugged in
// where no notice came is found so), and this waits for its end with the
// window's events going. An instrument known as the older generation is
// looked for again the same way: a newer one may have taken its place
// with no device notice, and a command is refused only for what is on the
// bus now.
bool FindInstrument(device::USBThread *worker)
{
    if (Shared().isConnected() && Shared().DeviceGeneration.load() != device::kGenerationOld)
        return true;
    // A worker that has no library to ask would never answer.
    if (!worker || !worker->isRunning() || worker->libraryMissing())
        return Shared().isConnected();
    const quint64 check = worker->requestDeviceCheck();
    WaitWithEvents([worker, check] { return worker->deviceChecksDone() >= check; }, DeviceCheckTimeoutMs, worker);
    return Shared().isConnected();
}

QColor LampColour(device::Lamp lamp)
{
    switch (lamp) {
    case device::Lamp::Red:
        return platform::StatusBar::lampRed();
    case device::Lamp::Green:
        return platform::StatusBar::lampGreen();
    case device::Lamp::Black:
        return platform::StatusBar::lampBlack();
    case device::Lamp::Gray:
        break;
    }
    return platform::StatusBar::lampGray();
}

} // namespace

void TForm1::DeviceThreadDeleter::operator()(device::USBThread *thread) const
{
    // Stops the worker and waits for it.
    delete thread;
}

// ---- Start-up -----------------------------------------------------------------------

void TForm1::LogBegin()
{
    // The worker reads the switch at a change of day; the reader is dropped
    // (the last value kept) once the worker has ended, before the settings
    // are released.
    UsbLogFile = std::make_shared<device::UsbLog>(UsbLogPath, [this] {
        return SettingsIni ? SettingsIni->ReadString(QStringLiteral("Debug"), QStringLiteral("LogUSB"),
                                                     QStringLiteral("N"))
                           : QStringLiteral("N");
    });
    UsbLogFile->LogBegin();
}

void TForm1::CreateSyncEvents()
{
    DeviceEvents = std::make_shared<device::SyncEvents>();
    DeviceEvents->CreateSyncEvents();
}

void TForm1::StartDeviceThread()
{
    using device::USBThread;

    USBThread::Setup setup;
    setup.events = DeviceEvents ? DeviceEvents : std::make_shared<device::SyncEvents>();
    setup.state = device::ProgramDeviceState();
    if (const std::shared_ptr<device::UsbLog> log = UsbLogFile)
        setup.usbLog = [log](const QString &line) { log->LogUSBWrite(line); };
    // The worker stops before this window goes, so it may read the switch.
    setup.autoClockSync = [this] { return ClockSynchroAutoOn.load(); };
    DeviceThread.reset(new USBThread(std::move(setup)));
    USBThread *worker = DeviceThread.get();

    connect(worker, &USBThread::generalText, this, [this](const QString &text) { SetStatusBarGeneral(text); });
    connect(worker, &USBThread::linkText, this, [this](const QString &text) { SetStatusBarLink(text); });
    connect(worker, &USBThread::historyText, this, [this](const QString &text) { SetStatusHistory(text); });
    connect(worker, &USBThread::usbErrorText, this, [this](const QString &text) { PrintErrorToStatusBar(text); });
    connect(worker, &USBThread::linkPanelText, this, [this](const QString &text) {
        if (StatusBar1)
            StatusBar1->setPanelText(1, text);
    });
    connect(worker, &USBThread::progressStarted, this, [this](int maximum) {
        if (StatusBar1)
            StatusBar1->startProgress(maximum);
    });
    connect(worker, &USBThread::progressStepped, this, [this](int position) {
        if (StatusBar1)
            StatusBar1->setProgressPosition(position);
    });
    connect(worker, &USBThread::progressHidden, this, [this] {
        if (StatusBar1)
            StatusBar1->hideProgress();
    });
    connect(worker, &USBThread::lampChanged, this, [this](device::Lamp lamp) { LampOn(LampColour(lamp)); });
    connect(worker, &USBThread::deviceArrived, this, [this] {
        if (StatusBar1)
            StatusBar1->setUsbVisible(true);
    });
    connect(worker, &USBThread::deviceRemoved, this, [this] {
        if (StatusBar1)
            StatusBar1->setUsbVisible(false);
        SetStatusBarGeneral(UiText(device::UiInstrumentDisconnected));
        if (StatusBar1)
            StatusBar1->setPanelText(2, BlankPanel2);
    });
    connect(worker, &USBThread::instrumentNamed, this, [this](const QString &name) {
        SetStatusBarGeneral(
            device::InstrumentConnectedText(name, UiText(device::UiInstrumentConnected), platform::LangIndex));
    });
    connect(worker, &USBThread::archiveReadFinished, this,
            [this](const device::ArchiveReadResult &result) { ArchiveReadDone(result); });
    connect(worker, &USBThread::commandUnsupported, this,
            [this](int uiTextEntry) { SetStatusBarGeneral(UiText(uiTextEntry)); });
    worker->start();

    // Every USB device added or removed asks for a connection check; the
    // worker compares the bus with what it knows. Without udev the
    // instrument is still found at start and when it is used.
    if (!DeviceMonitor) {
        DeviceMonitor = new platform::UdevMonitor(this);
        connect(DeviceMonitor, &platform::UdevMonitor::usbDeviceChanged, this, [this] { RequestDeviceCheck(); });
        DeviceMonitor->start();
    }
}

void TForm1::RequestDeviceCheck()
{
    if (DeviceThread)
        DeviceThread->requestDeviceCheck();
    else if (DeviceEvents)
        DeviceEvents->set(device::SyncEvent::CheckDeviceConnect);
}

// ---- Shutdown -----------------------------------------------------------------------

void TForm1::RequestDeviceThreadStop()
{
    if (DeviceThread)
        DeviceThread->requestStop();
    else if (DeviceEvents)
        DeviceEvents->set(device::SyncEvent::TerminateEvent);
}

bool TForm1::WaitForDeviceThread(int milliseconds)
{
    bool ended = true;
    if (DeviceThread) {
        ended = DeviceThread->wait(QDeadlineTimer(milliseconds));
        if (!ended) {
            // Still inside a transfer: the worker keeps its own references
            // to all it uses, so it is left running, never deleted under
            // itself; the process ends at once after the close.
            (void)DeviceThread.release();
        }
    }
    // The settings go next: the log keeps the switch's last value for the
    // library's unload at the end.
    if (UsbLogFile)
        UsbLogFile->setSwitchReader({});
    return ended;
}

void TForm1::CloseSyncEvents()
{
    if (DeviceEvents)
        DeviceEvents->CloseSyncEvents();
}

// ---- Shared state -------------------------------------------------------------------

void TForm1::SetDeviceGeneration(quint32 generation)
{
    Shared().DeviceGeneration = generation;
}

void TForm1::ResetSyncEvents()
{
    if (DeviceThread)
        DeviceThread->ResetSyncEvents();
    else if (DeviceEvents)
        DeviceEvents->resetRequestEvents();
}

// ---- The archive read -------------------------------------------------------------------

void TForm1::AGaugeReadExecute(QObject *)
{
    Guarded("AGaugeReadExecute", [&] {
        // The read holds the archive from here until its outcome has been
        // handled: a second read, an open, a save or a deletion started
        // meanwhile (in the question, the wait for the connection check or
        // a status text) is refused with the text of what it waits for.
        ArchiveBusy busy = TakeArchive(ArchiveCommand::Read);
        if (!busy)
            return;
        // What would be typed into the memo from here on belongs to the
        // archive the read replaces: the memo takes nothing until the read
        // lets the archive go, and says why when the user tries.
        MemoLock_->setLocked(true);
        if (Project.DataChanged())
            SaveRequest(busy); // the read goes on whatever the answer
        QPointer<TForm1> self(this);
        const bool found = FindInstrument(DeviceThread.get());
        if (!self)
            return;
        if (!found || !DeviceThread) {
            // The read ends here: what is typed inside its last text runs.
            if (!found)
                AnnounceEnd(busy, ArchiveCommand::Read, UiText(TextNotConnected));
            return;
        }
        // Asked for only after the status text: its outcome always finds
        // the read whole and announced.
        SetStatusBarGeneral(UiText(TextReadingData));
        if (!self)
            return;
        if (DeviceThread && DeviceThread->requestArchiveRead())
            readBusy_ = std::move(busy);
    });
}

void TForm1::ArchiveReadDone(const device::ArchiveReadResult &result)
{
    // The read keeps the archive until its outcome is in place, so that
    // nothing started while a message box of the way is open (a second
    // read, an open, a save) meets a half-changed window.
    const ArchiveBusy held = std::move(readBusy_);
    // "No Data", a failed open, a link error, an unplug or a dropped request:
    // the archive, its comments, the tables and the project stay as they were.
    if (!held || result.outcome != device::ArchiveReadOutcome::Read || !result.store)
        return;
    Guarded("ArchiveReadDone", [&] {
        // A comment still waiting for its timer lands under the series it
        // was typed for, before that series goes.
        FlushPendingComment(held);
        ShowNewArchive(held, result.store, QString(), QString(), true);
    });
}

void TForm1::MemoEditRefused()
{
    Guarded("MemoCommentChange", [&] {
        // Said once while it stands, not once per key.
        const std::optional<ArchiveCommand> holder = Project.Holder();
        if (holder && !(StatusBar1 && StatusBar1->panelText(0) == UiText(BusyTextEntry(*holder))))
            ShowRefusal(*holder); // "Wait for the end of reading data from the device"
    });
}

// ---- The clock --------------------------------------------------------------------------

void TForm1::AClockSynchroExecute(QObject *)
{
    Guarded("AClockSynchroExecute", [&] {
        // Held for the wait on the connection check: a second clock
        // command meanwhile is refused.
        const BusyScope held = clockBusy_.TryTake();
        if (!held)
            return;
        QPointer<TForm1> self(this);
        const bool found = FindInstrument(DeviceThread.get());
        if (!self)
            return;
        const device::DeviceState &state = Shared();
        if (!found)
            SetStatusBarGeneral(UiText(TextNotConnected));
        else if (state.DeviceGeneration.load() == device::kGenerationOld)
            SetStatusBarGeneral(UiText(TextClockUnsupported));
        else if (DeviceThread)
            DeviceThread->requestClockSync(); // reported in the status history only
    });
}

// ---- The editors and the screenshot window ----------------------------------------------

reftables::EditorContext TForm1::EditorContext()
{
    reftables::EditorContext c;
    c.device = DeviceThread.get(); // may be null
    c.settings = [this] { return SettingsIni.get(); }; // null once released
    c.docDir = DocDir;
    c.text = [](int entry) { return UiText(entry); };
    c.applicationTitle = [this] { return windowTitle(); };
    return c;
}

screenshot::Context TForm1::ScreenshotContext()
{
    screenshot::Context c;
    c.Link = screenshot::LinkOf(DeviceThread.get());
    c.Settings = [this] { return SettingsIni.get(); };
    c.DocDir = DocDir;
    c.SetStatusBarGeneral = [this](const QString &t) { SetStatusBarGeneral(t); };
    c.Text = [](int e) { return UiText(e); };
    c.ApplicationTitle = [this] { return windowTitle(); };
    return c;
}

// The editors and the screenshot window: without an instrument they still
// open (the editors for work with files) after "The device is not
// connected" and a pause of a second, during which the window stays alive;
// an instrument of the older generation refuses them with the command's own
// text. The caller holds its command's slot (and may be gone afterwards: a
// false result then).
bool TForm1::MayOpenDeviceWindow(int unsupportedText)
{
    QPointer<TForm1> self(this);
    const bool known = Shared().isConnected();
    const bool found = FindInstrument(DeviceThread.get());
    if (!self)
        return false;
    const device::DeviceState &state = Shared();
    if (!found) {
        SetStatusBarGeneral(UiText(TextNotConnected));
        if (!self)
            return false;
        PauseWithEvents(NotConnectedPauseMs);
        return bool(self);
    }
    if (state.DeviceGeneration.load() == device::kGenerationOld) {
        SetStatusBarGeneral(UiText(unsupportedText));
        return false;
    }
    if (!known) {
        // Found just now: its version is being read. The window's own
        // first request goes out once the worker is idle again.
        const device::USBThread *worker = DeviceThread.get();
        WaitWithEvents([] { return Shared().isIdle(); }, DeviceCheckTimeoutMs, worker);
        // What the worker told before it became idle (the instrument's
        // name) is shown before the window's own text.
        if (self)
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    return bool(self);
}

void TForm1::AMaterialEditExecute(QObject *)
{
    Guarded("AMaterialEditExecute", [&] {
        // An open material editor gets the focus instead of a second one;
        // one on its way (waiting for the instrument) refuses a second.
        if (reftables::FocusMaterialsEditor())
            return;
        const BusyScope held = materialsBusy_.TryTake();
        if (!held || !MayOpenDeviceWindow(TextMaterialsUnsupported))
            return;
        // The editor reads the instrument's table itself when one is
        // connected.
        reftables::ShowMaterialsEditor(this, EditorContext());
        SetStatusBarGeneral(UiText(82)); // "The window for working with material names is open"
    });
}

void TForm1::AObjectEditExecute(QObject *)
{
    Guarded("AObjectEditExecute", [&] {
        // An open object-name editor gets the focus instead of a second one;
        // one on its way refuses a second.
        if (reftables::FocusObjectsEditor())
            return;
        const BusyScope held = objectsBusy_.TryTake();
        if (!held || !MayOpenDeviceWindow(TextObjectsUnsupported))
            return;
        reftables::ShowObjectsEditor(this, EditorContext());
        SetStatusBarGeneral(UiText(83)); // "The window for working with object names is open"
    });
}

void TForm1::AScreenshotExecute(QObject *)
{
    Guarded("AScreenshotExecute", [&] {
        // An open screenshot window gets the focus and reads a new picture.
        if (screenshot::ScreenshotWindowOpen()) {
            screenshot::ShowScreenshotWindow(this, ScreenshotContext());
            return;
        }
        // A busy worker refuses the window silently; one on its way refuses
        // a second.
        if (!Shared().isIdle())
            return;
        const BusyScope held = screenshotBusy_.TryTake();
        if (!held || !MayOpenDeviceWindow(TextScreenshotUnsupported))
            return;
        SetStatusBarGeneral(UiText(84)); // "Opening the window of screenshots of the device screen"
        screenshot::ShowScreenshotWindow(this, ScreenshotContext());
    });
}
