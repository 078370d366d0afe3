/*
 * Builds the planner page's widgets once, then keeps them in step with one model. Toolbar, menu
 * and placing bar actions call the model, and its changed signal runs refresh(), which pushes the
 * state back into the widgets. A new estimate or a change in the pending shadows takes a shorter
 * path, to the statistics strip and the colour notice. The map and what floats over it have no
 * layout: placeOverlays() sets them by hand, so it must run after whatever changes their
 * visibility, their size or the map area.
 */
#include "Orvane/coverage/ui/views/CoveragePage.h"

#include "Orvane/base/UndoManager.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/ui/PlannerOverlays.h"
#include "Orvane/coverage/ui/views/CoverageMapBinding.h"
#include "Orvane/coverage/ui/views/CoverageMapWidget.h"
#include "Orvane/coverage/ui/views/InspectorPanel.h"
#include "Orvane/coverage/ui/views/LocalMapTiles.h"
#include "Orvane/coverage/ui/views/PlannerOverlayViews.h"
#include "Orvane/coverage/ui/views/PoleCard.h"
#include "Orvane/coverage/ui/views/SettingsPanel.h"
#include "Orvane/ui/kit/LiteralLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The venue map drawn from the site's stored buildings and streets, bound to the page.
QWidget* localMap(CoveragePageModel& page, QWidget* parent)
{
    auto* map = new CoverageMapWidget(page.host().clock(), parent);
    map->setTileSource(std::make_shared<LocalMapTiles>());
    // No size until the page lays it out, so that the first fit is made at the real size.
    map->resize(0, 0);
    bindCoverageMap(*map, page);
    return map;
}

} // namespace

// The model is a QObject child of the page, so it is deleted by the base class's destructor, after
// the body of ~CoveragePage() has run. That lets the destructor delete the widgets that draw from
// the model while it is still alive.
CoveragePage::CoveragePage(CoverageHost& host, Live<Site> site, Parts parts, QWidget* parent)
    : QWidget(parent), model_(new CoveragePageModel(host, std::move(site), this)), parts_(std::move(parts))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The window toolbar's group: the "Venue Maps" menu.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    venueMaps_ = new QToolButton(this);
    venueMaps_->setText(QStringLiteral("Venue Maps"));
    venueMaps_->setToolTip(QStringLiteral("Switch venue map, or make a new one"));
    venueMaps_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(venueMaps_);
    // The entries are made once, from the list as it stands now; refresh() does not touch this
    // menu. Each action captures its id by value, since the loop variable is gone by the time it
    // is picked.
    for (const auto& s : parts_.sites)
        menu->addAction(literalLabel(s->name), this, [this, id = s->id] {
            if (parts_.onPick)
                parts_.onPick(id);
        });
    menu->addSeparator();
    menu->addAction(QStringLiteral("New Venue Map…"), this, [this] {
        if (parts_.onNew)
            parts_.onNew();
    });
    // This goes before fileActions(), because the menu keeps the functions read at that moment and
    // does not ask the model for them again.
    if (parts_.setUpFiles)
        parts_.setUpFiles(*model_);
    const CoverageFileActions files = model_->fileActions();
    menu->addSeparator();
    menu->addAction(QStringLiteral("Import KML into Venue Map…"), this, files.importKML);
    menu->addAction(QStringLiteral("Export Venue Map as KML…"), this, files.exportKML);
    menu->addAction(QStringLiteral("Export Work Order…"), this, files.exportSheet);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Import Layout (.json)…"), this, files.importPlan);
    menu->addAction(QStringLiteral("Export Layout (.json)…"), this, files.exportPlan);
    venueMaps_->setMenu(menu);
    bar->addWidget(venueMaps_);
    bar->addStretch(1);
    outer->addLayout(bar);

    // The statistics strip, then the map with its overlays and the inspector beside it.
    stats_ = new CoverageStatsBar(this);
    outer->addWidget(stats_);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    mapArea_ = new QWidget(this);
    // The map is the first child made in mapArea_, so the overlays created after it stack above
    // it. No layout holds it; placeOverlays() gives it its size.
    map_ = parts_.makeMap ? parts_.makeMap(*model_, mapArea_) : localMap(*model_, mapArea_);

    // The notices column: the tool strip, the notices and the legend.
    notices_ = new QWidget(mapArea_);
    auto* noticeColumn = new QVBoxLayout(notices_);
    noticeColumn->setContentsMargins(0, 0, 0, 0);
    noticeColumn->setSpacing(8);
    CanvasToolbarView::Actions actions;
    actions.setTool = [this](MapTool tool) { model_->setTool(tool); };
    // Undo and redo reach the history through the window's undo manager.
    actions.undo = [this] {
        if (UndoManager* undo = parts_.undoManager)
            undo->undo();
    };
    actions.redo = [this] {
        if (UndoManager* undo = parts_.undoManager)
            undo->redo();
    };
    actions.duplicate = [this] { model_->duplicate(); };
    actions.remove = [this] { model_->deleteSelected(); };
    // The toolbar supplies the popover that becomes the panel's parent. The pointer is kept so
    // that refresh() can update the panel while it is open; showSettings(true) uses it unchecked,
    // so this must have been called before.
    actions.settings = [this](QWidget* popover) {
        settingsPanel_ = new SettingsPanel(*model_, popover);
        return settingsPanel_;
    };
    // refresh() skips a hidden panel, so its values may be stale by the time it opens; it is
    // brought up to date here before the model hears that it is shown.
    actions.showSettings = [this](bool on) {
        if (on)
            settingsPanel_->refresh();
        model_->setShowSettings(on);
    };
    actions.showPanel = [this](bool on) { model_->setShowInspector(on); };
    toolbar_ = new CanvasToolbarView(std::move(actions), notices_);
    noticeColumn->addWidget(toolbar_, 0, Qt::AlignLeft);
    colourNotice_ = new MapNoticeView(notices_);
    noticeColumn->addWidget(colourNotice_, 0, Qt::AlignLeft);
    exportNotice_ = new MapNoticeView(notices_);
    // The text is set once; refresh() only shows or hides this notice.
    exportNotice_->setNotice(QStringLiteral("Preparing the work order…"), std::nullopt, {});
    noticeColumn->addWidget(exportNotice_, 0, Qt::AlignLeft);
    outsideNotice_ = new MapNoticeView(notices_);
    noticeColumn->addWidget(outsideNotice_, 0, Qt::AlignLeft);
    legend_ = new CoverageLegendView(notices_);
    noticeColumn->addWidget(legend_, 0, Qt::AlignLeft);

    attribution_ = new QLabel(QStringLiteral("Buildings and streets © OpenStreetMap contributors"), mapArea_);
    attribution_->setStyleSheet(QStringLiteral("QLabel { color: rgba(255, 255, 255, 204); background: rgba(0, 0, 0, "
                                               "128); border-radius: 4px; padding: 2px 6px; "
                                               "font-size: 9pt; }"));
    placingBar_ =
        new PlacingBarView([this] { model_->finishPlacing(); }, [this] { model_->cancelPlacing(); }, mapArea_);
    hoverTip_ = new HoverTipView(mapArea_);
    body->addWidget(mapArea_, 1);
    mapArea_->installEventFilter(this);
    inspector_ = new InspectorPanel(*model_, this);
    body->addWidget(inspector_);
    outer->addLayout(body, 1);

    connect(model_, &CoveragePageModel::changed, this, &CoveragePage::refresh);
    connect(model_, &CoveragePageModel::hoverChanged, this,
            [this] { hoverTip_->setTip(model_->hover(), model_->hoverPoint()); });
    CoverageSession& session = model_->session();
    connect(&session, &CoverageSession::resultChanged, this, &CoveragePage::refreshStats);
    // Showing or hiding the notice changes the height the notices column asks for, so the overlays
    // are placed again after it.
    connect(&session, &CoverageSession::resultChanged, this, [this] {
        refreshColourNotice();
        placeOverlays();
    });
    connect(&session, &CoverageSession::pendingShadowsChanged, this, &CoveragePage::refreshStats);
    // The signals are connected before appear(), so a change it causes reaches the page. The
    // refresh() after it fills the widgets even when no signal came.
    model_->appear(parts_.undoManager);
    refresh();
}

CoveragePage::~CoveragePage()
{
    model_->disappear();
    // With the filter gone, no resize of the map area can reach placeOverlays() while the overlays
    // are being destroyed.
    mapArea_->removeEventFilter(this);
    // The widgets draw from the model: they go first.
    delete inspector_;
    // Takes its children along: the map, the notices column, the placing bar, the hover tip, the
    // attribution and the pole card.
    delete mapArea_;
}

void CoveragePage::refresh()
{
    inspector_->setVisible(model_->showInspector());
    inspector_->refresh();
    if (settingsPanel_ && settingsPanel_->isVisible())
        settingsPanel_->refresh();

    const Live<Pole> selected = model_->selectedPole();
    toolbar_->setHasSelection(selected != nullptr);
    toolbar_->setPanelShown(model_->showInspector());
    refreshColourNotice();
    exportNotice_->setVisible(model_->exportingWorkOrder());
    const auto outside = model_->outsideNotice();
    outsideNotice_->setVisible(outside.has_value());
    // Stays empty while the model is fitting, so that the notice carries no callback that would
    // start another fit.
    std::function<void()> grow;
    if (!model_->fitting())
        grow = [this] { model_->growToFit(); };
    outsideNotice_->setNotice(outside.value_or(QString()), model_->outsideButton(), std::move(grow));
    legend_->setAmbient(model_->site()->ambientDB);

    placingBar_->setVisible(model_->tool() != MapTool::select);
    placingBar_->setBar({model_->tool(), int(model_->draft().size()), siteHeadEnd(*model_->site()).has_value(),
                         model_->draftLengthFeet(), model_->measured()});

    // A card belongs to one pole and is replaced, not retargeted. Going from pole A to pole B, A's
    // card is hidden and dropped here, and the next branch makes B's. It is deleted later, not at
    // once, because this refresh may have been set off by a click inside the card; hiding it first
    // keeps it from showing until then.
    if (poleCard_ && (!selected || poleCard_->pole() != selected)) {
        poleCard_->hide();
        poleCard_->deleteLater();
        poleCard_ = nullptr;
    }
    if (selected && !poleCard_) {
        poleCard_ = new PoleCard(
            *model_, selected, [this] { model_->duplicate(); }, [this] { model_->onDeselect(); }, mapArea_);
        poleCard_->show();
    } else if (poleCard_)
        poleCard_->refresh();
    refreshStats();
    placeOverlays();
}

void CoveragePage::refreshColourNotice()
{
    const auto colour = model_->nothingToColourNotice();
    colourNotice_->setVisible(colour.has_value());
    colourNotice_->setNotice(colour.value_or(QString()), std::nullopt, {});
}

// Reached from refresh() and from both session signals, so it reads everything afresh from the
// model and the session.
void CoveragePage::refreshStats()
{
    const CoverageSession& session = model_->session();
    stats_->setStats(session.result(), model_->site()->ampRatedW, !session.pendingShadows().empty());
}

void CoveragePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

bool CoveragePage::eventFilter(QObject* watched, QEvent* event)
{
    // The map area changes size without the page when the inspector shows or hides.
    if (watched == mapArea_ && event->type() == QEvent::Resize)
        placeOverlays();
    // The resize is only observed, not consumed: mapArea_ still gets its event.
    return QWidget::eventFilter(watched, event);
}

void CoveragePage::placeOverlays()
{
    const QRect area = mapArea_->rect();
    if (map_)
        map_->setGeometry(area);
    // Padded 10 on the leading edge, 36 at the top and 60 on the trailing edge.
    const int width = std::max(0, area.width() - 10 - 60);
    // The maximum widths go first, because the column's size hint, read next, depends on them. An
    // area 800 wide leaves 730 and the notices stop at 620; one 60 wide gives 0, not a negative
    // width.
    for (MapNoticeView* notice : {colourNotice_, exportNotice_, outsideNotice_})
        notice->setMaximumWidth(std::min(620, width));
    notices_->setGeometry(10, 36, width, notices_->sizeHint().height());
    notices_->raise();
    attribution_->adjustSize();
    attribution_->move(10, area.height() - 46 - attribution_->height());
    attribution_->raise();
    // isVisibleTo() asks whether the bar would show if the map area did. isVisible() would be
    // false during the constructor's refresh(), before the page is on screen, and the bar would be
    // left unplaced.
    if (placingBar_->isVisibleTo(mapArea_)) {
        // 16 points of outer padding on each side, 34 at the bottom, at the bottom centre.
        const int barWidth = std::max(0, std::min(area.width() - 32, placingBar_->sizeHint().width()));
        placingBar_->setGeometry((area.width() - barWidth) / 2, area.height() - 34 - placingBar_->sizeHint().height(),
                                 barWidth, placingBar_->sizeHint().height());
        placingBar_->raise();
    }
    if (poleCard_) {
        poleCard_->adjustSize();
        poleCard_->move(area.width() - 64 - poleCard_->width(), area.height() - 16 - poleCard_->height());
        poleCard_->raise();
    }
    hoverTip_->setTip(model_->hover(), model_->hoverPoint());
}

} // namespace orvane
