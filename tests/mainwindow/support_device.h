#pragma once
// For window tests that run the real device worker against the simulated
// instrument in this process: the application, with the simulator loaded
// from the build tree before anything asks for libusb by its soname (so the
// program's own load finds it already there), and a bounded event pump.

#include <gtest/gtest.h>

#include "archive/ArchiveStore.h"
#include "device/DeviceState.h"
#include "device/EventPump.h"
#include "device/SimControl.h"
#include "mainwindow/Formmain.h"
#include "mainwindow/Status.h"
#include "platform/Language.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstring>

#include <dlfcn.h>

#include <functional>
#include <string>

namespace devicewindow {

class SimulatedInstrumentApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "velor-device-window-test";
        static char *argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        app_->setQuitOnLastWindowClosed(false);
        const QString simulator =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../sim/lib/libusb-0.1.so.4"));
        simulatorHandle = dlopen(QFile::encodeName(simulator).constData(), RTLD_NOW | RTLD_GLOBAL);
        if (!simulatorHandle)
            simulatorError = dlerror();
    }

    static inline void *simulatorHandle = nullptr;
    static inline std::string simulatorError;

private:
    QApplication *app_ = nullptr;
};

// Runs the event loop until done() holds; false when it never did.
inline bool PumpUntil(const std::function<bool()> &done, int milliseconds = 20000)
{
    return workertest::pumpUntil(done, milliseconds);
}

// A previous close of a window in this process may have asked the event
// loop to end; one round of the loop clears that.
inline void ClearQuitRequest()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// The start of every such test: the simulator is the library the program
// loads (from the build tree), the event loop may run, the interface
// speaks English.
inline void UseSimulator(SimControl &sim)
{
    ASSERT_TRUE(SimulatedInstrumentApplication::simulatorHandle) << SimulatedInstrumentApplication::simulatorError;
    ASSERT_TRUE(sim.load()) << sim.error().toStdString();
    ASSERT_TRUE(sim.path().contains(QLatin1String("/sim/lib/"))) << sim.path().toStdString();
    ClearQuitRequest();
    platform::LangIndex = 1;
}

// With no window left: the instrument, the program's shared device state
// and its archive as at the program's start (they outlive a window).
inline void ResetProgramState(SimControl &sim)
{
    sim.reset();
    const auto state = device::ProgramDeviceState();
    state->DeviceConnected = 0;
    state->DeviceGeneration = device::kGenerationNone;
    std::memset(static_cast<void *>(&archive::Archive()), 0, sizeof(archive::Archive()));
}

// The status history's lines without their time stamps.
inline QStringList HistoryLines(const TForm1 &form)
{
    QStringList lines = form.frmStatus->Memo1->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.mid(line.indexOf(QLatin1String(": ")) + 2);
    return lines;
}

} // namespace devicewindow
