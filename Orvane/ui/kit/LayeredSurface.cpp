/*
 * Stacks three layers: the widget's own paintEvent draws the background, the content fills a
 * layout without margins, and a child widget on top draws the overlay. Subclasses supply the two
 * paint methods.
 */
#include "Orvane/ui/kit/LayeredSurface.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace orvane {

namespace {
class Overlay : public QWidget {
public:
    Overlay(std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
        : QWidget(parent), paint_(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paint_(p, QRectF(rect()));
    }

private:
    std::function<void(QPainter&, const QRectF&)> paint_;
};
} // namespace

LayeredSurface::LayeredSurface(QWidget* content, QWidget* parent) : QWidget(parent), content_(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the content a child of this widget, which then deletes it. A null content
    // leaves just the two painted layers.
    if (content_)
        layout->addWidget(content_);
    // The lambda calls the virtual method only when painting, after the subclass has been
    // constructed.
    overlay_ = new Overlay([this](QPainter& p, const QRectF& r) { paintOverlay(p, r); }, this);
}

void LayeredSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBackground(p, QRectF(rect()));
}

void LayeredSurface::resizeEvent(QResizeEvent*)
{
    // The overlay is outside the layout, so it has to be sized by hand.
    overlay_->setGeometry(rect());
    overlay_->raise();
}

void LayeredSurface::changeEvent(QEvent* event)
{
    // Looks that follow the palette (light or dark) are redrawn when it changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        update();
        overlay_->update();
    }
    QWidget::changeEvent(event);
}

} // namespace orvane
