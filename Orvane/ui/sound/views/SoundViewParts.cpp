/*
 * Builds small widgets and a stepping binding for other views to assemble. The makers without a
 * parent argument return unparented widgets, which the caller has to place in a layout or own
 * itself.
 */
#include "Orvane/ui/sound/views/SoundViewParts.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/main/DeviceHints.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvane {

QLabel* consoleCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text.toUpper(), parent);
    label->setFont(kitFont(9, QFont::Bold, KitFontDesign::standard, 1.6));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, labelDim());
    label->setPalette(pal);
    return label;
}

QLabel* noteText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(kitFont(11, QFont::Normal));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.55f));
    label->setPalette(pal);
    return label;
}

NotListedHint notListedHint(bool forMonitor, std::function<void(SystemSettings::Pane)> open)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(noteText(DeviceHints::notListedText(forMonitor)), 1, Qt::AlignTop);
    auto* button = new QPushButton(QStringLiteral("Open Sound Settings"));
    QFont small = button->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    button->setFont(small);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The button is also the connection's context object, so the connection ends with it, and the
    // lambda keeps its own copy of the callback. The test is needed because calling an empty
    // std::function throws.
    QObject::connect(button, &QPushButton::clicked, button, [open = std::move(open)] {
        if (open)
            open(SystemSettings::Pane::sound);
    });
    layout->addWidget(button, 0, Qt::AlignTop);
    return {row, button};
}

QWidget* verticalDivider()
{
    auto* line = new QWidget;
    line->setFixedWidth(1);
    // A plain child widget does not paint its palette's background by itself; without this the
    // line would not show.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.06f));
    line->setPalette(pal);
    return line;
}

Binding<double> steppedBinding(std::function<double()> get, std::function<void(double)> set, ControlRange range,
                               double step)
{
    // Only writes go through steppedValue(); reads return what get gives, even when it lies off
    // the step. Range and step are captured by value, so the binding does not depend on the
    // caller's variables.
    return {std::move(get),
            [set = std::move(set), range, step](const double& v) { set(steppedValue(v, range, step)); }};
}

} // namespace orvane
