/*
 * Waits on the window thread for a table write that is under way to end before the program closes.
 * g_waiting is shared by WaitForTableWrite and WaitingForTableWrite. It is set for the whole wait
 * and cleared by a scope guard on every return, so a call made from inside the wait returns at
 * once. The wait is a local event loop that does not process user input. It is quit by a 10 ms
 * poll or by the worker's finished signal.
 */
#include "reftables/TableWriteWait.h"

#include "device/DeviceState.h"
#include "device/UsbTextTable.h"
#include "device/Usbthread.h"
#include "reftables/TableEditor.h"

#include <QEventLoop>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace reftables {
namespace {

constexpr int kPollMs = 10;

bool g_waiting = false;

} // namespace

bool TableWriteRunning(const device::DeviceState &state)
{
    return state.TableWriteRunning.load();
}

bool WaitingForTableWrite()
{
    return g_waiting;
}

void WaitForTableWrite(device::USBThread *worker, const std::function<void(const QString &)> &showStatus, int guardMs)
{
    if (g_waiting || !worker)
        return;
    const std::shared_ptr<device::DeviceState> state = worker->state();
    const QPointer<device::USBThread> thread(worker);
    // The QPointer notices a worker that is deleted during the wait; the shared_ptr keeps the
    // state readable even then.
    const auto over = [&] { return !thread || thread->isFinished() || !TableWriteRunning(*state); };
    if (over())
        return;

    // Marked before anything else runs (the status text may run events).
    g_waiting = true;
    struct Reset {
        ~Reset() { g_waiting = false; }
    } reset;
    if (showStatus)
        showStatus(device::usbText(device::TxtWaitingForWrite));
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Restored by the destructor on every way out, matching the setOverrideCursor above.
    struct RestoreCursor {
        ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } restore;

    // Every transfer that moves data is a sign of life.
    device::LinkSilenceGuard guard(*state, guardMs);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The guard ends the wait once no transfer has moved data for guardMs, even if the write
        // flag is still set.
        if (over() || guard.passed())
            loop.quit();
    });
    if (thread)
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    poll.start();
    // The status text may run events, and the write can end in them; the loop is then not entered
    // at all.
    if (!over())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void TellUnfinishedTableWrite()
{
    TableEditorWindow::TellUnfinishedWrites();
}

} // namespace reftables
