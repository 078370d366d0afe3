#pragma once
// Translucent surfaces. This desktop has no system glass, so glassSurface always draws the
// frosted imitation: a tint wash (35 %), a thin material and, on top, a SpecularRim: a 1-point
// border inside the shape, bright along the top and fading towards the bottom. GlassGroup shows
// its content unchanged. Main thread.

#include "Orvane/ui/kit/LayeredSurface.h"
#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace orvane {

enum class ColorScheme { light, dark };

// A rounded rectangle that can be shrunk by an inset.
struct InsettableShape {
    QRectF rect;
    double radius = 0;
    InsettableShape inset(double by) const { return {rect.adjusted(by, by, -by, -by), std::max(0.0, radius - by)}; }
};

struct SpecularRim {
    InsettableShape shape;
    ColorScheme scheme = ColorScheme::dark;

    QColor topColor() const;
    QColor bottomColor() const;
    void paint(QPainter& painter) const;
};

// The colour scheme a widget is drawn in: dark when its window colour is dark.
ColorScheme colorSchemeOf(const QWidget& widget);

// Paints the imitation glass behind content (wash and material) and its rim over it.
void paintGlassBackground(QPainter& painter, const InsettableShape& shape, const std::optional<QColor>& tint,
                          ColorScheme scheme);

class GlassSurface : public LayeredSurface {
    Q_OBJECT
public:
    // interactive has no effect without system glass.
    GlassSurface(QWidget* content, double cornerRadius, std::optional<QColor> tint, bool interactive,
                 QWidget* parent = nullptr);
    ColorScheme scheme() const { return colorSchemeOf(*this); }

protected:
    void paintBackground(QPainter& painter, const QRectF& rect) override;
    void paintOverlay(QPainter& painter, const QRectF& rect) override;

private:
    double radius_;
    std::optional<QColor> tint_;
};

GlassSurface* glassSurface(QWidget* content, double cornerRadius, std::optional<QColor> tint, bool interactive);

// Groups glass surfaces where the system can render them as one; here a plain container.
class GlassGroup : public QWidget {
    Q_OBJECT
public:
    GlassGroup(double spacing, QWidget* content, QWidget* parent = nullptr);
    double spacing() const { return spacing_; }

private:
    double spacing_;
};

} // namespace orvane
