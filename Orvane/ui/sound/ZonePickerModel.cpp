/*
 * Keeps the zone choice of one item in step with the store. The kind and key name the stored
 * target: load reads it into ids_, and each change passes through setIds, which writes it back.
 */
#include "Orvane/ui/sound/ZonePickerModel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/sound/SaveReport.h"
#include "Orvane/ui/sound/ZoneMenuRules.h"

namespace orvane {

ZonePickerModel::ZonePickerModel(AppModel& app, ZoneTargetKind kind, std::string key)
    : app_(app), kind_(kind), key_(std::move(key))
{
    load();
}

bool ZonePickerModel::shown() const
{
    return !app_.activeZones().empty();
}

std::string ZonePickerModel::summary() const
{
    return ZoneMenuRules::summary(app_.activeZones(), ids_);
}

void ZonePickerModel::setKey(std::string key)
{
    // The key has to change before load, which reads by it.
    key_ = std::move(key);
    load();
}

void ZonePickerModel::load()
{
    const auto target = app_.store().zoneTarget(kind_, key_);
    // No stored target means all zones, the empty list.
    ids_ = target ? target->zoneIDs : std::vector<QUuid>{};
}

void ZonePickerModel::setIds(std::vector<QUuid> ids)
{
    ids_ = std::move(ids);
    app_.store().setZoneTarget(ids_, kind_, key_);
    reportFailedSave(app_);
}

void ZonePickerModel::setZone(const QUuid& zone, bool on)
{
    setIds(ZoneMenuRules::setZone(app_.activeZones(), ids_, zone, on));
}

} // namespace orvane
