#include "reftables/TableWriteWait.h"

#include "device/DeviceState.h"
#include "device/UsbTextTable.h"
#include "device/Usbthread.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace reftables {
namespace {

constexpr int kPollMs = 10;

// The rows written so far by both tables' writes: a change is a sign of life.
quint64 rowsWritten(const device::DeviceState &state)
{
    quint64 sum = 0;
    for (const device::TableKind kind : {device::TableKind::Material, device::TableKind::Object}) {
        const device::TableTransferTrack &track = state.tableTransfer(kind, true);
        sum += track.Begun.load() + track.Rows.load();
    }
    return sum;
}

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
    struct RestoreCursor {
        ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } restore;

    QElapsedTimer sinceSign;
    sinceSign.start();
    quint64 seen = rowsWritten(*state);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const quint64 rows = rowsWritten(*state);
        if (rows != seen) {
            seen = rows;
            sinceSign.restart();
        }
        if (over() || sinceSign.elapsed() > guardMs)
            loop.quit();
    });
    if (thread)
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    poll.start();
    if (!over())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace reftables
