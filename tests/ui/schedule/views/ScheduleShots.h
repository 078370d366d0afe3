#pragma once
#include "ui/Screenshots.h"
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
    viewtest::saveScreenshot(widget, QStringLiteral("schedule"), name);
}

} // namespace orvane::testing
