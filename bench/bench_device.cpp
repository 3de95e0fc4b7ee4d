// Reads a full archive of 1024 series from the simulated instrument through
// the device worker thread, the way the main window asks for it: request,
// queued outcome on the event loop. The simulator answers at once, so the
// time measured is the program's own (plus the simulator's, which runs in
// the same process): it has to stay far below what the instrument's USB
// link allows, about 150 records per second on a full-speed link.
//
// Counters: records_per_s (wall clock), cpu_us_per_record (the process's CPU
// time, simulator included, so an upper bound of the program's own), and
// usb_us_per_record, the link's budget for comparison.

#include <benchmark/benchmark.h>

#include "device/Usbthread.h"
#include "device/SimControl.h" // tests/device

#include <QCoreApplication>
#include <QThread>

#include <ctime>
#include <memory>

namespace {

constexpr int kRecords = 1024;
constexpr double kUsbRecordsPerSecond = 150.0;

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_device";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv); // for the program's life
}

void BM_ReadFullArchiveThroughTheWorker(benchmark::State &state)
{
    ensureApplication();
    SimControl sim;
    if (!sim.load()) {
        state.SkipWithError("the simulated libusb-0.1.so.4 did not load (bench_device finds it through its run "
                            "path, in bench/sim of its build folder)");
        return;
    }
    sim.reset();
    sim.configure("records=1024");

    device::USBThread::Setup setup;
    setup.events = std::make_shared<device::SyncEvents>();
    setup.state = std::make_shared<device::DeviceState>();
    setup.timing.startDelay = std::chrono::milliseconds(0);
    device::USBThread worker(std::move(setup));
    QObject receiver;
    device::ArchiveReadResult last;
    bool done = false;
    bool named = false;
    QObject::connect(&worker, &device::USBThread::archiveReadFinished, &receiver,
                     [&](const device::ArchiveReadResult &r) {
                         last = r;
                         done = true;
                     });
    QObject::connect(&worker, &device::USBThread::instrumentNamed, &receiver, [&](const QString &) { named = true; });
    worker.start();
    worker.requestDeviceCheck();
    while (!named || !worker.state()->isIdle()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }

    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        done = false;
        worker.requestArchiveRead();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (last.outcome != device::ArchiveReadOutcome::Read || last.recordCount != kRecords) {
            state.SkipWithError("the archive did not arrive whole");
            break;
        }
        last.store.reset();
    }
    const double cpu = processCpuSeconds() - cpuStart;
    const double records = double(state.iterations()) * kRecords;
    state.counters["records_per_s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    state.counters["cpu_us_per_record"] = records > 0 ? cpu * 1e6 / records : 0.0;
    state.counters["usb_us_per_record"] = 1e6 / kUsbRecordsPerSecond;
}

BENCHMARK(BM_ReadFullArchiveThroughTheWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace
