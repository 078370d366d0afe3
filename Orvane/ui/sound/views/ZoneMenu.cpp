/*
 * Builds a button whose pop-up is rebuilt from the app's active zones before it opens, and which
 * keeps no choice of its own. A pick goes out through the binding's setter, and the title is then
 * rewritten from what its getter returns.
 */
#include "Orvane/ui/sound/views/ZoneMenu.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/ui/kit/LiteralLabel.h"
#include "Orvane/ui/sound/ZoneMenuRules.h"

#include <QMenu>

namespace orvane {

ZoneMenu::ZoneMenu(AppModel& app, Binding<std::vector<QUuid>> ids, QWidget* parent)
    : QToolButton(parent), app_(app), ids_(std::move(ids)), menu_(new QMenu(this))
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &ZoneMenu::fill);
    connect(&app, &AppModel::activeZonesChanged, this, &ZoneMenu::refresh);
    refresh();
}

void ZoneMenu::refresh()
{
    setText(QString::fromStdString(ZoneMenuRules::summary(app_.activeZones(), ids_.get())));
}

QMenu* ZoneMenu::entries()
{
    fill();
    return menu_;
}

void ZoneMenu::fill()
{
    menu_->clear();
    menu_->addAction(QStringLiteral("All Zones"), this, [this] {
        ids_.set({});
        refresh();
    });
    menu_->addSeparator();
    const auto ids = ids_.get();
    // Ticks are set before the signal is connected, so filling the menu writes nothing back. The
    // handler captures only the id and reads zones and ids afresh at the click.
    for (const auto& zone : app_.activeZones()) {
        auto* toggle = menu_->addAction(literalLabel(zone.name));
        toggle->setCheckable(true);
        toggle->setChecked(ZoneMenuRules::isOn(ids, zone.id));
        connect(toggle, &QAction::toggled, this, [this, id = zone.id](bool on) {
            ids_.set(ZoneMenuRules::setZone(app_.activeZones(), ids_.get(), id, on));
            refresh();
        });
    }
}

} // namespace orvane
