/*
 * Holds a bound value and its range, and lets a subclass draw them. Every writeValue call stores
 * through the binding first, then schedules a repaint, notifies assistive technology and emits
 * valueWritten, so listeners find the new value in place. An accessibility adapter, made on demand
 * by a factory, reads the same value and range and writes through that same path.
 */
#include "Orvane/ui/kit/ValueControl.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>

#include <mutex>

namespace orvane {

namespace {

class ValueControlAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ValueControlAccessible(ValueControl* control) : QAccessibleWidget(control, QAccessible::Slider) { }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The explicit cast adjusts the pointer to the second base class; returning plain this as
        // void* would give callers the wrong address.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return control()->value(); }
    void setCurrentValue(const QVariant& value) override
    {
        // Assistive technology bypasses mouse handling, so the disabled state has to be checked
        // here too.
        if (control()->isEnabled())
            control()->writeValue(value.toDouble());
    }
    QVariant maximumValue() const override { return control()->range().hi; }
    QVariant minimumValue() const override { return control()->range().lo; }
    QVariant minimumStepSize() const override { return control()->accessibleStep(); }

private:
    ValueControl* control() const { return static_cast<ValueControl*>(widget()); }
};

QAccessibleInterface* valueControlFactory(const QString&, QObject* object)
{
    if (auto* control = qobject_cast<ValueControl*>(object))
        return new ValueControlAccessible(control);
    return nullptr;
}

} // namespace

ValueControl::ValueControl(Binding<double> value, ValueRange range, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), range_(range)
{
    // Factories are global to the process, so only the first control installs one.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(valueControlFactory); });
    setFocusPolicy(Qt::NoFocus);
}

void ValueControl::writeValue(double v)
{
    value_.set(v);
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, v);
        QAccessible::updateAccessibility(&event);
    }
    emit valueWritten(v);
}

void ValueControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Set before paintControl, so the subclass's drawing is dimmed without its own check.
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    paintControl(p);
}

} // namespace orvane
