// Zones: the stored zones of the current profile turned into the aggregate device, the active
// zones and the engine's zone state, and the operations of the zone settings pages.

#include "Orvane/app/AppModel.h"

#include "Orvane/base/Joined.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryStore.h"

#include <algorithm>

namespace orvane {

namespace {

// Turns stored zone rows into running state: which devices are present, whether they need
// combining, and what each zone plays. Edits follow one pattern: change rows in the store's
// context, save, then reload the zones so the engine side catches up. updateZoneAggregate is the
// centre of the running side and ends by selecting the PA device that fits the devices present.
// Sound changes take a shorter path that updates the copies in place, because sliders would
// otherwise reload everything at each step. Zones whose device is absent stay in the active list,
// marked missing, so they can be reported.
bool contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::ranges::find(list, value) != list.end();
}

} // namespace

std::vector<std::string> AppModel::zoneDeviceUIDs() const
{
    std::vector<std::string> uids;
    // Each device appears once, in the order its first zone has, and rows without a device are
    // skipped. Zones on A, A and B give {A, B}. The order matters: callers compare these lists and
    // take the front one as the fallback device.
    for (const auto& zone : zoneOutputs_)
        if (!zone.deviceUID.empty() && !contains(uids, zone.deviceUID))
            uids.push_back(zone.deviceUID);
    return uids;
}

std::vector<ZoneSource> AppModel::zoneCandidates() const
{
    std::vector<ZoneSource::Device> devices;
    for (const auto& d : monitor_->outputDevices()) {
        if (d.outputChannels < 1)
            continue;
        using C = AudioDevice::Connection;
        // The demo box is let in whatever its connection, but like the others it must have at
        // least one output.
        const bool demoBox = d.uid == AudioDevice::demoBoxUID;
        const bool usable = d.connection != C::airPlay && d.connection != C::bluetooth && d.connection != C::hdmi &&
            !d.isBuiltIn && !d.isSystemInternal && !d.isAggregate && !d.includesBuiltIn;
        if (demoBox || usable)
            devices.push_back({d.uid, d.name, d.outputChannels});
    }
    return ZoneSource::candidates(devices);
}

void AppModel::reloadZones()
{
    const auto profile = store_->currentProfile();
    orvane::reloadZones(*store_, *profile, engine_->pinnedDeviceName(), *this);
}

void AppModel::setZoneList(std::vector<ZoneOutput> zones)
{
    zoneOutputs_ = std::move(zones);
    emit zoneOutputsChanged();
}

void AppModel::destroyZoneAggregate()
{
    // An empty member list takes the aggregate down; with no aggregate there is nothing to do.
    if (zoneAggregate_.objectID())
        zoneAggregate_.update({});
}

void AppModel::clearZones()
{
    // The aggregate goes first, then everything that describes its members, so no zone state
    // outlives it.
    destroyZoneAggregate();
    engine_->setMemberUIDs({});
    activeZones_.clear();
    emit activeZonesChanged();
    engine_->setAllZones(std::nullopt);
    presentZoneDevices_.clear();
    reportZoneChanges();
}

void AppModel::applyConnectedZoneSounds()
{
    std::vector<ZoneSound> sounds;
    // Sounds of missing zones are left out, so the engine gets settings only for zones it can
    // play.
    for (const auto& zone : activeZones_)
        if (!zone.missing)
            sounds.push_back(zone.sound);
    // Skips the apply when nothing differs, as happens when a device event leaves the zones as
    // they were.
    if (sounds == engine_->zoneSounds())
        return;
    engine_->setZoneSounds(std::move(sounds));
    engine_->applyZoneSounds();
}

void AppModel::updateZoneAggregate()
{
    std::vector<std::string> present;
    for (const auto& uid : zoneDeviceUIDs())
        if (monitor_->device(uid))
            present.push_back(uid);
    // Compared before the stored list is replaced. The new list is in place before the refresh
    // below, so a device event that refresh brings finds no difference and doesn't start this
    // again.
    const bool unchanged = present == presentZoneDevices_;
    presentZoneDevices_ = present;

    std::optional<std::string> target;
    // One device needs no combining and becomes the PA device itself. With none present there is
    // no target, and the selection isn't touched.
    if (present.size() < 2) {
        destroyZoneAggregate();
        engine_->setMemberUIDs({});
        if (present.size() == 1)
            target = present.front();
    } else {
        target = std::string(AudioDevice::zonesAggregateUID);
        // The aggregate is rebuilt only when its members changed or it doesn't exist, since
        // rebuilding would disturb a device in use.
        if ((!unchanged || !zoneAggregate_.objectID()) && !zoneAggregate_.update(present))
            log_->add("Couldn't combine the zone devices");
        engine_->setMemberUIDs(present);
    }

    // The lookup gives the output count of a connected device and nothing for an absent one, which
    // is how a zone's state is worked out.
    activeZones_ = orvane::activeZones(zoneOutputs_, [this](const std::string& uid) -> std::optional<std::int64_t> {
        if (const auto device = monitor_->device(uid))
            return device->outputChannels;
        return std::nullopt;
    });
    emit activeZonesChanged();
    applyConnectedZoneSounds();

    std::optional<std::vector<ZoneChannels>> all;
    // No value means there is no zone device at all. Otherwise the list holds the channels of the
    // zones that aren't missing.
    if (!present.empty()) {
        all.emplace();
        for (const auto& zone : activeZones_)
            if (!zone.missing)
                all->push_back(zone.channels);
    }
    engine_->setAllZones(std::move(all));
    reportZoneChanges();

    if (!target)
        return;
    // Without this, each call would pin a device that is already pinned and working.
    if (unchanged && engine_->pinnedDeviceUID() == target && !engine_->deviceMissing())
        return;
    // Lets the monitor pick up an aggregate created just above before it is looked up by uid.
    monitor_->refresh();
    selectPADevice(target);
}

void AppModel::reportZoneChanges()
{
    // Compares the names missing now with those from the last call, so a zone is reported when its
    // state changes and not on each event. If Hall was missing and now only Bar is, the rows are
    // "Zone missing: Bar" and "Zone back: Hall".
    std::set<std::string> missingNow;
    for (const auto& zone : activeZones_)
        if (zone.missing)
            missingNow.insert(zone.name);
    for (const auto& name : missingNow) {
        if (missingZoneNames_.contains(name))
            continue;
        // Can't come up empty, since the name was taken from this same list.
        const auto zone = std::ranges::find(activeZones_, name, &ActiveZone::name);
        const std::string device = zone->deviceName.value_or("its device");
        store_->logSystemEvent("Zone missing: " + name, SystemEventOutcome::failed, "System",
                               device + " isn't connected; the other zones carry on");
        log_->add("Zone missing: " + name);
    }
    for (const auto& name : missingZoneNames_)
        if (!missingNow.contains(name))
            store_->logSystemEvent("Zone back: " + name, SystemEventOutcome::restored, "System",
                                   "Its device is connected again");
    // Replaced last, because both loops above still need the earlier set.
    missingZoneNames_ = std::move(missingNow);
}

// ---- the zone settings' operations -----------------------------------------------------------

void AppModel::setZonesEnabled(bool on)
{
    if (on) {
        if (!zoneOutputs_.empty())
            return;
        const auto candidates = zoneCandidates();
        // The pinned device is preferred, so turning zones on keeps the sound where it is. Next
        // comes the first candidate, and with neither the uid is empty.
        std::string uid = engine_->pinnedDeviceUID().value_or(candidates.empty() ? "" : candidates.front().deviceUID);
        std::string name =
            engine_->pinnedDeviceName().value_or(candidates.empty() ? "PA device" : candidates.front().deviceName);
        const auto device = monitor_->device(uid);
        // A stereo device becomes two zones, one per channel. Any other known count gives a single
        // zone with no channels listed. A device that can't be found is treated as stereo.
        if (device && device->outputChannels != 2) {
            insertZoneOutput("Zone 1", uid, name, {});
        } else {
            insertZoneOutput("Zone 1", uid, name, {0});
            insertZoneOutput("Zone 2", uid, name, {1});
        }
        store_->save();
        reloadZones();
        std::vector<std::string> names;
        for (const auto& zone : zoneOutputs_)
            names.push_back(zone.name);
        log_->add("Zones on: " + joined(names, ", "));
        return;
    }

    // Taken before the rows go, because the reload changes the list it is read from.
    const auto uids = zoneDeviceUIDs();
    const std::optional<std::string> first = uids.empty() ? std::nullopt : std::optional(uids.front());
    const auto profile = store_->currentProfile();
    for (const auto& row : store_->zoneOutputs(profile->id)) {
        removeZoneFromTargets(row->id);
        store_->context().remove(row);
    }
    store_->save();
    reloadZones();
    // Goes back from the aggregate to the first zone's own device, or to the current selection if
    // no zone had one.
    selectPADevice(first ? first : selectedDeviceUID_);
}

void AppModel::addZone()
{
    std::set<std::string> used;
    for (const auto& zone : zoneOutputs_) {
        // A zone with no channels listed counts as using 0 and 1. Keys look like "uid#0", so the
        // same channel number on two devices doesn't clash.
        const auto channels = zone.channels.empty() ? std::vector<std::int64_t>{0, 1} : zone.channels;
        for (auto ch : channels)
            used.insert(zone.deviceUID + "#" + std::to_string(ch));
    }
    const auto uids = zoneDeviceUIDs();
    const auto candidates = zoneCandidates();
    const ZoneSource* chosen = nullptr;
    for (const auto& c : candidates)
        if (c.channels.size() == 1 && !used.contains(c.deviceUID + "#" + std::to_string(c.channels.front()))) {
            chosen = &c;
            break;
        }
    if (!chosen)
        for (const auto& c : candidates)
            if (!std::ranges::any_of(zoneOutputs_, [&](const ZoneOutput& z) { return z.deviceUID == c.deviceUID; })) {
                chosen = &c;
                break;
            }
    if (!chosen && !candidates.empty())
        chosen = &candidates.front();

    const std::string name = "Zone " + std::to_string(zoneOutputs_.size() + 1);
    if (chosen)
        insertZoneOutput(name, chosen->deviceUID, chosen->deviceName, chosen->channels);
    else
        insertZoneOutput(name, "", "", {});
    store_->save();
    reloadZones();
}

void AppModel::insertZoneOutput(const std::string& name, const std::string& deviceUID, const std::string& deviceName,
                                std::vector<std::int64_t> channels)
{
    const auto profile = store_->currentProfile();
    std::int64_t order = 0;
    // One past the highest order, so the new zone sorts last even when there are gaps: 0 and 3
    // give 4.
    if (!zoneOutputs_.empty())
        order = std::ranges::max(zoneOutputs_, {}, &ZoneOutput::order).order + 1;
    ZoneOutput row;
    row.id = QUuid::createUuid();
    row.profileID = profile->id;
    row.name = name;
    row.deviceUID = deviceUID;
    row.deviceName = deviceName;
    row.channels = std::move(channels);
    row.order = order;
    store_->context().insert(std::move(row));
    // The list is read again from the store, so a second insert straight after sees this row and
    // gets the next order. Saving is left to the caller.
    std::vector<ZoneOutput> zones;
    for (const auto& z : store_->zoneOutputs(profile->id))
        zones.push_back(*z);
    setZoneList(std::move(zones));
}

void AppModel::removeZoneFromTargets(const QUuid& zoneID)
{
    // If the fetch fails the targets are left alone. Saving is the caller's job here too.
    auto targets = store_->context().fetch<ZoneTarget>();
    if (!targets)
        return;
    for (const auto& target : *targets) {
        if (std::ranges::find(target->zoneIDs, zoneID) == target->zoneIDs.end())
            continue;
        std::vector<QUuid> left;
        std::ranges::copy_if(target->zoneIDs, std::back_inserter(left), [&](const QUuid& id) { return id != zoneID; });
        // A target that pointed only at this zone is removed rather than kept with an empty list;
        // the others just lose this id.
        if (left.empty())
            store_->context().remove(target);
        else
            store_->context().modify(target, [&](ZoneTarget& t) { t.zoneIDs = std::move(left); });
    }
}

void AppModel::setZoneDevice(const ZoneOutput& zone, const ZoneSource& source)
{
    const auto profile = store_->currentProfile();
    // The row is found again by id, since the zone passed in is only a copy of it. Device and
    // channels change together so they can't disagree.
    for (const auto& row : store_->zoneOutputs(profile->id))
        if (row->id == zone.id)
            store_->context().modify(row, [&](ZoneOutput& z) {
                z.deviceUID = source.deviceUID;
                z.deviceName = source.deviceName;
                z.channels = source.channels;
            });
    store_->save();
    reloadZones();
}

void AppModel::removeZone(const ZoneOutput& zone)
{
    // Read before the removal: if this was the last zone, its device is still needed below.
    const auto uids = zoneDeviceUIDs();
    const std::optional<std::string> first = uids.empty() ? std::nullopt : std::optional(uids.front());
    removeZoneFromTargets(zone.id);
    const auto profile = store_->currentProfile();
    for (const auto& row : store_->zoneOutputs(profile->id))
        if (row->id == zone.id)
            store_->context().remove(row);
    store_->save();
    reloadZones();
    // With other zones left, the reload settles the device. After the last one the PA returns to
    // that zone's device, or to none if it had none.
    if (zoneOutputs_.empty())
        selectPADevice(first);
}

void AppModel::updateZoneSound(const ZoneOutput& zone, const ZoneSound& newSound)
{
    const auto profile = store_->currentProfile();
    Live<ZoneOutput> row;
    for (const auto& r : store_->zoneOutputs(profile->id))
        if (r->id == zone.id)
            row = r;
    // An unchanged sound stops here, so a slider reporting the same value causes no save and no
    // signals.
    if (!row || sound(*row) == newSound)
        return;
    // Sliders report every step: the engine follows each, the store once they rest.
    store_->context().modify(row, [&](ZoneOutput& z) { setSound(z, newSound); });
    saveWhenSettled();
    // The same sound lives in the stored row, this list and the active zones. All three are
    // updated by hand because no reload follows.
    for (auto& z : zoneOutputs_)
        if (z.id == zone.id)
            setSound(z, newSound);
    if (auto active = std::ranges::find(activeZones_, zone.id, &ActiveZone::id); active != activeZones_.end()) {
        active->sound = newSound;
        emit activeZonesChanged();
    }
    applyConnectedZoneSounds();
    emit changed();
}

void AppModel::playZoneTestTone(const QUuid& zoneID)
{
    const auto zone = std::ranges::find(activeZones_, zoneID, &ActiveZone::id);
    // A zone whose device is absent plays nothing, so the tone can't come out somewhere else.
    if (zone == activeZones_.end() || zone->missing)
        return;
    playTone("Test tone · " + zone->name, TestTone::quickCheck, 5, ZoneRoute{{zone->channels}, {zone->name}});
}

void AppModel::setChannelMap(std::int64_t first)
{
    // A pair that starts below 0 or runs past the device's last output would route to nothing.
    const std::int64_t last = std::max<std::int64_t>(0, engine_->deviceOutputChannels() - 2);
    // With 8 outputs last is 6, so asking for 7 gives the pair 6 and 7. With two outputs or fewer
    // last is 0, and the pair is 0 and 1.
    const std::int64_t n = std::clamp<std::int64_t>(first, 0, last);
    engine_->setChannelMap({int(n), int(n + 1)});
    engine_->applyChannelMap();
    const auto profile = store_->currentProfile();
    // The clamped pair is stored, not the requested one, in the two-entry form restoreSavedDevice
    // expects.
    store_->context().modify(profile, [&](OutputProfile& p) { p.channelMap = {n, n + 1}; });
    store_->save();
}

} // namespace orvane
