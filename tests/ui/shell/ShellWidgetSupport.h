#pragma once
#include "ui/Screenshots.h"
// Shared by the shell's and the operator window's widget tests: one QApplication with the dark palette for the process,
// and screenshots under <build>/screenshots/shell/.

#include "Orvane/ui/shell/ShellPalette.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvane::shelltest {

inline QApplication& widgetApp()
{
    static int argc = 1;
    static char name[] = "orvane_ui_shell_tests";
    static char* argv[] = {name, nullptr};
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        app = new QApplication(argc, argv);
    applyDarkPalette(*app); // also over an application an earlier test made
    return *app;
}

inline void saveShot(QWidget& widget, const QString& name)
{
    viewtest::saveScreenshot(widget, QStringLiteral("shell"), name);
}

} // namespace orvane::shelltest
