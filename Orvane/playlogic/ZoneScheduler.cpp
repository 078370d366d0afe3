/*
 * Decides when requests play by moving them between two lists, playing and held. New requests
 * enter through admit or admitAllZones; when a zone job ends, finish frees its zones and
 * nextToStart picks what may follow from held. Neither finish nor removeHeld starts anything, so a
 * waiting request gets its turn only through nextToStart. A main-path request that has started is
 * in neither list; the blocked flag stands for it.
 */
#include "Orvane/playlogic/ZoneScheduler.h"

#include <algorithm>
#include <functional>

namespace orvane {

// Mixes each channel into the running seed, so the order of the channels counts as well as their
// values.
std::size_t ZoneScheduler::ChannelsHash::operator()(const ZoneChannels& channels) const noexcept
{
    std::size_t seed = channels.size();
    for (const auto channel : channels)
        seed ^= std::hash<std::int64_t>{}(channel) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

bool ZoneScheduler::isMainPath(const PlayRequest& request)
{
    return !request.route || request.sequence || request.tier == PlayTier::liveMic;
}

bool ZoneScheduler::isCollapsed(const PlayRequest& request) const
{
    // Without this return, two requests that both lack a key would compare equal and fold into
    // one.
    if (!request.collapseKey)
        return false;
    const auto same = [&](const PlayRequest& other) { return other.collapseKey == request.collapseKey; };
    return std::ranges::any_of(playing, same) || std::ranges::any_of(held, same);
}

void ZoneScheduler::hold(PlayRequest request)
{
    // Stopping at the first lower tier puts the request behind its equals: a high one arriving at
    // high, high, low goes in at index 2.
    const auto place = std::ranges::find_if(held, [&](const PlayRequest& r) { return r.tier < request.tier; });
    held.insert(place, std::move(request));
}

void ZoneScheduler::addZones(const PlayRequest& request, ZoneSet& zones)
{
    if (request.route)
        zones.insert(request.route->zones.begin(), request.route->zones.end());
}

ZoneScheduler::ZoneSet ZoneScheduler::busyZones() const
{
    ZoneSet zones;
    for (const PlayRequest& request : playing)
        addZones(request, zones);
    return zones;
}

bool ZoneScheduler::overlaps(const PlayRequest& request, const ZoneSet& zones)
{
    return request.route &&
        std::ranges::any_of(request.route->zones, [&](const ZoneChannels& zone) { return zones.contains(zone); });
}

ZoneScheduler::Admission ZoneScheduler::admit(PlayRequest request, bool blocked)
{
    if (isCollapsed(request))
        return Admission::collapsed();
    // A held main-path request needs all zones idle, so new zoned requests queue whatever their
    // tier instead of delaying it further.
    if (blocked || std::ranges::any_of(held, isMainPath)) {
        hold(std::move(request));
        return Admission::queued();
    }
    ZoneSet mine;
    addZones(request, mine);
    std::vector<QUuid> overlapping;
    for (const PlayRequest& other : playing) {
        if (!overlaps(other, mine))
            continue;
        // Equal tiers do not interrupt each other. Nothing has left playing yet, so lower-tier
        // plays already collected simply carry on when a later overlap queues the request.
        if (other.tier >= request.tier) {
            hold(std::move(request));
            return Admission::queued();
        }
        overlapping.push_back(other.id);
    }
    if (overlapping.empty()) {
        playing.push_back(std::move(request));
        return Admission::startNow();
    }
    std::erase_if(playing,
                  [&](const PlayRequest& r) { return std::ranges::find(overlapping, r.id) != overlapping.end(); });
    playing.push_back(std::move(request));
    return Admission::interrupt(std::move(overlapping));
}

ZoneScheduler::Admission ZoneScheduler::admitAllZones(PlayRequest request)
{
    if (isCollapsed(request))
        return Admission::collapsed();
    if (playing.empty())
        return Admission::startNow();
    // The request needs every zone, so a single play of equal or higher tier makes it wait.
    if (std::ranges::any_of(playing, [&](const PlayRequest& r) { return r.tier >= request.tier; })) {
        hold(std::move(request));
        return Admission::queued();
    }
    std::vector<QUuid> ids;
    for (const PlayRequest& r : playing)
        ids.push_back(r.id);
    playing.clear();
    return Admission::interrupt(std::move(ids));
}

void ZoneScheduler::finish(const QUuid& id)
{
    std::erase_if(playing, [&](const PlayRequest& r) { return r.id == id; });
}

void ZoneScheduler::removeHeld(const QUuid& id)
{
    std::erase_if(held, [&](const PlayRequest& r) { return r.id == id; });
}

std::vector<PlayRequest> ZoneScheduler::nextToStart(bool blocked)
{
    std::vector<PlayRequest> started;
    if (blocked)
        return started;
    ZoneSet busy = busyZones();
    // The index advances only past a request that stays; an erase shifts the next one into place
    // i.
    for (std::size_t i = 0; i < held.size();) {
        if (isMainPath(held[i])) {
            if (!playing.empty() || !started.empty())
                break;
            started.push_back(std::move(held[i]));
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
            return started;
        }
        if (overlaps(held[i], busy)) {
            ++i;
            continue;
        }
        // Claiming the zones at once keeps two held requests that share a zone from both starting
        // in this call.
        addZones(held[i], busy);
        playing.push_back(held[i]);
        started.push_back(std::move(held[i]));
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return started;
}

} // namespace orvane
