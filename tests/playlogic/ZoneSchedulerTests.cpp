// The zone arbiter driven through scripted arrivals, ends and restarts.

#include "Orvane/base/Joined.h"
#include "Orvane/playlogic/ZoneScheduler.h"

#include "playlogic/TierLetters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orvane {
namespace {

enum class Kind {
    zoned,    // a route and nothing else: plays as a zone job
    noRoute,  // plays everywhere on the program path
    sequence, // a whole sequence, route or not: program path
    live,     // live talk, route or not: program path
};

// Operations: "admit" (a zoned request), "admitAll" (a main-path request), "finish", "removeHeld",
// "next". After each, the names in `playing` and `held` are checked.
struct Line {
    std::string op;
    std::string name;
    PlayTier tier = PlayTier::board;
    std::vector<ZoneChannels> zones;
    Kind kind = Kind::zoned;
    std::optional<std::string> key;
    bool blocked = false;
    std::string expect; // "start", "queued", "collapsed", "interrupt A B"; for next the names started
    std::vector<std::string> playing;
    std::vector<std::string> held;
};

struct Script {
    std::string what;
    std::vector<Line> lines;
};

using test::B;
using test::L;
using test::S;
const ZoneChannels kZoneA{0};
const ZoneChannels kZoneAB{0, 1};
const ZoneChannels kZoneB{2, 3};
const ZoneChannels kZoneC{4};

const std::vector<Script> kScripts = {
    {"collapse by key only, also while blocked and against held requests",
     {{.op = "admit", .name = "K1", .tier = S, .zones = {kZoneA}, .key = "cue", .expect = "start", .playing = {"K1"}},
      {.op = "admit",
       .name = "K2",
       .tier = B,
       .zones = {kZoneB},
       .key = "cue",
       .blocked = true,
       .expect = "collapsed",
       .playing = {"K1"}},
      {.op = "admit",
       .name = "N1",
       .tier = S,
       .zones = {kZoneA},
       .expect = "queued",
       .playing = {"K1"},
       .held = {"N1"}},
      {.op = "admit",
       .name = "H1",
       .tier = S,
       .zones = {kZoneA},
       .key = "other",
       .expect = "queued",
       .playing = {"K1"},
       .held = {"N1", "H1"}},
      {.op = "admitAll",
       .name = "H2",
       .tier = B,
       .kind = Kind::noRoute,
       .key = "other",
       .expect = "collapsed",
       .playing = {"K1"},
       .held = {"N1", "H1"}}}},
    {"separate zones play together; a lower tier in the way is interrupted, only there",
     {{.op = "admit", .name = "A", .tier = S, .zones = {kZoneA}, .expect = "start", .playing = {"A"}},
      {.op = "admit", .name = "B", .tier = S, .zones = {kZoneB}, .expect = "start", .playing = {"A", "B"}},
      {.op = "admit", .name = "C", .tier = S, .zones = {kZoneC}, .expect = "start", .playing = {"A", "B", "C"}},
      {.op = "admit",
       .name = "X",
       .tier = B,
       .zones = {kZoneB, kZoneC},
       .expect = "interrupt B C",
       .playing = {"A", "X"}},
      {.op = "admit",
       .name = "Y",
       .tier = B,
       .zones = {kZoneC},
       .expect = "queued",
       .playing = {"A", "X"},
       .held = {"Y"}}}},
    {"a lower tier in one zone and an equal tier in another: wait, interrupt nothing",
     {{.op = "admit", .name = "low", .tier = S, .zones = {kZoneA}, .expect = "start", .playing = {"low"}},
      {.op = "admit", .name = "same", .tier = B, .zones = {kZoneB}, .expect = "start", .playing = {"low", "same"}},
      {.op = "admit",
       .name = "new",
       .tier = B,
       .zones = {kZoneA, kZoneB},
       .expect = "queued",
       .playing = {"low", "same"},
       .held = {"new"}}}},
    {"zones are whole channel lists: [0] and [0, 1] do not overlap",
     {{.op = "admit", .name = "A", .tier = B, .zones = {kZoneA}, .expect = "start", .playing = {"A"}},
      {.op = "admit", .name = "AB", .tier = B, .zones = {kZoneAB}, .expect = "start", .playing = {"A", "AB"}}}},
    {"a busy program path holds every zoned request, whatever its tier; held order is by tier",
     {{.op = "admit", .name = "S1", .tier = S, .zones = {kZoneA}, .blocked = true, .expect = "queued", .held = {"S1"}},
      {.op = "admit",
       .name = "B1",
       .tier = B,
       .zones = {kZoneB},
       .blocked = true,
       .expect = "queued",
       .held = {"B1", "S1"}},
      {.op = "admit",
       .name = "B2",
       .tier = B,
       .zones = {kZoneC},
       .blocked = true,
       .expect = "queued",
       .held = {"B1", "B2", "S1"}},
      {.op = "next", .blocked = true, .expect = "", .held = {"B1", "B2", "S1"}},
      {.op = "next", .expect = "B1 B2 S1", .playing = {"B1", "B2", "S1"}}}},
    {"a waiting main-path request holds back zoned requests even in free zones",
     {{.op = "admit", .name = "Z", .tier = B, .zones = {kZoneA}, .expect = "start", .playing = {"Z"}},
      {.op = "admitAll",
       .name = "M",
       .tier = S,
       .kind = Kind::noRoute,
       .expect = "queued",
       .playing = {"Z"},
       .held = {"M"}},
      {.op = "admit",
       .name = "free",
       .tier = B,
       .zones = {kZoneB},
       .expect = "queued",
       .playing = {"Z"},
       .held = {"free", "M"}}}},
    {"a main-path request interrupts only when every zone job is of a lower tier",
     {{.op = "admit", .name = "A", .tier = S, .zones = {kZoneA}, .expect = "start", .playing = {"A"}},
      {.op = "admit", .name = "B", .tier = S, .zones = {kZoneB}, .expect = "start", .playing = {"A", "B"}},
      {.op = "admitAll", .name = "live", .tier = L, .zones = {kZoneA}, .kind = Kind::live, .expect = "interrupt A B"},
      {.op = "admit", .name = "C", .tier = B, .zones = {kZoneA}, .expect = "start", .playing = {"C"}},
      {.op = "admitAll",
       .name = "seq",
       .tier = B,
       .zones = {kZoneB},
       .kind = Kind::sequence,
       .expect = "queued",
       .playing = {"C"},
       .held = {"seq"}}}},
    {"a main-path request starts when nothing plays in zones, even with requests held",
     {{.op = "admit", .name = "H", .tier = B, .zones = {kZoneA}, .blocked = true, .expect = "queued", .held = {"H"}},
      {.op = "admitAll", .name = "M", .tier = S, .kind = Kind::noRoute, .expect = "start", .held = {"H"}}}},
    {"restart walk stops at a held main-path request",
     {{.op = "admit", .name = "busyA", .tier = B, .zones = {kZoneA}, .expect = "start", .playing = {"busyA"}},
      {.op = "admit",
       .name = "inA",
       .tier = S,
       .zones = {kZoneA},
       .expect = "queued",
       .playing = {"busyA"},
       .held = {"inA"}},
      {.op = "admitAll",
       .name = "main",
       .tier = S,
       .kind = Kind::noRoute,
       .expect = "queued",
       .playing = {"busyA"},
       .held = {"inA", "main"}},
      {.op = "admit",
       .name = "inB",
       .tier = S,
       .zones = {kZoneB},
       .expect = "queued",
       .playing = {"busyA"},
       .held = {"inA", "main", "inB"}},
      {.op = "next", .expect = "", .playing = {"busyA"}, .held = {"inA", "main", "inB"}},
      {.op = "finish", .name = "busyA", .held = {"inA", "main", "inB"}},
      {.op = "next", .expect = "inA", .playing = {"inA"}, .held = {"main", "inB"}},
      {.op = "next", .expect = "", .playing = {"inA"}, .held = {"main", "inB"}},
      {.op = "finish", .name = "inA", .held = {"main", "inB"}},
      {.op = "next", .expect = "main", .held = {"inB"}}}},
    {"two held requests for one free zone: the first starts; requests in other zones pass",
     {{.op = "admit",
       .name = "one",
       .tier = B,
       .zones = {kZoneA},
       .blocked = true,
       .expect = "queued",
       .held = {"one"}},
      {.op = "admit",
       .name = "two",
       .tier = B,
       .zones = {kZoneA},
       .blocked = true,
       .expect = "queued",
       .held = {"one", "two"}},
      {.op = "admit",
       .name = "three",
       .tier = S,
       .zones = {kZoneB},
       .blocked = true,
       .expect = "queued",
       .held = {"one", "two", "three"}},
      {.op = "next", .expect = "one three", .playing = {"one", "three"}, .held = {"two"}}}},
    {"finish and removeHeld with unknown or matching ids",
     {{.op = "admit", .name = "P", .tier = B, .zones = {kZoneA}, .expect = "start", .playing = {"P"}},
      {.op = "admit", .name = "W", .tier = B, .zones = {kZoneA}, .expect = "queued", .playing = {"P"}, .held = {"W"}},
      {.op = "finish", .name = "W", .playing = {"P"}, .held = {"W"}},
      {.op = "removeHeld", .name = "P", .playing = {"P"}, .held = {"W"}},
      {.op = "removeHeld", .name = "W", .playing = {"P"}},
      {.op = "finish", .name = "P"}}},
};

PlayRequest requestFor(const Line& line)
{
    PlayRequest request{
        .title = line.name, .tier = line.kind == Kind::live ? PlayTier::liveMic : line.tier, .collapseKey = line.key};
    if (line.kind != Kind::noRoute)
        request.route = ZoneRoute{line.zones, {}};
    if (line.kind == Kind::sequence)
        request.sequence = std::make_shared<SequencePlayback>(QUuid::createUuid(), std::vector<SequenceMixer::Step>{});
    return request;
}

TEST(ZoneScheduler, ScriptedAdmissions)
{
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.what);
        ZoneScheduler scheduler;
        std::map<std::string, QUuid> ids;
        std::map<QUuid, std::string> names;
        const auto titles = [](const std::vector<PlayRequest>& requests) {
            std::vector<std::string> result;
            for (const PlayRequest& r : requests)
                result.push_back(r.title);
            return result;
        };
        for (const Line& line : script.lines) {
            SCOPED_TRACE(line.op + " " + line.name);
            if (line.op == "admit" || line.op == "admitAll") {
                const PlayRequest request = requestFor(line);
                EXPECT_EQ(ZoneScheduler::isMainPath(request), line.kind != Kind::zoned);
                ids[line.name] = request.id;
                names[request.id] = line.name;
                const auto admission =
                    line.op == "admit" ? scheduler.admit(request, line.blocked) : scheduler.admitAllZones(request);
                std::string said;
                using A = ZoneScheduler::Admission;
                if (auto* i = std::get_if<A::Interrupt>(&admission.value)) {
                    said = "interrupt";
                    for (const QUuid& id : i->ids)
                        said += " " + names[id];
                } else if (std::holds_alternative<A::StartNow>(admission.value)) {
                    said = "start";
                } else if (std::holds_alternative<A::Queued>(admission.value)) {
                    said = "queued";
                } else {
                    said = "collapsed";
                }
                EXPECT_EQ(said, line.expect);
            } else if (line.op == "finish") {
                scheduler.finish(ids.at(line.name));
            } else if (line.op == "removeHeld") {
                scheduler.removeHeld(ids.at(line.name));
            } else {
                EXPECT_EQ(joined(titles(scheduler.nextToStart(line.blocked)), " "), line.expect);
            }
            EXPECT_EQ(titles(scheduler.playing), line.playing);
            EXPECT_EQ(titles(scheduler.held), line.held);
        }
    }
}

} // namespace
} // namespace orvane
