#pragma once
// How every widget test program draws and saves what the operator would see: the program's own
// look (the Fusion style and dark palette of applyDarkPalette), put on the test program's one
// application once, and a PNG of a widget as <build>/screenshots/<folder>/<name>.png. The
// helpers that make a test program's application call useProgramLook() at once, so that the
// widgets are laid out in the style they are drawn in; saveScreenshot() calls it too, for a
// program that made its application some other way.

#include "Orvane/ui/kit/DarkPalette.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvane::viewtest {

inline void useProgramLook()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || app->property("orvaneProgramLook").toBool())
        return;
    app->setProperty("orvaneProgramLook", true);
    applyDarkPalette(*app);
    // Widgets made before it are laid out again in the new style before anything is drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

inline QImage saveScreenshot(QWidget& widget, const QString& folder, const QString& name)
{
    useProgramLook();
    const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR) + u'/' + folder;
    QDir().mkpath(dir);
    QImage image = widget.grab().toImage();
    EXPECT_TRUE(image.save(dir + u'/' + name + QStringLiteral(".png"))) << (dir + u'/' + name).toStdString();
    return image;
}

} // namespace orvane::viewtest
