#pragma once
// A bounded event pump for tests that wait on queued calls: runs the event
// loop of the application (whatever kind it is) until a condition holds.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace workertest {

// Runs the event loop until done() holds; false when it never did (a
// generous bound that only keeps a broken build from hanging).
inline bool pumpUntil(const std::function<bool()> &done, int milliseconds = 60000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    return true;
}

} // namespace workertest
