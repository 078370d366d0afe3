/*
 * Supplies the colours, caption labels and dots that give the planner's widgets one dark look. The
 * functions keep no state between calls apart from one cached amber. The widgets they return
 * belong to the parent passed in; without a parent the caller must own them.
 */
#include "Orvane/coverage/ui/views/PlannerLook.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace orvane {

QLabel* secondaryLabel(const QString& text, bool callout, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(callout ? 12 : 10.5);
    label->setFont(font);
    QPalette pal = label->palette();
    // Set without a colour group, this applies to all of them, so the caption keeps its 55 % white
    // when disabled too.
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.55f));
    label->setPalette(pal);
    return label;
}

const QColor& plannerAmberLight()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QColor color = consoleColor(1, 0.72, 0.3);
    return color;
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
        // Without a pen the disc is pure fill; an outline would be centred on the edge of the
        // rectangle and be partly clipped by the widget.
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(rect());
    }

private:
    QColor color_;
};

} // namespace

QPalette plannerPalette()
{
    QPalette pal;
    const QColor text = QColor::fromRgbF(1, 1, 1, 0.92f);
    pal.setColor(QPalette::Window, QColor(30, 33, 38));
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Base, QColor(44, 47, 54));
    pal.setColor(QPalette::AlternateBase, QColor(38, 41, 47));
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Button, QColor(54, 58, 66));
    pal.setColor(QPalette::ButtonText, text);
    pal.setColor(QPalette::PlaceholderText, QColor::fromRgbF(1, 1, 1, 0.4f));
    pal.setColor(QPalette::Highlight, consoleAmber());
    pal.setColor(QPalette::HighlightedText, Qt::black);
    pal.setColor(QPalette::ToolTipBase, QColor(44, 47, 54));
    pal.setColor(QPalette::ToolTipText, text);
    // These must come after the plain calls above: setColor() without a group writes the disabled
    // colours as well and would put them back to full strength. Disabled text thus drops from 92 %
    // to 35 % white.
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgbF(1, 1, 1, 0.35f));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgbF(1, 1, 1, 0.35f));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.35f));
    return pal;
}

QWidget* zoneDot(const QColor& color, int diameter, QWidget* parent)
{
    return new Dot(color, diameter, parent);
}

} // namespace orvane
