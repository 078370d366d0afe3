#pragma once
// The engine's program path: the request that plays now and the ones waiting behind it, and
// the one rule that decides where a new request goes.

#include "Orvane/playlogic/PlayRequest.h"

#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace orvane {

struct PlayQueue {
    struct Decision {
        // The new request is current; the former current one must give way.
        struct InterruptThenStart {
            QUuid interrupted;
            bool operator==(const InterruptThenStart&) const = default;
        };
        // The new request waits at this 0-based index of `waiting`.
        struct Queued {
            std::size_t position = 0;
            bool operator==(const Queued&) const = default;
        };
        // Nothing was current; the new request is current and should start.
        struct StartNow {
            bool operator==(const StartNow&) const = default;
        };
        // A request with the same collapse key plays or waits; the new one was not taken.
        struct Collapsed {
            bool operator==(const Collapsed&) const = default;
        };

        std::variant<InterruptThenStart, Queued, StartNow, Collapsed> value;

        static Decision interruptThenStart(QUuid id) { return {InterruptThenStart{id}}; }
        static Decision queued(std::size_t position) { return {Queued{position}}; }
        static Decision startNow() { return {StartNow{}}; }
        static Decision collapsed() { return {Collapsed{}}; }
        bool operator==(const Decision&) const = default;
    };

    std::optional<PlayRequest> current;
    // Highest tier first, arrival order within a tier, except that a request put back with
    // enqueue stands ahead of its tier.
    std::vector<PlayRequest> waiting;

    // Collapses a duplicate, else starts, interrupts a lower tier or queues behind its own
    // tier and the higher ones. Every decision but `collapsed` takes the request in.
    Decision decide(PlayRequest request);
    // Drops every waiting request with that id; never touches `current`.
    void remove(const QUuid& id);
    // Puts a request back at the front of its tier, without deciding anything.
    void enqueue(PlayRequest request);
};

} // namespace orvane
