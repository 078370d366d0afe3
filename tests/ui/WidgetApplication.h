#pragma once
// The one QApplication of a widget test program, on the offscreen platform and the program's own
// look, made before any fixture makes a core application. Registered once a program however many of its files include
// this.

#include "ui/Screenshots.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cerrno>

namespace orvane::viewtest {

class WidgetApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char* argv[] = {program_invocation_name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        useProgramLook();
    }
};

inline const auto* const kWidgetApplication = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

} // namespace orvane::viewtest
