#pragma once
// The venue map: a background of map tiles, the coverage overlay over the site's frame, and the
// drawing canvas on top, all over one Web Mercator viewport with north up. A press goes to the
// canvas when it hits something there (a pole, a handle, the head-end, a run's corner) and to
// the map otherwise: a drag pans, a click places or deselects, the wheel and the zoom buttons
// zoom. The planner's keys go to the page first. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/ui/CanvasPointer.h"
#include "Orvane/coverage/ui/CanvasSceneBuilder.h"
#include "Orvane/coverage/ui/CoverageMapHandlers.h"
#include "Orvane/coverage/ui/MapViewport.h"
#include "Orvane/coverage/ui/views/CoveragePainting.h"

#include <QCache>
#include <QWidget>

#include <memory>

class QToolButton;

namespace orvane {

class CoverageSession;
class MapTileSource;

class CoverageMapWidget final : public QWidget {
    Q_OBJECT
public:
    explicit CoverageMapWidget(const Clock& clock, QWidget* parent = nullptr);
    ~CoverageMapWidget() override;

    void setHandlers(CoverageMapHandlers handlers) { handlers_ = std::move(handlers); }
    void setTileSource(std::shared_ptr<MapTileSource> source);
    MapTileSource* tileSource() const { return tiles_.get(); }
    void setTool(MapTool tool);
    MapTool tool() const { return pointer_.tool(); }

    // Takes the page's latest state: a changed frame replaces the overlay and fits the map to it
    // (the first frame too); the heat image and outlines go to the overlay; the scene is rebuilt
    // from the site.
    void refresh(ModelContext& context, const Site& site, const CoverageSession& session, const SceneInputs& inputs);
    // The two halves of refresh(): what lies under the canvas (frame, heat image, outlines, map
    // data), and the canvas's scene.
    void refreshOverlay(const Site& site, const CoverageSession& session);
    void refreshScene(ModelContext& context, const Site& site, const CoverageSession& session,
                      const SceneInputs& inputs);
    // Only the marks of the poles whose shadow is pending, on the scene shown: a shadow asked for
    // or come back changes nothing else of it.
    void refreshPendingShadows(const CoverageSession& session);
    // The same without a store, for a scene already made.
    void setOverlay(CoverageOverlayContent content);
    void setScene(CanvasScene scene);

    const MapViewport& viewport() const { return viewport_; }
    MapViewport& viewport() { return viewport_; }
    const CanvasPointer& pointer() const { return pointer_; }
    const CoverageOverlayContent& overlay() const { return overlay_; }

    // The three layers as they are painted now, at the widget's size.
    QImage renderLayers();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paintLayers(QPainter& painter, const QRect& area);
    void paintBackground(QPainter& painter, const QRect& area);
    void fitFrame();
    void updateCursor(QPointF at);
    void press(QPointF at, int clickCount);

    MapViewport viewport_;
    CanvasPointer pointer_;
    CanvasPainter canvasPainter_;
    SceneCache sceneCache_;
    CoverageMapHandlers handlers_;
    std::shared_ptr<MapTileSource> tiles_;
    QCache<quint64, QImage> tileCache_;
    std::uint64_t tileRevision_ = 0;
    CoverageOverlayContent overlay_;
    ScaledHeatImage scaledHeat_;
    // The background and the coverage overlay drawn once per view: a drag repaints only the
    // canvas over a copy of it.
    struct BaseLayerKey {
        GeoPoint center;
        double zoom = 0;
        QSize size;
        qreal pixelRatio = 1;
        const MapTileSource* tiles = nullptr;
        std::uint64_t tileRevision = 0;
        qint64 heat = 0;
        const void* outlines = nullptr;
        std::optional<GeoFrame> frame;
        bool operator==(const BaseLayerKey&) const = default;
    };
    BaseLayerKey baseKey_;
    QImage base_;
    HeatmapImage heatmapShown_;
    bool fitted_ = false;

    // A press the map took: a pan once it moves 3 points, else a click at the release.
    struct MapPress {
        QPointF at;
        QPointF last;
        int clickCount = 1;
        bool panning = false;
    };
    std::optional<MapPress> mapPress_;
    QToolButton* zoomIn_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
};

} // namespace orvane
