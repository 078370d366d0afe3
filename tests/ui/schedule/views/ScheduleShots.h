#pragma once
// A PNG of a schedule widget under <build>/screenshots/schedule/, shown at the page's size first.

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvane::testing {

inline void shot(QWidget& widget, const QString& name, QSize size = {1000, 560})
{
    widget.resize(size);
    widget.show();
    QApplication::processEvents();
    const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR) + QStringLiteral("/schedule");
    QDir().mkpath(dir);
    EXPECT_TRUE(widget.grab().toImage().save(dir + u'/' + name + QStringLiteral(".png")));
}

} // namespace orvane::testing
