#include "Orvane/ui/sound/views/SoundViewParts.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QLabel>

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

QWidget* verticalDivider()
{
    auto* line = new QWidget;
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.06f));
    line->setPalette(pal);
    return line;
}

Binding<double> steppedBinding(std::function<double()> get, std::function<void(double)> set, ControlRange range,
                               double step)
{
    return {std::move(get),
            [set = std::move(set), range, step](const double& v) { set(steppedValue(v, range, step)); }};
}

} // namespace orvane
