#pragma once
// USBThread: the one thread that talks to the instrument.
//
// It waits on the ten request events of SyncEvents, runs one transaction at
// a time (Transactions), notices the instrument's arrival and removal, and
// tells the windows everything through the signals below. Each signal is
// emitted on the worker thread, so a receiver living on the window thread
// gets it as a queued call (connect with the default connection type); the
// worker never waits for a window, so a closing program can never dead-lock
// on it.
//
// Lifecycle: construct, connect the signals, start(). The worker pauses
// (1000 ms by default), marks itself idle, loads the libusb library
// (retrying every 500 ms, silently) and then serves requests. Stopping is
// cooperative: requestStop() (or "TerminateEvent") is seen by the idle wait
// at once and by a running transaction before its next transfer, each
// transfer being bounded by the libusb time-out; stopAndWait(ms) waits a
// bounded time. The worker holds its own references to the events, the
// shared state and the libusb layer, so when it has not ended in time the
// caller may leave the object alive (never delete it then) and end the
// process: nothing the worker uses is destroyed under it. The destructor
// asks the worker to stop and waits for it.
//
// Requests: requestArchiveRead() (the only way to ask for the archive:
// every such request ends with exactly one archiveReadFinished), or any
// request event set on events() directly, as the editors and the clock
// command do. ResetSyncEvents() is the window side's reset of the pending
// requests (after a project is opened, after an editor gave up waiting).
//
// LinkState is written only by the worker: it reads idle again when the
// running transaction ends. ResetSyncEvents drops the pending requests but
// does not cut a running transaction short or mark the worker idle before
// it is.

#include "device/DeviceState.h"
#include "device/LibUsbWrapper.h"
#include "device/SyncEvents.h"
#include "device/Transactions.h"

#include <QDateTime>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace device {

// The status text for an instrument name: the name between two quotation
// marks, framed by the window's text 120 in the given language (0 Russian:
// the text, then the name and a closing mark; otherwise an opening mark,
// the name, then the text, which begins with the closing mark).
QString InstrumentConnectedText(const QString &name, const QString &uiText120, int lang);

class USBThread : public QThread, private LinkReporter
{
    Q_OBJECT
public:
    struct Timing
    {
        std::chrono::milliseconds startDelay{1000};
        std::chrono::milliseconds loadRetry{500};
        std::chrono::milliseconds drainPause{100};
        std::chrono::milliseconds writePause{10};
    };

    struct Setup
    {
        // Required: the events (created beforehand) and the shared state
        // (the program's: ProgramDeviceState()).
        std::shared_ptr<SyncEvents> events;
        std::shared_ptr<DeviceState> state;
        // The libusb layer's log lines (UsbLog::LogUSBWrite); called on the
        // worker thread. May be empty.
        LibUsbWrapper::LogLine usbLog;
        // Automatic clock setting; called on the worker thread: read an
        // atomic. Empty: off.
        std::function<bool()> autoClockSync;
        // The PC's local time. Empty: QDateTime::currentDateTime.
        std::function<QDateTime()> localTime;
        // The libusb 0.1 soname.
        QString soname = QString::fromLatin1(kLibUsbSoname);
        Timing timing;
    };

    explicit USBThread(Setup setup, QObject *parent = nullptr);
    // Asks the worker to stop and waits until it has.
    ~USBThread() override;

    const std::shared_ptr<SyncEvents> &events() const { return m_events; }
    const std::shared_ptr<DeviceState> &state() const { return m_state; }

    // ---- Requests (any thread) --------------------------------------------

    // Queues the archive read ("DataRdEvent", after "DataReadedEvent" is
    // reset). False, and nothing queued, while a read is already queued or
    // running: that read's archiveReadFinished is still to come.
    bool requestArchiveRead();
    // True from requestArchiveRead until the worker gives the outcome.
    bool archiveReadPending() const;
    // "CheckDeviceConnect": compare the bus with DeviceConnected. Returns
    // the request's number: deviceChecked(n) with n at least this number
    // tells that a check begun after this request has ended (its arrival
    // or removal already given).
    quint64 requestDeviceCheck();
    // The number of the last request whose check has ended.
    quint64 deviceChecksDone() const { return m_checksDone.load(); }
    // The worker's last attempt to load the libusb library failed: until
    // one succeeds (it keeps trying), no request is served.
    bool libraryMissing() const { return m_libraryMissing.load(); }
    // "SyncDateTimeEvent".
    void requestClockSync();
    // Puts the destination into ScreenTarget and sets "ScreenRdEvent". The
    // worker keeps its own reference while it reads; the buffer is filled
    // only when the whole picture arrived ("ScrReadedEvent").
    void requestScreenRead(std::shared_ptr<ScreenImage> target);
    // Drops the nine pending requests (all but "TerminateEvent"); a queued
    // archive read that had not started ends as Dropped (queued signal). A
    // connection check that someone still waits for is asked for again.
    void ResetSyncEvents();

    // ---- Stopping ---------------------------------------------------------

    // Sets the stop flag and "TerminateEvent". Returns at once.
    void requestStop();
    // requestStop, then waits at most the given time; true when the worker
    // has ended (or never started).
    bool stopAndWait(int milliseconds);

signals:
    // Status panel 0 and a history line (SetStatusBarGeneral).
    void generalText(const QString &text);
    // Status panel 1 and a history line (SetStatusBarLink).
    void linkText(const QString &text);
    // A history line only (SetStatusHistory).
    void historyText(const QString &text);
    // Status panel 1 text only.
    void linkPanelText(const QString &text);
    // The libusb layer's texts: panel 0, progress bar hidden, no history
    // line (PrintErrorToStatusBar).
    void usbErrorText(const QString &text);
    // Panel 1 cleared; the progress bar over it, position 0 of maximum, shown.
    void progressStarted(int maximum);
    void progressStepped(int position);
    void progressHidden();
    // The link lamp (the window waits 20 ms when it leaves red).
    void lampChanged(device::Lamp colour);
    // The instrument arrived: show the USB picture.
    void deviceArrived();
    // The instrument left: hide the USB picture, show text 121 in panel 0
    // (status and history), panel 2 := six blanks.
    void deviceRemoved();
    // The version answer named the instrument: InstrumentConnectedText in
    // panel 0 (status and history).
    void instrumentNamed(const QString &name);
    // The end of an archive-read request; with Read the store to assign.
    void archiveReadFinished(const device::ArchiveReadResult &result);
    // A connection check has ended; every request numbered up to `done`
    // is answered (see requestDeviceCheck).
    void deviceChecked(quint64 done);
    // A command met an instrument of the older generation, which does not
    // know it: the window's text that refuses it, in panel 0 (status and
    // history).
    void commandUnsupported(int uiTextEntry);

protected:
    void run() override;

private:
    // LinkReporter, called on the worker thread.
    void ShowGeneralText(const QString &text) override { emit generalText(text); }
    void ShowLinkText(const QString &text) override { emit linkText(text); }
    void ShowHistoryText(const QString &text) override { emit historyText(text); }
    void ShowLinkPanelText(const QString &text) override { emit linkPanelText(text); }
    void ProgressStart(int maximum) override { emit progressStarted(maximum); }
    void ProgressStep(int position) override { emit progressStepped(position); }
    void ProgressHide() override { emit progressHidden(); }
    void SetLamp(Lamp colour) override { emit lampChanged(colour); }
    void DeviceArrived() override { emit deviceArrived(); }
    void DeviceRemoved() override { emit deviceRemoved(); }
    void InstrumentNamed(const QString &name) override { emit instrumentNamed(name); }
    void ArchiveReadFinished(const ArchiveReadResult &result) override { emit archiveReadFinished(result); }
    void CommandUnsupported(int uiTextEntry) override { emit commandUnsupported(uiTextEntry); }

    bool stopRequested() const;
    void pause(std::chrono::milliseconds duration);

    const std::shared_ptr<SyncEvents> m_events;
    const std::shared_ptr<DeviceState> m_state;
    std::shared_ptr<LibUsbWrapper> m_usb;
    // The kernel's id of the worker while it runs (0 before).
    std::atomic<long> m_threadId{0};
    const std::function<bool()> m_autoClockSync;
    const std::function<QDateTime()> m_localTime;
    const Timing m_timing;
    std::atomic<bool> m_stop{false};
    // Connection checks asked for and ended, by number.
    std::atomic<quint64> m_checksRequested{0};
    std::atomic<quint64> m_checksDone{0};
    std::atomic<bool> m_libraryMissing{false};
};

} // namespace device
