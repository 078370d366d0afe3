/*
 * Places stored zones on one channel numbering that runs across their devices, then answers what a
 * play request needs: which zones it takes, what each output channel carries and which chime each
 * zone gets. activeZones does the placing, and its channel lists are what routes, channel maps and
 * chime plans use to refer to a zone. Two zones with identical lists are therefore one and the
 * same to those later steps.
 */
#include "Orvane/model/zones/ZoneRoute.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/ZoneOutput.h"
#include "Orvane/model/sound/ZoneSound.h"
#include "Orvane/model/zones/ActiveZone.h"

#include <algorithm>
#include <unordered_map>

namespace orvane {

std::optional<ZoneRoute> ZoneRoute::make(const std::vector<QUuid>& zoneIDs, const std::vector<ActiveZone>& zones)
{
    std::vector<const ActiveZone*> taken;
    // Walking the zones rather than the ids takes each zone at most once and in zone order, so
    // repeated or unknown ids cannot upset the size comparison below.
    for (const auto& z : zones)
        if (std::find(zoneIDs.begin(), zoneIDs.end(), z.id) != zoneIDs.end())
            taken.push_back(&z);
    if (taken.empty())
        return std::nullopt;
    const bool allConnected = std::none_of(taken.begin(), taken.end(), [](const ActiveZone* z) { return z->missing; });
    // A missing zone keeps the route even when every zone is chosen, so its name still reaches the
    // caller through names.
    if (taken.size() == zones.size() && allConnected)
        return std::nullopt;
    ZoneRoute route;
    for (const auto* z : taken) {
        if (!z->missing)
            route.zones.push_back(z->channels);
        route.names.push_back(z->name);
    }
    return route;
}

std::vector<ActiveZone> ActiveZone::zonesInRoute(const std::optional<ZoneRoute>& route,
                                                 const std::vector<ActiveZone>& zones)
{
    std::vector<ActiveZone> out;
    for (const auto& z : zones) {
        if (z.missing)
            continue;
        // The match is on the whole channel list, not on ids. Without a route every connected zone
        // passes; with a route whose zones are empty none does.
        if (route && std::find(route->zones.begin(), route->zones.end(), z.channels) == route->zones.end())
            continue;
        out.push_back(z);
    }
    return out;
}

std::vector<std::int32_t> zoneChannelMap(const std::vector<std::vector<std::int64_t>>& channelLists,
                                         std::int64_t outputChannels)
{
    // The size is settled before the cast, so a zero or negative count gives two silent entries
    // instead of a huge vector.
    std::vector<std::int32_t> map(std::size_t(outputChannels < 3 ? 2 : outputChannels), -1);
    for (const auto& list : channelLists) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::int64_t ch = list[i];
            if (ch < 0 || ch >= std::int64_t(map.size()))
                continue;
            // The side follows the position in the list, even after a skipped channel. On four
            // outputs, {0,1} and {3} give 0, 1, -1, 0.
            map[std::size_t(ch)] = i == 0 ? 0 : 1;
        }
    }
    return map;
}

ChimePlan zoneChimes(const std::optional<ChimeChoice>& ownChime, const ChimeChoice& defaultChime,
                     const std::vector<ActiveZone>& zones)
{
    if (ownChime)
        return {*ownChime, {}};
    if (zones.empty())
        return {defaultChime, {}};
    std::vector<ChimeChoice> chimes;
    for (const auto& z : zones)
        chimes.push_back(z.sound.chimeRaw ? ChimeChoice::parse(*z.sound.chimeRaw) : defaultChime);
    if (std::all_of(chimes.begin(), chimes.end(), [&](const ChimeChoice& c) { return c == chimes.front(); }))
        return {chimes.front(), {}};
    ChimePlan plan;
    for (std::size_t i = 0; i < zones.size(); ++i)
        plan.perZone.emplace(zones[i].channels, chimes[i]); // the first zone of a channel list keeps it
    return plan;
}

std::vector<ActiveZone> activeZones(const std::vector<ZoneOutput>& rows, const ZoneDeviceChannels& outputChannels)
{
    std::vector<std::string> devices;
    std::unordered_map<std::string, std::int64_t> outputs;
    for (const auto& row : rows) {
        // Devices are numbered in the order the rows first name them. One without a channel count
        // is left out, so its zones stay missing.
        if (row.deviceUID.empty() || outputs.contains(row.deviceUID))
            continue;
        if (auto count = outputChannels(row.deviceUID)) {
            devices.push_back(row.deviceUID);
            outputs.emplace(row.deviceUID, std::max<std::int64_t>(*count, 0));
        }
    }
    std::unordered_map<std::string, std::int64_t> firstChannel;
    std::int64_t next = 0;
    for (const auto& uid : devices) {
        // Each device starts where the previous one ended: with 2 and 4 channels they start at 0
        // and 2, and channel 1 of the second becomes 3.
        firstChannel[uid] = next;
        next += outputs[uid];
    }

    std::vector<ActiveZone> out;
    for (const auto& row : rows) {
        ActiveZone zone{row.id, row.name, {}, true, row.deviceName, sound(row)};
        if (auto found = outputs.find(row.deviceUID); found != outputs.end() && !row.deviceUID.empty()) {
            const std::int64_t count = found->second;
            const std::int64_t shift = firstChannel[row.deviceUID];
            std::vector<std::int64_t> own;
            if (row.channels.empty()) {
                // A whole-box zone takes at most the device's first two channels, however many it
                // has.
                own = count < 2 ? std::vector<std::int64_t>{0} : std::vector<std::int64_t>{0, 1};
            } else {
                for (auto ch : row.channels)
                    if (ch >= 0 && ch < count)
                        own.push_back(ch);
            }
            for (auto ch : own)
                zone.channels.push_back(ch + shift);
            zone.missing = false;
        }
        out.push_back(std::move(zone));
    }
    return out;
}

} // namespace orvane
