#pragma once
// A QApplication for the whole test program, created before the first test
// and destroyed after the last. Include this header in a test file that needs
// widgets; the registration runs once per program whichever files include it.

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace velortest {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "velor-test";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

inline ::testing::Environment *const qtApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace velortest
