/*
 * Backs one zone's row: it keeps a copy of the zone and, apart from it, the name as typed. Edits
 * go through the application object to the store, and whether the box is connected is asked afresh
 * from the monitor or the active zones on each call. The static testEnabled holds the test tone
 * rule, which ZoneSoundCardModel uses too.
 */
#include "Orvane/ui/sound/ZoneOutputRowModel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/sound/SaveReport.h"

#include <algorithm>

namespace orvane {

ZoneOutputRowModel::ZoneOutputRowModel(AppModel& app, ZoneOutput zone)
    : app_(app), zone_(std::move(zone)), name_(zone_.name)
{
}

void ZoneOutputRowModel::setName(std::string text)
{
    // The raw text is kept first, so a blank or padded entry stays as typed even when nothing is
    // stored.
    name_ = std::move(text);
    const auto first = name_.find_first_not_of(" \t");
    if (first == std::string::npos)
        return;
    // For " Hall " first is 1 and the last kept character is at 4, so 4 - 1 + 1 = 4 characters
    // remain: "Hall".
    const std::string trimmed = name_.substr(first, name_.find_last_not_of(" \t") - first + 1);
    const auto profile = app_.store().currentProfile();
    const auto rows = app_.store().zoneOutputs(profile->id);
    const auto row = std::ranges::find(rows, zone_.id, [](const Live<ZoneOutput>& r) { return r->id; });
    // The row is looked up in the store again, since zone_ is only a copy; a zone that is gone or
    // a name that is unchanged causes no write and no reload.
    if (row == rows.end() || (*row)->name == trimmed)
        return;
    // Shown at once, stored once the typing rests.
    app_.store().context().modify(*row, [&](ZoneOutput& z) { z.name = trimmed; });
    app_.saveWhenSettled();
    zone_.name = trimmed;
    app_.reloadZones();
}

std::optional<std::int64_t> ZoneOutputRowModel::deviceOutputChannels() const
{
    if (auto device = app_.monitor().device(zone_.deviceUID))
        return device->outputChannels;
    return std::nullopt;
}

std::string ZoneOutputRowModel::deviceMenuTitle() const
{
    const auto outputs = deviceOutputChannels();
    // An unknown device is passed as 0 outputs together with the missing flag, so the 0 is not a
    // real count.
    return zoneOutputLabel(zone_.deviceName, zone_.channels, outputs.value_or(0), !outputs);
}

std::vector<ZoneOutputRowModel::Section> ZoneOutputRowModel::sections(const std::vector<ZoneSource>& candidates)
{
    std::vector<Section> out;
    // Runs parallel to out: the UID at an index belongs to the section at the same index. Grouping
    // goes by UID, so two boxes with the same name get separate sections.
    std::vector<std::string> uids;
    for (const auto& source : candidates) {
        auto at = std::ranges::find(uids, source.deviceUID);
        if (at == uids.end()) {
            uids.push_back(source.deviceUID);
            out.push_back({source.deviceName, {}});
            // push_back may have moved the storage, which makes the old iterator invalid, so it is
            // taken again.
            at = uids.end() - 1;
        }
        out[static_cast<std::size_t>(at - uids.begin())].sources.push_back(source);
    }
    return out;
}

std::vector<ZoneOutputRowModel::Section> ZoneOutputRowModel::sections() const
{
    return sections(app_.zoneCandidates());
}

void ZoneOutputRowModel::choose(const ZoneSource& source)
{
    app_.setZoneDevice(zone_, source);
    reportFailedSave(app_);
}

std::optional<ActiveZone> ZoneOutputRowModel::activeZone() const
{
    const auto& zones = app_.activeZones();
    if (auto at = std::ranges::find(zones, zone_.id, &ActiveZone::id); at != zones.end())
        return *at;
    return std::nullopt;
}

bool ZoneOutputRowModel::testEnabled(AppModel& app, const QUuid& zone)
{
    const auto& zones = app.activeZones();
    const auto active = std::ranges::find(zones, zone, &ActiveZone::id);
    // A zone that is not in the active list fails first, which keeps the later checks from
    // dereferencing end().
    return active != zones.end() && !active->missing && app.engine().isRunning() && !app.engine().isPlaying();
}

bool ZoneOutputRowModel::testEnabled() const
{
    return testEnabled(app_, zone_.id);
}

std::string ZoneOutputRowModel::testToolTip() const
{
    return "Play the quiet test tone (5 s, \u221230 dBFS) in " + zone_.name + " only";
}

void ZoneOutputRowModel::playTest()
{
    // Checked again at the moment of the click, because the engine may have started playing since
    // the button was drawn.
    if (testEnabled())
        app_.playZoneTestTone(zone_.id);
}

bool ZoneOutputRowModel::showsNotConnected() const
{
    const auto active = activeZone();
    // A zone that is not active at all gives false: only an active zone with its box missing shows
    // the note.
    return active && active->missing;
}

std::string ZoneOutputRowModel::deleteTitle() const
{
    return "Delete " + zone_.name + "?";
}

void ZoneOutputRowModel::remove()
{
    app_.removeZone(zone_);
    reportFailedSave(app_);
}

} // namespace orvane
