#pragma once
#include "ui/Screenshots.h"
// Shared by the kit's widget tests: one QApplication for the process, screenshots under
// <build>/screenshots/<widget>/, synthetic mouse drags and pixel reads.

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

// Readable test failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace orvane::kittest {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "orvane_ui_kit_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    viewtest::useProgramLook();
    return *instance;
}

class KitWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }
};

// Saves widget.grab() as <build>/screenshots/<folder>/<name>.png and returns the image.
inline QImage saveShot(QWidget& widget, const QString& folder, const QString& name)
{
    widget.ensurePolished();
    if (!widget.testAttribute(Qt::WA_Resized))
        widget.resize(widget.sizeHint());
    return viewtest::saveScreenshot(widget, folder, name);
}

// A plain black stage to put a control on, so pixels can be compared.
inline QWidget* blackStage(QWidget* child, QSize size)
{
    auto* stage = new QWidget;
    stage->setAutoFillBackground(true);
    QPalette pal = stage->palette();
    pal.setColor(QPalette::Window, Qt::black);
    stage->setPalette(pal);
    stage->resize(size);
    child->setParent(stage);
    child->move(0, 0);
    child->resize(child->sizeHint().boundedTo(size).expandedTo(QSize(1, 1)));
    return stage;
}

inline void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

// Press at from, move in steps to to, release there.
inline void drag(QWidget* w, QPointF from, QPointF to, int steps = 4)
{
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        sendMouse(w, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

inline void doubleClick(QWidget* w, QPointF at)
{
    sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
    sendMouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

inline double brightness(const QImage& image, QPoint at)
{
    const QColor c = image.pixelColor(at);
    return (c.redF() + c.greenF() + c.blueF()) / 3;
}

} // namespace orvane::kittest
