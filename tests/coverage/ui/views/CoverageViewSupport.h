#pragma once
// What the planner's widget tests share: one QApplication for the whole run, PNGs of the
// states under <build>/screenshots/<view>/, and the event loop until a session's background
// work is done.

#include "Orvane/coverage/engine/CoverageSettling.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvane::test {

// The widgets need a QApplication before any fixture makes a core one.
class WidgetApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "orvane_coverage_ui_view_tests";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }
};

inline void shot(QWidget& widget, const QString& view, const QString& name)
{
    widget.show();
    QApplication::processEvents();
    const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR) + u'/' + view;
    QDir().mkpath(dir);
    EXPECT_TRUE(widget.grab().toImage().save(dir + u'/' + name + QStringLiteral(".png")));
}

// The session's shadows and estimates all back; a session that never settles fails the test
// after a minute rather than hanging it.
inline void settle(CoverageSession& session)
{
    ASSERT_TRUE(waitUntilSettled(session, std::chrono::minutes(1)))
        << "the session's shadows and estimates never came back";
}

} // namespace orvane::test
