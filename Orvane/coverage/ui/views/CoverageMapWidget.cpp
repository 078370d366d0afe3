/*
 * Draws the venue map and turns mouse and keyboard input into view changes or handler calls.
 * Painting has two layers: tiles and coverage overlay go into a cached base image, redrawn when
 * its key changes, and the scene is painted over it each time. A press is offered to the pointer
 * first; if it takes hold of an item, moves and release belong to that item, and otherwise the
 * press becomes a pan or a click. New content passes through setOverlay and setScene, and a new
 * frame in the overlay fits the view afresh.
 */
#include "Orvane/coverage/ui/views/CoverageMapWidget.h"

#include "Orvane/coverage/engine/CoverageSession.h"
#include "Orvane/coverage/ui/views/CoverageMapAccessible.h"
#include "Orvane/coverage/ui/views/LocalMapTiles.h"
#include "Orvane/coverage/ui/views/MapTileSource.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// How far an arrow key pans the map when the page does not take it.
constexpr double kArrowPanPoints = 60;
// Tiles are inserted at QCache's default cost of 1, so the maximum cost is a number of tiles; the
// least recently used go first.
constexpr int kMostCachedTiles = 256;

quint64 tileKey(int z, int x, int y)
{
    // x and y get 24 bits each. The zoom is held to 22 or less, so both stay below 2^22 and the
    // fields cannot overlap.
    return (quint64(z) << 48) | (quint64(x) << 24) | quint64(y);
}

Qt::CursorShape cursorShape(CanvasCursor cursor)
{
    switch (cursor) {
    case CanvasCursor::arrow:
        return Qt::ArrowCursor;
    case CanvasCursor::crosshair:
        return Qt::CrossCursor;
    case CanvasCursor::pointingHand:
        return Qt::PointingHandCursor;
    case CanvasCursor::openHand:
        return Qt::OpenHandCursor;
    case CanvasCursor::closedHand:
        return Qt::ClosedHandCursor;
    }
    return Qt::ArrowCursor;
}

QToolButton* zoomButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    // Clicking a zoom button must not take the keyboard focus, or the map would stop receiving its
    // keys.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(28, 28);
    button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,180); color: white; border: 1px solid "
                                         "rgba(255,255,255,60); border-radius: 6px; font-size: 16px; }"));
    return button;
}

} // namespace

CoverageMapWidget::CoverageMapWidget(const Clock& clock, QWidget* parent) : QWidget(parent), pointer_(clock)
{
    // Without tracking, Qt reports moves only while a button is down, and hover and cursor would
    // not follow the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintLayers covers the whole widget with an opaque image, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Before the name: naming the widget makes and keeps its accessibility interface.
    installCoverageMapAccessibility();
    setAccessibleName(QStringLiteral("Venue map"));
    pointer_.setMap(&viewport_);
    tileCache_.setMaxCost(kMostCachedTiles);
    zoomIn_ = zoomButton(QStringLiteral("+"), QStringLiteral("Zoom In"), this);
    zoomOut_ = zoomButton(QStringLiteral("−"), QStringLiteral("Zoom Out"), this);
    connect(zoomIn_, &QToolButton::clicked, this, [this] {
        viewport_.zoomIn();
        update();
    });
    connect(zoomOut_, &QToolButton::clicked, this, [this] {
        viewport_.zoomOut();
        update();
    });
}

CoverageMapWidget::~CoverageMapWidget() = default;

void CoverageMapWidget::setTileSource(std::shared_ptr<MapTileSource> source)
{
    tiles_ = std::move(source);
    // Tile keys hold zoom, column and row but not the source, so old tiles would pass for the new
    // source's.
    tileCache_.clear();
    update();
}

void CoverageMapWidget::setTool(MapTool tool)
{
    if (tool == pointer_.tool())
        return;
    pointer_.setTool(tool);
    // The mouse may be resting, with no move event to come, so the cursor for the new tool is set
    // now.
    updateCursor(mapFromGlobal(QCursor::pos()));
    update();
}

void CoverageMapWidget::refresh(ModelContext& context, const Site& site, const CoverageSession& session,
                                const SceneInputs& inputs)
{
    // The overlay goes first because a new frame refits the viewport, and the scene should meet
    // the view already fitted.
    refreshOverlay(site, session);
    refreshScene(context, site, session, inputs);
}

void CoverageMapWidget::refreshOverlay(const Site& site, const CoverageSession& session)
{
    // Starts from what is shown and replaces only the parts that differ. Unchanged outlines keep
    // their pointer and an unchanged heat image its cache key; paintLayers compares both, so fresh
    // copies of equal content would force it to redraw the base image.
    CoverageOverlayContent content = overlay_;
    if (!content.frame || !(*content.frame == session.frame()))
        content.frame = session.frame();
    if (!content.outlines || *content.outlines != session.outlines())
        content.outlines = std::make_shared<const std::vector<Outline>>(session.outlines());
    if (!session.heatmap()) {
        content.image = {};
        heatmapShown_ = {};
    } else if (!(*session.heatmap() == heatmapShown_) || content.image.isNull()) {
        heatmapShown_ = *session.heatmap();
        content.image = heatmapToImage(heatmapShown_);
    }
    setOverlay(std::move(content));
    // Only a LocalMapTiles source takes the site's buildings and streets; for another source, or
    // none, the cast gives null.
    if (auto* local = dynamic_cast<LocalMapTiles*>(tiles_.get()))
        local->setMapData(site.buildings, site.streets);
}

void CoverageMapWidget::refreshScene(ModelContext& context, const Site& site, const CoverageSession& session,
                                     const SceneInputs& inputs)
{
    setScene(makeScene(context, site, session.pendingShadows(), inputs, &sceneCache_));
}

void CoverageMapWidget::refreshPendingShadows(const CoverageSession& session)
{
    CanvasScene scene = pointer_.scene();
    // The marks go onto a copy of the scene, which replaces the current one only on true, sparing
    // a repaint and an accessibility event otherwise.
    if (markPendingShadows(scene, session.pendingShadows()))
        setScene(std::move(scene));
}

void CoverageMapWidget::setOverlay(CoverageOverlayContent content)
{
    // Compared before overlay_ is overwritten. Only a different frame refits the view, so a new
    // heat image leaves the user's pan and zoom alone.
    const bool newFrame = content.frame && (!overlay_.frame || !(*overlay_.frame == *content.frame));
    overlay_ = std::move(content);
    if (newFrame) {
        fitted_ = false;
        fitFrame();
    }
    update();
}

void CoverageMapWidget::setScene(CanvasScene scene)
{
    pointer_.setScene(std::move(scene));
    update();
    // Assistive technology asks for the poles and aim handles afresh.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void CoverageMapWidget::fitFrame()
{
    // While the widget has no size, fitted_ stays false, so the next resize tries again. Once it
    // is true, resizing no longer moves the user's view.
    if (fitted_ || !overlay_.frame || width() <= 0 || height() <= 0)
        return;
    // A widget resized while hidden has had no resize event yet.
    viewport_.setSize(size());
    viewport_.fit(overlay_.frame->bounds());
    fitted_ = true;
}

QImage CoverageMapWidget::renderLayers()
{
    // A widget never shown has had no resize event yet.
    if (viewport_.size() != QSizeF(size())) {
        viewport_.setSize(size());
        fitFrame();
    }
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    paintLayers(painter, rect());
    return image;
}

void CoverageMapWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintLayers(painter, rect());
}

void CoverageMapWidget::paintLayers(QPainter& painter, const QRect& area)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // Names what the base image depends on, with tile source and outlines compared by address and
    // the heat image by cache key. Anything new that the background or overlay draws from must be
    // added, or a stale image would stay on screen.
    BaseLayerKey key{viewport_.center(),
                     viewport_.zoom(),
                     area.size(),
                     ratio,
                     tiles_.get(),
                     tiles_ ? tiles_->revision() : 0,
                     overlay_.image.cacheKey(),
                     overlay_.outlines.get(),
                     overlay_.frame};
    if (base_.isNull() || !(key == baseKey_)) {
        // Opaque, so that each paint copies it rather than blending it.
        base_ = QImage((QSizeF(area.size()) * ratio).toSize(), QImage::Format_RGB32);
        // The image is sized in device pixels, 1600 × 1200 for an 800 × 600 area at ratio 2;
        // setting the ratio lets the painting below stay in widget units.
        base_.setDevicePixelRatio(ratio);
        QPainter layer(&base_);
        paintBackground(layer, QRect(QPoint(), area.size()));
        paintCoverageOverlay(layer, viewport_, overlay_, &scaledHeat_);
        baseKey_ = std::move(key);
    }
    painter.drawImage(area.topLeft(), base_);
    // The scene is not part of the key, so dragging an item repaints it over the cached base
    // without drawing tiles again.
    canvasPainter_.paint(painter, pointer_.displayedScene(), pointer_.tool(), pointer_.geometry());
}

void CoverageMapWidget::paintBackground(QPainter& painter, const QRect& area)
{
    painter.fillRect(area, LocalMapTiles::groundColor());
    if (!tiles_)
        return;
    // A new revision makes the cached tiles outdated, although their keys stay the same.
    if (tiles_->revision() != tileRevision_) {
        tileCache_.clear();
        tileRevision_ = tiles_->revision();
    }
    // Tiles exist for whole zoom levels, so the nearest one is used and scaled through tilePoints:
    // zoom 15.4 draws level 15.
    const int z = std::clamp(int(std::lround(viewport_.zoom())), 0, 22);
    const double tiles = std::exp2(z);
    const double world = viewport_.worldPoints();
    const double tilePoints = world / tiles;
    const QPointF centre = MapViewport::worldFraction(viewport_.center());
    // Positions here are fractions of the whole world, so half the area is divided by the world's
    // size in points.
    const QPointF topLeft = centre - QPointF(area.width(), area.height()) / 2 / world;
    const long long x0 = std::llround(std::floor(topLeft.x() * tiles));
    // Rows are cut to the range 0 to tiles - 1, since the map ends in the north and south. Columns
    // are left uncut because they wrap around.
    const long long y0 = std::max(0LL, std::llround(std::floor(topLeft.y() * tiles)));
    const long long x1 = std::llround(std::floor((topLeft.x() + area.width() / world) * tiles));
    const long long y1 =
        std::min(std::llround(tiles) - 1, std::llround(std::floor((topLeft.y() + area.height() / world) * tiles)));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const long long count = std::llround(tiles);
    for (long long ty = y0; ty <= y1; ++ty)
        for (long long tx = x0; tx <= x1; ++tx) {
            // The remainder of a negative number is negative or zero in C++, so count is added
            // before the second one: with 4 columns, -1 gives 3 and 5 gives 1.
            const int wrapped = int(((tx % count) + count) % count);
            const quint64 key = tileKey(z, wrapped, int(ty));
            QImage* image = tileCache_.object(key);
            if (!image) {
                QImage fresh = tiles_->tile(z, wrapped, int(ty));
                // A missing tile leaves the ground colour showing. It is not cached, so the next
                // redraw of the base image asks for it again.
                if (fresh.isNull())
                    continue;
                image = new QImage(std::move(fresh));
                // The cache takes ownership. The pointer stays good for the drawing below, because
                // a cost of 1 fits the limit and the next insert comes later.
                tileCache_.insert(key, image);
            }
            // The place comes from tx and not from the wrapped column, so a tile left of column 0
            // is drawn there and not at the far end.
            const QRectF target((double(tx) / tiles - topLeft.x()) * world, (double(ty) / tiles - topLeft.y()) * world,
                                tilePoints, tilePoints);
            // A hair of overlap hides the seams between scaled tiles.
            painter.drawImage(target.adjusted(0, 0, 0.5, 0.5), *image);
        }
    painter.restore();
}

void CoverageMapWidget::resizeEvent(QResizeEvent*)
{
    viewport_.setSize(size());
    fitFrame();
    const int right = width() - 10 - zoomIn_->width();
    zoomIn_->move(right, 10);
    // The second button sits 4 points below the first: 10 + 28 + 4 = 42 from the top.
    zoomOut_->move(right, 10 + zoomIn_->height() + 4);
}

void CoverageMapWidget::press(QPointF at, int clickCount)
{
    setFocus(Qt::MouseFocusReason);
    if (pointer_.press(at)) {
        setCursor(Qt::ClosedHandCursor);
        update();
        return;
    }
    // Nothing is reported yet, since this press may still turn into a pan; the release decides and
    // uses the stored click count.
    mapPress_ = MapPress{at, at, clickCount, false};
}

void CoverageMapWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        press(event->position(), 1);
}

void CoverageMapWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a full press and release before this event, so a double click on open map reports a
    // click with count 1 and then one with count 2.
    if (event->button() == Qt::LeftButton)
        press(event->position(), 2);
}

void CoverageMapWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // While an item is held, the move belongs to it alone: no panning, no hover report and no
    // change of cursor.
    if (pointer_.holding()) {
        if (const auto moved = pointer_.drag(at))
            deliverCanvasEvent(*moved, handlers_);
        update();
        return;
    }
    if (mapPress_) {
        // Movement below the threshold still counts as a click. Once panning has begun it lasts
        // until the release, and its first step covers the whole way from the press, because last
        // still holds the starting point.
        if (!mapPress_->panning && pointDistance(at, mapPress_->at) >= kDragThresholdPoints)
            mapPress_->panning = true;
        if (mapPress_->panning) {
            viewport_.pan(at - mapPress_->last);
            mapPress_->last = at;
            update();
        }
    }
    if (handlers_.onHover)
        handlers_.onHover(viewport_.coordinateAt(at), at);
    updateCursor(at);
}

void CoverageMapWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    if (pointer_.holding()) {
        // The hold ends before the event is delivered, so whatever the page does in answer meets a
        // pointer that is free again.
        const auto released = pointer_.release();
        update();
        updateCursor(at);
        if (released)
            deliverCanvasEvent(*released, handlers_);
        return;
    }
    if (mapPress_) {
        // Copied and cleared first, so a handler that leads back into this widget finds no press
        // pending.
        const MapPress pressed = *mapPress_;
        mapPress_.reset();
        if (!pressed.panning)
            deliverMapClick(pointer_.tool(), viewport_.coordinateAt(at), pressed.clickCount, handlers_);
    }
}

void CoverageMapWidget::leaveEvent(QEvent*)
{
    // Empty values tell the page that the mouse is no longer over the map.
    if (handlers_.onHover)
        handlers_.onHover(std::nullopt, std::nullopt);
}

void CoverageMapWidget::wheelEvent(QWheelEvent* event)
{
    viewport_.wheel(event->position(), event->angleDelta().y());
    update();
    event->accept();
}

void CoverageMapWidget::keyPressEvent(QKeyEvent* event)
{
    // The page has first claim on a key. One it turns down, or that mapKeyFor does not know, falls
    // through to the arrow keys below.
    if (const auto key = mapKeyFor(event->key(), event->modifiers(), event->text());
        key && handlers_.onKey && handlers_.onKey(*key)) {
        event->accept();
        return;
    }
    QPointF pan;
    switch (event->key()) {
    case Qt::Key_Left:
        // The pan moves the map's content, as a mouse drag does: Left shifts it 60 points to the
        // right and so uncovers what lies to the left.
        pan = {kArrowPanPoints, 0};
        break;
    case Qt::Key_Right:
        pan = {-kArrowPanPoints, 0};
        break;
    case Qt::Key_Up:
        pan = {0, kArrowPanPoints};
        break;
    case Qt::Key_Down:
        pan = {0, -kArrowPanPoints};
        break;
    default:
        // The base class ignores keys it does not use, which lets them travel on to the parent
        // widget.
        QWidget::keyPressEvent(event);
        return;
    }
    viewport_.pan(pan);
    update();
    event->accept();
}

void CoverageMapWidget::updateCursor(QPointF at)
{
    setCursor(cursorShape(pointer_.cursorAt(at)));
}

} // namespace orvane
