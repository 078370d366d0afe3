// The play queue's one decision rule, driven through scripted arrivals; and the tier's stored form.

#include "Orvane/playlogic/PlayQueue.h"

#include "playlogic/TierLetters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orvane {
namespace {

// One line of a script: an operation on a named request, and what the queue must say and hold
// afterwards. Operations: "decide", "enqueue", "remove", "end" (the engine drops `current`).
struct QueueLine {
    std::string op;
    // Also used as the request's title, which is how current and waiting are compared afterwards.
    // It is empty for "end", which needs no request.
    std::string name;
    PlayTier tier = PlayTier::board;
    // Empty means that the request can't collapse, even against another one with the same title.
    std::optional<std::string> key;
    std::string decision; // decide only: "start", "queued 2", "interrupt X", "collapsed"
    std::string current;  // "" for none
    // From the front of the queue to the back; the order is part of the check.
    std::vector<std::string> waiting;
};

// The lines run in turn against one queue, so each line starts from the state the previous one
// left behind.
struct QueueScript {
    std::string what;
    std::vector<QueueLine> lines;
};

// Links the readable names in a script to the ids the queue works with, in both directions, so
// that decisions can be written and compared as text.
class Names {
public:
    // The id is the one a new PlayRequest brings along. It has to be registered before the
    // decision is described, since an interrupt is reported by id alone.
    PlayRequest make(const QueueLine& line)
    {
        PlayRequest request;
        request.title = line.name;
        request.tier = line.tier;
        request.collapseKey = line.key;
        ids_[request.id] = line.name;
        idOfName_[line.name] = request.id;
        return request;
    }
    // Throws for a name that no earlier line has made, so a misspelt script fails loudly.
    QUuid idOf(const std::string& name) const { return idOfName_.at(name); }
    // Gives "?" for an unknown id, which then shows up as a plain mismatch in the decision text.
    std::string nameOf(const QUuid& id) const { return ids_.contains(id) ? ids_.at(id) : "?"; }

    std::string describe(const PlayQueue::Decision& decision) const
    {
        using D = PlayQueue::Decision;
        if (auto* i = std::get_if<D::InterruptThenStart>(&decision.value))
            return "interrupt " + nameOf(i->interrupted);
        if (auto* q = std::get_if<D::Queued>(&decision.value))
            return "queued " + std::to_string(q->position);
        if (std::holds_alternative<D::StartNow>(decision.value))
            return "start";
        // The last remaining kind. A new kind of decision would also end up here and needs its own
        // branch above.
        return "collapsed";
    }

private:
    std::map<QUuid, std::string> ids_;
    std::map<std::string, QUuid> idOfName_;
};

using test::B;
using test::L;
using test::S;

// A queued position is the zero-based index in the waiting list: behind A, C and B the answer is
// "queued 3". Deciding never puts an interrupted request back, so it is gone from both current and
// waiting afterwards; "enqueue" covers putting one back, which goes ahead of its own tier but
// still behind higher ones.
const std::vector<QueueScript> kQueueScripts = {
    {"an empty queue starts anything; equal tiers never interrupt",
     {{"decide", "A", S, {}, "start", "A", {}},
      {"decide", "B", S, {}, "queued 0", "A", {"B"}},
      {"end", "", S, {}, "", "", {"B"}},
      // With no current request the new one starts, whatever waits.
      {"decide", "C", S, {}, "start", "C", {"B"}}}},
    {"a higher tier interrupts, a lower one queues",
     {{"decide", "S1", S, {}, "start", "S1", {}},
      {"decide", "B1", B, {}, "interrupt S1", "B1", {}},
      {"decide", "S2", S, {}, "queued 0", "B1", {"S2"}},
      {"decide", "B2", B, {}, "queued 0", "B1", {"B2", "S2"}},
      {"decide", "L1", L, {}, "interrupt B1", "L1", {"B2", "S2"}}}},
    {"queueing goes behind its own tier and ahead of lower ones",
     {{"decide", "X", B, {}, "start", "X", {}},
      {"decide", "A", B, {}, "queued 0", "X", {"A"}},
      {"decide", "B", S, {}, "queued 1", "X", {"A", "B"}},
      {"decide", "C", B, {}, "queued 1", "X", {"A", "C", "B"}},
      {"decide", "D", S, {}, "queued 3", "X", {"A", "C", "B", "D"}}}},
    {"a request put back goes ahead of its own tier",
     {{"decide", "X", B, {}, "start", "X", {}},
      {"decide", "A", B, {}, "queued 0", "X", {"A"}},
      {"decide", "B", S, {}, "queued 1", "X", {"A", "B"}},
      {"enqueue", "E", S, {}, "", "X", {"A", "E", "B"}},
      {"enqueue", "F", L, {}, "", "X", {"F", "A", "E", "B"}}}},
    {"equal keys collapse against the current and the waiting requests, before any tier rule",
     {{"decide", "A", B, "cue-1", "start", "A", {}},
      {"decide", "A again", S, "cue-1", "collapsed", "A", {}},
      {"decide", "W", S, "cue-2", "queued 0", "A", {"W"}},
      {"decide", "W louder", L, "cue-2", "collapsed", "A", {"W"}},
      {"decide", "other key", S, "cue-3", "queued 1", "A", {"W", "other key"}}}},
    {"requests without a key never collapse",
     {{"decide", "press 1", B, {}, "start", "press 1", {}},
      {"decide", "press 1 again", B, {}, "queued 0", "press 1", {"press 1 again"}}}},
    {"remove drops only waiting requests",
     {{"decide", "A", B, {}, "start", "A", {}},
      {"decide", "B", B, {}, "queued 0", "A", {"B"}},
      {"decide", "C", B, {}, "queued 1", "A", {"B", "C"}},
      {"remove", "A", B, {}, "", "A", {"B", "C"}},
      {"remove", "nowhere", B, {}, "", "A", {"B", "C"}},
      {"remove", "B", B, {}, "", "A", {"C"}}}},
};

TEST(PlayQueue, ScriptedDecisions)
{
    for (const QueueScript& script : kQueueScripts) {
        SCOPED_TRACE(script.what);
        // A new queue and a new set of names for each script, so names can be used again.
        PlayQueue queue;
        Names names;
        for (const QueueLine& line : script.lines) {
            SCOPED_TRACE(line.op + " " + line.name);
            if (line.op == "decide") {
                EXPECT_EQ(names.describe(queue.decide(names.make(line))), line.decision);
            } else if (line.op == "enqueue") {
                queue.enqueue(names.make(line));
            } else if (line.op == "remove") {
                // An id the queue has never seen. It can't come from idOf, which would throw for a
                // name that was not made.
                if (line.name == "nowhere")
                    queue.remove(QUuid::createUuid());
                else
                    queue.remove(names.idOf(line.name));
            } else {
                // Clears only the current request. The queue does not move the next waiting one up
                // by itself, as the first script shows.
                queue.current.reset();
            }
            // Checked after every operation, so a decision with the right answer but a wrong
            // effect on the queue still fails.
            EXPECT_EQ(queue.current ? queue.current->title : "", line.current);
            std::vector<std::string> waiting;
            for (const PlayRequest& r : queue.waiting)
                waiting.push_back(r.title);
            EXPECT_EQ(waiting, line.waiting);
        }
    }
}

TEST(PlayTier, StoredAsRawValue)
{
    // The queue's rules compare tiers, so their order matters as much as their stored values.
    EXPECT_LT(PlayTier::scheduled, PlayTier::board);
    EXPECT_LT(PlayTier::board, PlayTier::liveMic);
    for (PlayTier tier : {PlayTier::scheduled, PlayTier::board, PlayTier::liveMic}) {
        EXPECT_EQ(toJson(tier), Json(rawValue(tier)));
        EXPECT_EQ(playTierFromJson(toJson(tier)), tier);
    }
    // Numbers that belong to no tier, a fraction, a number stored as text and null. 2.5 must not
    // be cut to 2, and "2" must not be converted; each gives no tier at all.
    for (const Json& bad : {Json(0), Json(4), Json(-1), Json(2.5), Json("2"), Json(nullptr)}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_FALSE(playTierFromJson(bad).has_value());
    }
}

} // namespace
} // namespace orvane
