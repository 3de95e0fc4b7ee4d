#pragma once
// Shared by the tests that run the worker thread: a QCoreApplication for the
// whole test program, a bounded event pump and a frame builder.

#include <gtest/gtest.h>

#include "device/EventPump.h"

#include <QByteArray>
#include <QCoreApplication>

#include <initializer_list>
#include <memory>

namespace workertest {

class CoreApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "velor-test";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};

inline ::testing::Environment *const coreApplication =
    ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment);

inline QByteArray frame(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace workertest
