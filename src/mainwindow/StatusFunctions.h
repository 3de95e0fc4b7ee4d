#pragma once
// The status functions of the main window: texts in the status panels, the
// time-stamped history lines and the link lamp. The main window owns one
// StatusReporter and forwards its status functions to it.
//
// SetStatusBarGeneral and SetStatusBarLink process all pending events
// before they return, so other handlers (timers, clicks, queued calls of the
// worker thread) may run inside them, status calls included. The reporter
// never touches a widget that has gone away during such a call, and the
// history keeps the order in which the texts were given.

#include "mainwindow/Status.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>

#include <functional>

namespace platform {
class StatusBar;
}

class StatusReporter : public QObject {
    Q_OBJECT
public:
    using SleepFunction = std::function<void(int milliseconds)>;

    explicit StatusReporter(QObject *parent = nullptr);

    // The status bar and the history window; either may be null (the
    // history window does not exist during start-up and is dropped at
    // shutdown). Both are watched: a destroyed widget counts as null.
    void setStatusBar(platform::StatusBar *bar);
    void setHistoryWindow(TfrmStatus *window);
    TfrmStatus *historyWindow() const { return m_history; }

    // Panel 0 and a history line, then pending events are processed.
    void SetStatusBarGeneral(const QString &text);
    // Panel 1 (the link panel) and a history line, then pending events are
    // processed.
    void SetStatusBarLink(const QString &text);
    // A history line only.
    void SetStatusHistory(const QString &text);
    // Panel 0 and the progress bar hidden; no history line. GUI thread.
    void PrintErrorToStatusBar(const QString &text);
    // The same from any thread: from a thread other than the reporter's the
    // call is queued to the reporter's thread and this returns at once.
    // The reporter must outlive the threads that call this.
    void PrintErrorToStatusBarFromAnyThread(const QString &text);

    // The link lamp's colour; leaving red waits 20 ms first so that a red
    // flash stays visible.
    void LampOn(const QColor &colour);

    // How LampOn waits (QThread::msleep unless replaced).
    void setSleepFunction(SleepFunction sleep);

    // "hh:mm:ss,zzz: text".
    static QString HistoryLine(const QTime &time, const QString &text);

signals:
    // A general text was shown; the events it lets run come right after
    // (a slot that posts work has it run inside this status call).
    void generalTextShown(const QString &text);

private:
    void addHistoryLine(const QString &text);
    static void processPendingEvents();

    QPointer<platform::StatusBar> m_bar;
    QPointer<TfrmStatus> m_history;
    SleepFunction m_sleep;
};
