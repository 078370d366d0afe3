// A show day of 2,000 cues decided by the scheduler core in one look over the whole day (a
// computer that slept through it), and one firing of the schedule's timer with those cues.

#include "Orvane/playlogic/SchedulerCore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace orvane;
using namespace std::chrono;

// 2025-06-07 04:00 UTC, midnight in New York.
const TimePoint kDayStart = fromReferenceSeconds(770961600);

// 1,200 daily cues at spread-out minutes, 400 weekday cues, 300 interval cues (every 15 to 60
// minutes inside a daytime window) and 100 monthly cues.
std::vector<SchedulerCore::CueState> showCues()
{
    const TimePoint ruleStart = kDayStart - hours(24 * 30);
    std::vector<SchedulerCore::CueState> cues;
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t minuteOfDay = (i * 37) % 1440;
        const TimeOfDay time{minuteOfDay / 60, minuteOfDay % 60};
        Recurrence rule;
        if (i < 1200)
            rule = Recurrence::daily(time, ruleStart);
        else if (i < 1600)
            rule = Recurrence::weekly({2, 3, 4, 5, 6, 7}, time, ruleStart);
        else if (i < 1900)
            rule = Recurrence::interval(15 * (1 + i % 4), {8, i % 60}, {18, 0}, std::nullopt, ruleStart);
        else
            rule = Recurrence::monthly(1 + i % 5, 1 + i % 7, std::nullopt, time, ruleStart);
        cues.push_back({QUuid::createUuid(), std::move(rule), true, std::nullopt});
    }
    return cues;
}

void BM_DecideADayInOneLook(benchmark::State& state)
{
    const Calendar calendar("America/New_York", "en_US");
    const auto cues = showCues();
    const SchedulerCore core;
    std::size_t decided = 0;
    for (auto _ : state) {
        const auto decisions = core.decisions(cues, kDayStart, kDayStart + hours(24), false, calendar);
        decided = decisions.size();
        benchmark::DoNotOptimize(decisions.data());
    }
    state.counters["decisions"] = double(decided);
}
BENCHMARK(BM_DecideADayInOneLook)->Unit(benchmark::kMillisecond);

// One firing of the service's timer: the decisions of the last minute, then the next fire. The
// core keeps its occurrences from one firing to the next, as the service's core does; each
// iteration is the next minute's firing, from midday on. Goal: under 1 ms a firing.
void BM_OneLookAtAFire(benchmark::State& state)
{
    const Calendar calendar("America/New_York", "en_US");
    auto cues = showCues();
    const SchedulerCore core;
    TimePoint fire = kDayStart + hours(12);
    core.decisions(cues, fire - minutes(1), fire, false, calendar); // the firing before
    core.nextFire(cues, fire, calendar);
    std::size_t decided = 0;
    for (auto _ : state) {
        fire += minutes(1);
        const auto decisions = core.decisions(cues, fire - minutes(1), fire, false, calendar);
        const auto next = core.nextFire(cues, fire, calendar);
        decided += decisions.size();
        benchmark::DoNotOptimize(next);
    }
    state.counters["decisions"] = benchmark::Counter(double(decided), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneLookAtAFire)->Unit(benchmark::kMillisecond);

// The same firing worked out from nothing (a core that keeps nothing): every cue searched.
void BM_OneLookAtAFireFromNothing(benchmark::State& state)
{
    const Calendar calendar("America/New_York", "en_US");
    const auto cues = showCues();
    const TimePoint fire = kDayStart + hours(12) + minutes(1);
    for (auto _ : state) {
        const SchedulerCore core;
        const auto decisions = core.decisions(cues, fire - minutes(1), fire, false, calendar);
        const auto next = core.nextFire(cues, fire, calendar);
        benchmark::DoNotOptimize(decisions.data());
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(BM_OneLookAtAFireFromNothing)->Unit(benchmark::kMillisecond);

} // namespace
