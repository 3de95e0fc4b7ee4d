#pragma once
// The USB traffic log for service work: one time-stamped line per step of
// the USB layer, under a header for each day, appended to a text file in
// Windows-1251 with CR LF line ends. Off unless the settings switch
// "Debug"/"LogUSB" begins with a capital "Y".
//
// LogBegin runs on the window thread at start-up; LogUSBWrite runs on the
// worker thread and, at a change of day, calls LogBegin there, which reads
// the switch through the injected reader. The object is safe to use from
// both threads.

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

namespace device {

class UsbLog
{
public:
    // Gives the text of "Debug"/"LogUSB" (the settings' default is "N").
    using SwitchReader = std::function<QString()>;
    // Gives the local date and time now.
    using Clock = std::function<QDateTime()>;

    explicit UsbLog(QString path, SwitchReader readSwitch = {}, Clock clock = {});

    // Reads the switch; when it is on, appends a day header (creating the
    // file when missing). A missing reader leaves the switch as it was.
    void LogBegin();
    // Appends one line when logging is on: the time as hh:mm:ss.zzz, a
    // blank and the text, CR and LF at its ends removed and inside turned
    // into blanks. Only an existing file is appended to. A new day first
    // writes a new header (LogBegin).
    void LogUSBWrite(const QString &text);

    bool enabled() const { return m_enabled.load(); }
    QString path() const;

    // Replaces the switch reader; an empty one keeps the last value (for
    // the unload at process end, after the settings are gone).
    void setSwitchReader(SwitchReader readSwitch);

private:
    void beginLocked(const QDateTime &now);

    mutable std::mutex m_mutex;
    QString m_path;
    SwitchReader m_readSwitch;
    Clock m_clock;
    std::atomic<bool> m_enabled{false};
    qint64 m_lastDay = 0;
    bool m_haveLastDay = false;
};

// True when a settings switch text counts as on: its first character is a
// capital "Y".
bool switchIsOn(const QString &text);

} // namespace device
