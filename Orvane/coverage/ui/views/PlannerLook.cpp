#include "Orvane/coverage/ui/views/PlannerLook.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace orvane {

QLabel* plannerSectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text.toUpper(), parent);
    label->setFont(kitFont(11, QFont::Black, KitFontDesign::standard, 1.8));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.62f));
    label->setPalette(pal);
    label->setAccessibleName(text);
    return label;
}

QLabel* secondaryLabel(const QString& text, bool callout, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(callout ? 12 : 10.5);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.55f));
    label->setPalette(pal);
    return label;
}

const QColor& plannerAmberLight()
{
    static const QColor color = consoleColor(1, 0.72, 0.3);
    return color;
}

QColor toQColor(const CoverageColor& color)
{
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

QColor futureGrey()
{
    return QColor(142, 142, 147);
}

namespace {

class Dot final : public QWidget {
public:
    Dot(const QColor& color, int diameter, QWidget* parent) : QWidget(parent), color_(color)
    {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(rect());
    }

private:
    QColor color_;
};

} // namespace

QWidget* zoneDot(const QColor& color, int diameter, QWidget* parent)
{
    return new Dot(color, diameter, parent);
}

} // namespace orvane
