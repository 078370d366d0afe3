#include "Orvane/coverage/ui/views/CoveragePage.h"

#include "Orvane/base/UndoManager.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/ui/PlannerOverlays.h"
#include "Orvane/coverage/ui/views/CoverageMapBinding.h"
#include "Orvane/coverage/ui/views/CoverageMapWidget.h"
#include "Orvane/coverage/ui/views/InspectorPanel.h"
#include "Orvane/coverage/ui/views/LocalMapTiles.h"
#include "Orvane/coverage/ui/views/PoleCard.h"
#include "Orvane/coverage/ui/views/SettingsPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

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

QLabel* noticeLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    return label;
}

} // namespace

CoveragePage::CoveragePage(CoverageHost& host, Live<Site> site, Parts parts, QWidget* parent)
    : QWidget(parent), model_(new CoveragePageModel(host, std::move(site), this)), parts_(std::move(parts))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The toolbar.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    venueMaps_ = new QToolButton(this);
    venueMaps_->setText(QStringLiteral("Venue Maps"));
    venueMaps_->setToolTip(QStringLiteral("Switch venue map, or make a new one"));
    venueMaps_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(venueMaps_);
    for (const auto& s : parts_.sites)
        menu->addAction(QString::fromStdString(s->name), this, [this, id = s->id] {
            if (parts_.onPick)
                parts_.onPick(id);
        });
    menu->addSeparator();
    menu->addAction(QStringLiteral("New Venue Map…"), this, [this] {
        if (parts_.onNew)
            parts_.onNew();
    });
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

    // The tools: Add places, Duplicate and Delete act on the selected pole.
    auto* add = new QToolButton(this);
    add->setText(QStringLiteral("Add"));
    add->setPopupMode(QToolButton::InstantPopup);
    auto* addMenu = new QMenu(add);
    for (const AddMenuItem& item : addMenuItems()) {
        if (item.dividerBefore)
            addMenu->addSeparator();
        QAction* action = addMenu->addAction(item.title, this, [this, tool = item.tool] { model_->setTool(tool); });
        if (!item.shortcut.isEmpty())
            action->setShortcut(QKeySequence(item.shortcut));
    }
    add->setMenu(addMenu);
    bar->addWidget(add);
    duplicate_ = new QToolButton(this);
    duplicate_->setText(QStringLiteral("Duplicate"));
    connect(duplicate_, &QToolButton::clicked, this, [this] { model_->duplicate(); });
    bar->addWidget(duplicate_);
    delete_ = new QToolButton(this);
    delete_->setText(QStringLiteral("Delete"));
    connect(delete_, &QToolButton::clicked, this, [this] { model_->deleteSelected(); });
    bar->addWidget(delete_);
    bar->addStretch(1);

    // Undo and redo reach the history through the window's undo manager; their keys are the
    // window's Edit menu's (a second shortcut here would make both ambiguous).
    auto undoButton = [this, bar](const QString& title, const QKeySequence& keys, bool redo) {
        auto* button = new QToolButton(this);
        button->setText(title);
        button->setToolTip(title + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + u')');
        connect(button, &QToolButton::clicked, this, [this, redo] {
            if (UndoManager* undo = parts_.undoManager)
                redo ? undo->redo() : undo->undo();
        });
        bar->addWidget(button);
    };
    undoButton(QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), false);
    undoButton(QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true);
    auto* duplicateKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this, [this] { model_->duplicate(); });
    duplicateKey->setContext(Qt::WidgetWithChildrenShortcut);

    settings_ = new QToolButton(this);
    settings_->setText(QStringLiteral("Settings"));
    settings_->setPopupMode(QToolButton::InstantPopup);
    auto* popover = new QMenu(settings_);
    auto* holder = new QWidgetAction(popover);
    settingsPanel_ = new SettingsPanel(*model_, popover);
    holder->setDefaultWidget(settingsPanel_);
    popover->addAction(holder);
    connect(popover, &QMenu::aboutToShow, this, [this] {
        settingsPanel_->refresh();
        model_->setShowSettings(true);
    });
    connect(popover, &QMenu::aboutToHide, this, [this] { model_->setShowSettings(false); });
    settings_->setMenu(popover);
    bar->addWidget(settings_);
    panel_ = new QToolButton(this);
    panel_->setText(QStringLiteral("Inspector"));
    panel_->setCheckable(true);
    panel_->setChecked(model_->showInspector());
    connect(panel_, &QToolButton::toggled, this, [this](bool on) { model_->setShowInspector(on); });
    bar->addWidget(panel_);
    outer->addLayout(bar);

    // The map with its overlays, and the inspector beside it.
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    mapArea_ = new QWidget(this);
    map_ = parts_.makeMap ? parts_.makeMap(*model_, mapArea_) : localMap(*model_, mapArea_);
    notices_ = new QWidget(mapArea_);
    auto* noticeColumn = new QVBoxLayout(notices_);
    noticeColumn->setContentsMargins(0, 0, 0, 0);
    noticeColumn->setSpacing(8);
    colourNotice_ = noticeLabel(notices_);
    noticeColumn->addWidget(colourNotice_);
    exportNotice_ = noticeLabel(notices_);
    exportNotice_->setText(QStringLiteral("Preparing the work order…"));
    noticeColumn->addWidget(exportNotice_);
    outsideNotice_ = new QWidget(notices_);
    auto* outsideRow = new QHBoxLayout(outsideNotice_);
    outsideRow->setContentsMargins(0, 0, 0, 0);
    outsideText_ = noticeLabel(outsideNotice_);
    outsideButton_ = new QPushButton(outsideNotice_);
    connect(outsideButton_, &QPushButton::clicked, this, [this] {
        if (!model_->fitting())
            model_->growToFit();
    });
    outsideRow->addWidget(outsideText_, 1);
    outsideRow->addWidget(outsideButton_);
    noticeColumn->addWidget(outsideNotice_);
    notices_->setObjectName(QStringLiteral("notices"));
    notices_->setAttribute(Qt::WA_StyledBackground);
    notices_->setStyleSheet(QStringLiteral("QWidget#notices { background: rgba(0, 0, 0, 150); border-radius: 6px; }"));
    attribution_ = new QLabel(QStringLiteral("Buildings and streets © OpenStreetMap contributors"), mapArea_);
    attribution_->setStyleSheet(QStringLiteral("QLabel { color: rgba(255, 255, 255, 204); background: rgba(0, 0, 0, "
                                               "128); border-radius: 4px; padding: 2px 6px; "
                                               "font-size: 9pt; }"));
    placingBar_ = new QWidget(mapArea_);
    placingBar_->setObjectName(QStringLiteral("placingBar"));
    placingBar_->setAttribute(Qt::WA_StyledBackground);
    placingBar_->setStyleSheet(
        QStringLiteral("QWidget#placingBar { background: rgba(0, 0, 0, 190); border-radius: 8px; }"));
    auto* placingRow = new QHBoxLayout(placingBar_);
    placingRow->setContentsMargins(12, 8, 12, 8);
    placingText_ = noticeLabel(placingBar_);
    placingRow->addWidget(placingText_, 1);
    placingFinish_ = new QPushButton(QStringLiteral("Finish"), placingBar_);
    connect(placingFinish_, &QPushButton::clicked, this, [this] { model_->finishPlacing(); });
    placingRow->addWidget(placingFinish_);
    placingCancel_ = new QPushButton(placingBar_);
    connect(placingCancel_, &QPushButton::clicked, this, [this] { model_->cancelPlacing(); });
    placingRow->addWidget(placingCancel_);
    body->addWidget(mapArea_, 1);
    inspector_ = new InspectorPanel(*model_, {}, this);
    body->addWidget(inspector_);
    outer->addLayout(body, 1);

    connect(model_, &CoveragePageModel::changed, this, &CoveragePage::refresh);
    model_->appear(parts_.undoManager);
    refresh();
}

CoveragePage::~CoveragePage()
{
    model_->disappear();
    // The widgets draw from the model: they go first.
    delete inspector_;
    delete mapArea_;
}

void CoveragePage::refresh()
{
    panel_->setChecked(model_->showInspector());
    inspector_->setVisible(model_->showInspector());
    inspector_->refresh();
    if (settingsPanel_->isVisible())
        settingsPanel_->refresh();

    const auto colour = model_->nothingToColourNotice();
    colourNotice_->setVisible(colour.has_value());
    colourNotice_->setText(colour.value_or(QString()));
    exportNotice_->setVisible(model_->exportingWorkOrder());
    const auto outside = model_->outsideNotice();
    outsideNotice_->setVisible(outside.has_value());
    outsideText_->setText(outside.value_or(QString()));
    outsideButton_->setText(model_->outsideButton());
    outsideButton_->setEnabled(!model_->fitting());

    PlacingBarModel placing{model_->tool(), int(model_->draft().size()), siteHeadEnd(*model_->site()).has_value(),
                            model_->draftLengthFeet(), model_->measured()};
    placingBar_->setVisible(model_->tool() != MapTool::select);
    QString line = placing.instruction();
    if (placing.showsLength())
        line += QStringLiteral("  ") + placing.lengthText();
    placingText_->setText(line);
    placingFinish_->setVisible(placing.showsFinish());
    placingFinish_->setEnabled(placing.finishEnabled());
    placingCancel_->setText(placing.cancelTitle());

    const Live<Pole> selected = model_->selectedPole();
    duplicate_->setEnabled(selected != nullptr);
    delete_->setEnabled(selected != nullptr);
    if (poleCard_ && (!selected || poleCard_->pole() != selected)) {
        poleCard_->deleteLater();
        poleCard_ = nullptr;
    }
    if (selected && !poleCard_) {
        poleCard_ = new PoleCard(
            *model_, selected, [this] { model_->duplicate(); }, [this] { model_->onDeselect(); }, mapArea_);
        poleCard_->show();
    } else if (poleCard_)
        poleCard_->refresh();
    placeOverlays();
}

void CoveragePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void CoveragePage::placeOverlays()
{
    const QRect area = mapArea_->rect();
    if (map_)
        map_->setGeometry(area);
    const int width = std::max(0, area.width() - 10 - 60);
    notices_->setGeometry(10, 36, width, notices_->sizeHint().height());
    notices_->setVisible(colourNotice_->isVisibleTo(notices_) || exportNotice_->isVisibleTo(notices_) ||
                         outsideNotice_->isVisibleTo(notices_));
    notices_->raise();
    attribution_->adjustSize();
    attribution_->move(10, area.height() - 46 - attribution_->height());
    attribution_->raise();
    if (placingBar_->isVisibleTo(mapArea_)) {
        const int width = std::min(area.width() - 20, 720);
        placingBar_->setFixedWidth(width);
        placingBar_->adjustSize();
        placingBar_->move((area.width() - width) / 2, area.height() - 34 - placingBar_->height());
        placingBar_->raise();
    }
    if (poleCard_) {
        poleCard_->adjustSize();
        poleCard_->move(area.width() - 64 - poleCard_->width(), area.height() - 16 - poleCard_->height());
        poleCard_->raise();
    }
}

} // namespace orvane
