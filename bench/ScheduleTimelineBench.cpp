// One 1 s redraw of the day timeline: 50 schedules every 5 minutes all day (14 400 rows), half
// the day already logged. With the per-day occurrence cache warm (every redraw after the
// first), only statuses, order and overlaps are computed; without it, everything.

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/schedule/ScheduleTimeline.h"

#include <benchmark/benchmark.h>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// The benchmarks time building a day's timeline rows in three ways: from ready lists with an
// occurrence cache, from the same lists without one, and through a day model that reads a store.
// All start from the same fixed day, with 50 cues and the plays of its first half. The cached and
// the model variants build the rows once before their loops, so that first build is not timed.
struct Day {
    Calendar calendar{"America/New_York", "en_US"};
    TimePoint day = TimePoint(std::chrono::seconds(1780286400)); // 2026-06-01 00:00 New York
    // Must stay declared after day, since members are initialised in declaration order.
    TimePoint now = day + 12h;
    std::vector<ScheduleTimeline::CueInfo> cues;
    std::vector<ScheduleTimeline::EventInfo> events;

    Day()
    {
        // Each cue is due 288 times, from 00:00 to 23:55, which makes 50 x 288 = 14 400 rows.
        for (int i = 0; i < 50; ++i) {
            cues.push_back({QUuid::createUuid(), "Announcement " + std::to_string(i),
                            Recurrence::interval(5, {0, 0}, {23, 55}, std::nullopt, day - 24h * 30), true, "Two-tone"});
            // Logs 144 plays a cue, 00:00 to 11:55; the strict comparison leaves noon out. Each is
            // stamped 2 s after its due time, so the two are never equal.
            for (auto at = day; at < now; at += 5min)
                events.push_back({cues.back().id, at + 2s, PlayOutcome::played});
        }
    }
};

void BM_TimelineRedrawCached(benchmark::State& state)
{
    Day d;
    ScheduleTimeline::OccurrenceCache cache;
    // 12:05 is a due time of every cue here; the fourth one is named as next.
    const ScheduleTimeline::NextFire next{d.now + 5min, d.cues[3].id};
    auto rows = ScheduleTimeline::rows(d.day, d.cues, d.events, d.now, next, d.calendar, &cache); // the first
    for (auto _ : state) {
        rows = ScheduleTimeline::rows(d.day, d.cues, d.events, d.now, next, d.calendar, &cache);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_TimelineRedrawCached)->Unit(benchmark::kMillisecond);

void BM_TimelineRedrawUncached(benchmark::State& state)
{
    Day d;
    const ScheduleTimeline::NextFire next{d.now + 5min, d.cues[3].id};
    for (auto _ : state) {
        auto rows = ScheduleTimeline::rows(d.day, d.cues, d.events, d.now, next, d.calendar);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_TimelineRedrawUncached)->Unit(benchmark::kMillisecond);

} // namespace

// The same day through the day view's model: the schedules, items and the day's plays fetched
// from a store (in memory) every redraw, then the rows.
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/schedule/ScheduleApp.h"
#include "Orvane/ui/schedule/ScheduleDayModel.h"

#include <QTemporaryDir>

namespace {

// The labels are constants, so the model's time holds no real chime lookup.
struct BenchApp final : ScheduleApp {
    std::string chimeLabel(const std::optional<ChimeChoice>&, const QUuid&) override { return "Two-tone chime"; }
    std::string sequenceChimeLabel(const PlaySequence&, const QUuid&) override { return "Two-tone chime"; }
    bool isLive() const override { return true; }
    bool isEngineRunning() const override { return true; }
    void play(const LibraryItem&) override { }
    void preview(const LibraryItem&, std::function<void()>) override { }
    void showToast(const std::string&) override { }
};

void BM_DayModelRedraw(benchmark::State& state)
{
    Day d;
    QTemporaryDir dir;
    // The store's clock stands at the day's noon, the same moment the rows are asked for.
    FakeClock clock(d.now);
    auto store =
        std::move(*LibraryStore::open(std::filesystem::path(dir.path().toStdString()) / "Library", true, clock));
    for (const auto& cue : d.cues) {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = cue.title;
        a.createdAt = d.now;
        // Inserted before its cue, which is made from the announcement's id.
        const auto announcement = store->context().insert(std::move(a));
        auto made = Cue::make(announcement->id, cue.recurrence, std::nullopt, d.now);
        // Replaces the new cue's id with the one from Day, because the events inserted below refer
        // to their cues by it.
        made.id = cue.id;
        store->context().insert(std::move(made));
    }
    for (const auto& event : d.events) {
        PlaybackEvent e;
        e.id = QUuid::createUuid();
        e.at = event.at;
        e.cueID = event.cueID;
        e.outcomeRaw = "played";
        store->context().insert(std::move(e));
    }
    // One save after the loops covers 50 announcements, 50 cues and 7200 events.
    store->save();
    BenchApp app;
    ScheduleDayModel model(*store, app, d.calendar, d.day);
    auto rows = model.rows(d.now, std::nullopt); // the first
    for (auto _ : state) {
        // The time passed in stays at noon, so each pass asks for the same rows.
        rows = model.rows(d.now, std::nullopt);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_DayModelRedraw)->Unit(benchmark::kMillisecond);

} // namespace
