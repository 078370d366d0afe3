#pragma once
// The arbiter of zoned plays: which requests play in their zones now, which wait, which fold
// into one that is already there, and which zone plays a new request interrupts. It owns no
// audio, timers or callbacks; the engine acts on its answers.
//
// A main-path request (no route, a whole sequence, or live talk) plays on the program path,
// which feeds every zone; every other request plays as a zone job. Two requests overlap when
// their routes share a whole channel list: [0] and [0, 1] are different zones.
//
// `blocked` is true while the program path has a current request: it occupies every zone.

#include "Orvane/playlogic/PlayRequest.h"

#include <QUuid>

#include <unordered_set>
#include <variant>
#include <vector>

namespace orvane {

struct ZoneScheduler {
    struct Admission {
        // These playing requests (in their playing order) must end so the new one can play.
        struct Interrupt {
            std::vector<QUuid> ids;
            bool operator==(const Interrupt&) const = default;
        };
        struct StartNow {
            bool operator==(const StartNow&) const = default;
        };
        // The request was put into `held`.
        struct Queued {
            bool operator==(const Queued&) const = default;
        };
        // A request with the same collapse key plays or waits here; the new one is dropped.
        struct Collapsed {
            bool operator==(const Collapsed&) const = default;
        };

        std::variant<Interrupt, StartNow, Queued, Collapsed> value;

        static Admission interrupt(std::vector<QUuid> ids) { return {Interrupt{std::move(ids)}}; }
        static Admission startNow() { return {StartNow{}}; }
        static Admission queued() { return {Queued{}}; }
        static Admission collapsed() { return {Collapsed{}}; }
        bool operator==(const Admission&) const = default;
    };

    std::vector<PlayRequest> playing; // zone jobs, in the order they were admitted
    std::vector<PlayRequest> held;    // highest tier first, arrival order within a tier

    static bool isMainPath(const PlayRequest& request);

    // A zoned request: may join `playing` (start now or after interrupting lower tiers in its
    // zones) or `held`.
    Admission admit(PlayRequest request, bool blocked);
    // A main-path request: never joins `playing`; interrupting empties it, waiting joins `held`.
    Admission admitAllZones(PlayRequest request);
    // A zone job ended.
    void finish(const QUuid& id);
    // A waiting request was taken off the queue.
    void removeHeld(const QUuid& id);
    // The held requests that may start now, in held order; they leave `held`, and the zoned
    // ones join `playing`. A held main-path request starts only alone, and nothing behind it
    // passes it.
    std::vector<PlayRequest> nextToStart(bool blocked);

private:
    struct ChannelsHash {
        std::size_t operator()(const ZoneChannels& channels) const noexcept;
    };
    using ZoneSet = std::unordered_set<ZoneChannels, ChannelsHash>;

    bool isCollapsed(const PlayRequest& request) const;
    void hold(PlayRequest request);
    ZoneSet busyZones() const;
    static bool overlaps(const PlayRequest& request, const ZoneSet& zones);
    static void addZones(const PlayRequest& request, ZoneSet& zones);
};

} // namespace orvane
