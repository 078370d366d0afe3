/*
 * Keeps one playing request and a list of waiting ones sorted by falling tier, and finds the place
 * of each newcomer. Nothing here moves a waiting request into `current`.
 */
#include "Orvane/playlogic/PlayQueue.h"

#include <algorithm>

namespace orvane {

namespace {

bool sameKey(const std::optional<std::string>& key, const PlayRequest& other)
{
    // `key` is dereferenced unchecked, so callers must test it for a value first, as `decide`
    // does.
    return other.collapseKey && *other.collapseKey == *key;
}

} // namespace

PlayQueue::Decision PlayQueue::decide(PlayRequest request)
{
    if (request.collapseKey) {
        if (current && sameKey(request.collapseKey, *current))
            return Decision::collapsed();
        if (std::ranges::any_of(waiting, [&](const PlayRequest& r) { return sameKey(request.collapseKey, r); }))
            return Decision::collapsed();
    }
    if (!current) {
        current = std::move(request);
        return Decision::startNow();
    }
    if (current->tier < request.tier) {
        // The id is copied before the next line overwrites the old request, which is not put back
        // into `waiting` here.
        const QUuid interrupted = current->id;
        current = std::move(request);
        return Decision::interruptThenStart(interrupted);
    }
    // Strictly lower, so equals keep arrival order: tier 2 joining waiting tiers 3, 2, 1 gets
    // position 2.
    const auto place = std::ranges::find_if(waiting, [&](const PlayRequest& r) { return r.tier < request.tier; });
    // Taken before the insert, which invalidates `place`.
    const auto position = static_cast<std::size_t>(place - waiting.begin());
    waiting.insert(place, std::move(request));
    return Decision::queued(position);
}

void PlayQueue::remove(const QUuid& id)
{
    std::erase_if(waiting, [&](const PlayRequest& r) { return r.id == id; });
}

void PlayQueue::enqueue(PlayRequest request)
{
    // With `<=`, tier 2 joining 3, 2, 1 lands at index 1, ahead of its equal.
    const auto place = std::ranges::find_if(waiting, [&](const PlayRequest& r) { return r.tier <= request.tier; });
    waiting.insert(place, std::move(request));
}

} // namespace orvane
