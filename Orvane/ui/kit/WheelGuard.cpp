#include "Orvane/ui/kit/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace orvane {

void WheelGuard::install(QApplication& application)
{
    if (application.findChild<WheelGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application.installEventFilter(new WheelGuard(&application));
}

bool WheelGuard::guards(const QWidget* widget)
{
    if (!widget || qobject_cast<const QScrollBar*>(widget))
        return false; // a scroll bar is there to take the wheel
    return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
        qobject_cast<const QAbstractSlider*>(widget);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::Wheel)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!guards(widget))
        return false;
    if (type == QEvent::Polish) {
        // The toolkit focuses a field with wheel focus before it sees the turn: such fields take
        // focus from a click or the Tab key only.
        constexpr int kByWheel = Qt::WheelFocus & ~Qt::StrongFocus;
        if (widget->focusPolicy() & kByWheel)
            widget->setFocusPolicy(Qt::FocusPolicy(widget->focusPolicy() & ~kByWheel));
        return false;
    }
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == widget || widget->isAncestorOf(focus)))
        return false;
    // Handled here and left unaccepted: the toolkit offers the turn to the field's parents.
    event->ignore();
    return true;
}

} // namespace orvane
