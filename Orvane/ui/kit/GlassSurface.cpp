/*
 * Draws a frosted panel in two passes: paintBackground fills the tint and the material,
 * paintOverlay strokes the rim. Both passes use the same rectangle and radius, so fill and rim
 * share one outline, and both ask scheme() afresh, so a changed palette shows at the next paint.
 * GlassGroup stands apart from this and only lays out its content.
 */
#include "Orvane/ui/kit/GlassSurface.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

QColor SpecularRim::topColor() const
{
    return QColor::fromRgbF(1, 1, 1, scheme == ColorScheme::dark ? 0.22f : 0.70f);
}

QColor SpecularRim::bottomColor() const
{
    // The primary (foreground) colour: white on dark, black on light.
    return scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, 0.10f) : QColor::fromRgbF(0, 0, 0, 0.08f);
}

void SpecularRim::paint(QPainter& p) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The 1 wide pen is centred on its path, so the path moves in by 0.5 to keep the stroke inside
    // the shape: a rectangle from 0 to 100 with radius 12 gives a path from 0.5 to 99.5 with
    // radius 11.5.
    const InsettableShape inner = shape.inset(0.5);
    QLinearGradient gradient(shape.rect.topLeft(), shape.rect.bottomLeft());
    gradient.setColorAt(0, topColor());
    gradient.setColorAt(1, bottomColor());
    QPen pen(QBrush(gradient), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.strokePath(roundedRectPath(inner.rect, inner.radius), pen);
    p.restore();
}

ColorScheme colorSchemeOf(const QWidget& widget)
{
    // A lightness of exactly 0.5 counts as light.
    return widget.palette().color(QPalette::Window).lightnessF() < 0.5 ? ColorScheme::dark : ColorScheme::light;
}

void paintGlassBackground(QPainter& p, const InsettableShape& shape, const std::optional<QColor>& tint,
                          ColorScheme scheme)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath path = roundedRectPath(shape.rect, shape.radius);
    // The wash goes down first, so the translucent material above it mutes the tint; without a
    // tint the material alone is painted.
    if (tint)
        p.fillPath(path, withOpacity(*tint, 0.35));
    // The thin material: a light frosting of the window's own tone.
    p.fillPath(path,
               scheme == ColorScheme::dark ? QColor::fromRgbF(0.16f, 0.16f, 0.18f, 0.45f)
                                           : QColor::fromRgbF(0.97f, 0.97f, 0.98f, 0.55f));
    p.restore();
}

GlassSurface::GlassSurface(QWidget* content, double cornerRadius, std::optional<QColor> tint, bool, QWidget* parent)
    : LayeredSurface(content, parent), radius_(cornerRadius), tint_(tint)
{
}

void GlassSurface::paintBackground(QPainter& p, const QRectF& rect)
{
    paintGlassBackground(p, {rect, radius_}, tint_, scheme());
}

void GlassSurface::paintOverlay(QPainter& p, const QRectF& rect)
{
    SpecularRim{{rect, radius_}, scheme()}.paint(p);
}

GlassSurface* glassSurface(QWidget* content, double cornerRadius, std::optional<QColor> tint, bool interactive)
{
    return new GlassSurface(content, cornerRadius, tint, interactive);
}

GlassGroup::GlassGroup(double spacing, QWidget* content, QWidget* parent) : QWidget(parent), spacing_(spacing)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // addWidget makes the group the parent of the content; a null content leaves the layout empty.
    if (content)
        layout->addWidget(content);
}

} // namespace orvane
