/*
 * Joins a zone menu and a wiring diagram to one model that holds an item's chosen zones. The menu
 * reads and writes the model through a binding, and each write also relights the diagram. Changing
 * the key reloads both, while a change of the active zones only decides whether the row is shown.
 */
#include "Orvane/ui/sound/views/ZonePickerRow.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/ui/sound/views/LiveZoneDiagram.h"
#include "Orvane/ui/sound/views/ZoneMenu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

namespace {

ZoneLight lightOf(const std::vector<QUuid>& ids)
{
    return std::set<QUuid>(ids.begin(), ids.end());
}

} // namespace

ZonePickerRow::ZonePickerRow(AppModel& app, ZoneTargetKind kind, std::string key, QWidget* parent)
    : QWidget(parent), app_(app), model_(app, kind, std::move(key))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Plays in")));
    // The setter uses diagram_, which is created further down. That works because the menu's
    // constructor calls only the getter. The lights are taken from the model after the write, so
    // they show what it holds.
    menu_ = new ZoneMenu(app,
                         {[this] { return model_.ids(); },
                          [this](const std::vector<QUuid>& ids) {
                              model_.setIds(ids);
                              diagram_->setLit(lightOf(model_.ids()));
                          }});
    row->addWidget(menu_);
    row->addStretch();
    column->addLayout(row);
    diagram_ = new LiveZoneDiagram(app, lightOf(model_.ids()), true, false);
    column->addWidget(diagram_);
    connect(&app, &AppModel::activeZonesChanged, this, &ZonePickerRow::refresh);
    refresh();
}

void ZonePickerRow::setKey(std::string key)
{
    model_.setKey(std::move(key));
    menu_->refresh();
    diagram_->setLit(lightOf(model_.ids()));
}

void ZonePickerRow::refresh()
{
    // Shown with its parent; never as a window of its own.
    if (!model_.shown())
        hide();
    else if (parentWidget())
        show();
}

} // namespace orvane
