#pragma once
// The program's one rule for the mouse wheel over value fields: a spin box (and the date and
// time fields), a slider or a combo box takes the wheel only while it has keyboard focus. A turn
// over one without focus changes nothing and goes on to what holds it, so a scrolling pane keeps
// scrolling under the pointer; a turn never gives such a field focus. One filter on the
// application, installed once where the program sets its look. Main thread.

#include <QObject>

class QApplication;
class QWidget;

namespace orvane {

class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Installs the guard on the application; later calls leave the one installed.
    static void install(QApplication& application);
    // Whether the widget is a value field the guard keeps from an unfocused wheel.
    static bool guards(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace orvane
