#pragma once
// For window tests that run the real device worker against the simulated
// instrument in this process: the application, with the simulator loaded
// from the build tree before anything asks for libusb by its soname (so the
// program's own load finds it already there), and a bounded event pump.

#include <gtest/gtest.h>

#include "device/EventPump.h"

#include <QApplication>
#include <QDir>
#include <QFile>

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

} // namespace devicewindow
