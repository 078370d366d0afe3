// The scheduler lists due plays by asking a rule again and again from its previous answer
// (up to 500 a cue). This times 500 such calls on the densest rule an editor can make: every
// minute, all day.

#include "Orvane/model/schedule/Recurrence.h"

#include <benchmark/benchmark.h>

namespace {

using namespace orvane;

void BM_FiveHundredEveryMinutePlays(benchmark::State& state)
{
    const Calendar calendar("America/New_York", "en_US");
    // 2025-06-07 12:00 UTC; the rule starts well before it.
    const TimePoint from = fromReferenceSeconds(770990400);
    const auto rule = Recurrence::interval(1, {0, 0}, {0, 0}, std::nullopt, from - std::chrono::hours(24 * 30));
    for (auto _ : state) {
        TimePoint after = from;
        for (int i = 0; i < 500; ++i) {
            auto next = rule.nextOccurrence(after, calendar);
            if (!next) {
                state.SkipWithError("rule stopped playing");
                return;
            }
            after = *next;
        }
        benchmark::DoNotOptimize(after);
    }
}
BENCHMARK(BM_FiveHundredEveryMinutePlays)->Unit(benchmark::kMillisecond);

} // namespace
