/*
 * Joins a map widget and its page model in both directions. Gestures and keys reported by the
 * widget are forwarded to the page's methods, and signals of the page and its session come back as
 * refreshes of the widget, each limited to what changed. The page and session hold the state; the
 * widget receives a new snapshot of the page's inputs with each full or scene refresh.
 */
#include "Orvane/coverage/ui/views/CoverageMapBinding.h"

#include "Orvane/coverage/ui/CoveragePageModel.h"
#include "Orvane/coverage/ui/views/CoverageMapWidget.h"

namespace orvane {

SceneInputs sceneInputsOf(const CoveragePageModel& page)
{
    SceneInputs inputs;
    inputs.selectedPole = page.selection().pole;
    inputs.selectedHorn = page.selection().horn;
    inputs.measuring = page.tool() == MapTool::measure;
    inputs.draft = page.draft();
    inputs.draftDone = page.measured();
    inputs.cursor = page.cursor();
    inputs.measureLabel = page.measureLabel();
    return inputs;
}

void refreshCoverageMap(CoverageMapWidget& map, CoveragePageModel& page)
{
    // The tool is set before the refresh, so the new scene reaches a pointer that already works
    // with the right tool.
    map.setTool(page.tool());
    map.refresh(page.host().context(), *page.site(), page.session(), sceneInputsOf(page));
}

void bindCoverageMap(CoverageMapWidget& map, CoveragePageModel& page)
{
    // The handlers keep a reference to the page, so the page must live as long as the map can
    // still report to them.
    CoverageMapHandlers handlers;
    handlers.onClickMap = [&page](GeoPoint at, bool twice) { page.onClickMap(at, twice); };
    handlers.onMovePole = [&page](const QUuid& id, GeoPoint at, bool done) { page.onMovePole(id, at, done); };
    handlers.onSelectPole = [&page](const QUuid& id) { page.onSelectPole(id); };
    handlers.onDeselect = [&page] { page.onDeselect(); };
    handlers.onMoveHeadEnd = [&page](GeoPoint at) { page.onMoveHeadEnd(at); };
    handlers.onMoveVertex = [&page](const QUuid& run, int index, GeoPoint at) { page.onMoveVertex(run, index, at); };
    handlers.onInsertVertex = [&page](const QUuid& run, int index, GeoPoint at) {
        page.onInsertVertex(run, index, at);
    };
    handlers.onAim = [&page](const QUuid& horn, double bearing, bool done) { page.onAim(horn, bearing, done); };
    handlers.onHover = [&page](std::optional<GeoPoint> at, std::optional<QPointF> point) { page.onHover(at, point); };
    // The page's answer is passed back: on false the widget handles the key itself, for instance
    // by panning with an arrow key.
    handlers.onKey = [&page](MapKey key) { return page.onKey(key); };
    map.setHandlers(std::move(handlers));

    // Each change refreshes what it touches: a drag step the scene, a pending shadow the marks on
    // its poles, a new heat image the overlay; a hover none of them.
    const auto refresh = [&map, &page] { refreshCoverageMap(map, page); };
    // Leaves out the overlay, so a drag step does not compare frame, outlines and heat image
    // again.
    const auto scene = [&map, &page] {
        map.setTool(page.tool());
        map.refreshScene(page.host().context(), *page.site(), page.session(), sceneInputsOf(page));
    };
    // The map is the context object of these connections, so Qt cuts them when either the map or
    // the sender is destroyed.
    QObject::connect(&page, &CoveragePageModel::changed, &map, refresh);
    QObject::connect(&page, &CoveragePageModel::dragMoved, &map, scene);
    CoverageSession& session = page.session();
    QObject::connect(&session, &CoverageSession::heatmapChanged, &map,
                     [&map, &page] { map.refreshOverlay(*page.site(), page.session()); });
    QObject::connect(&session, &CoverageSession::pendingShadowsChanged, &map,
                     [&map, &page] { map.refreshPendingShadows(page.session()); });
    // Signals tell of later changes only, so the present state has to be fetched once by hand.
    refresh();
}

} // namespace orvane
