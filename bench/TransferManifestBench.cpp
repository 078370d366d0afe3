// Writing and reading an export manifest of 2,000 announcements and 5,000 schedules (goal:
// under 100 ms each).

#include "Orvane/transfer/TransferManifest.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace orvane;
using namespace std::chrono_literals;

// Builds one large manifest in memory and times turning it into bytes and turning those bytes
// back, with no file written here. Each benchmark builds its manifest before the timed loop, so
// making ids and strings stays out of the figures. The write side encodes the same manifest on
// each pass, and the read side decodes one string that was encoded once.
TransferManifest bigManifest()
{
    TransferManifest m;
    m.exportedAt = TimePoint(std::chrono::seconds(1749894000));
    m.appVersion = "1.0";
    for (int i = 0; i < 2000; ++i) {
        TransferManifest::Item item;
        item.id = QUuid::createUuid();
        item.title = "Announcement number " + std::to_string(i);
        item.notes = "Read slowly; gate " + std::to_string(i % 12);
        item.file = "Audio/" + item.title + " (ABCD).m4a";
        item.sourceKind = "imported";
        item.sourceDetail = item.title + ".m4a";
        item.extraGainDB = 0.5 * (i % 7);
        item.kind = "speech";
        if (i % 3 == 0)
            item.chimeOverride = "builtin:twoTone";
        m.items.push_back(std::move(item));
    }
    for (int i = 0; i < 5000; ++i) {
        const auto start = m.exportedAt + std::chrono::hours(i);
        // Even cues repeat daily until 72 hours after their start, odd ones weekly with no end
        // given; cue 26 is daily at 02:30.
        Recurrence rule = i % 2 == 0 ? Recurrence::daily(TimeOfDay{i % 24, 30}, start, start + 72h)
                                     : Recurrence::weekly({2, 4, 6}, TimeOfDay{9, 15}, start);
        // Cues go round the items by index, so items 0 to 999 get three each (item 5 has cues 5,
        // 2005 and 4005) and the rest two.
        m.cues.push_back({m.items[i % 2000].id, "Cue " + std::to_string(i), i % 5 != 0, rule,
                          std::vector<std::string>{"Stage", "Bar"}});
    }
    return m;
}

void BM_WriteManifest(benchmark::State& state)
{
    const TransferManifest m = bigManifest();
    for (auto _ : state) {
        auto bytes = m.encode();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_WriteManifest)->Unit(benchmark::kMillisecond);

void BM_ReadManifest(benchmark::State& state)
{
    const std::string bytes = *bigManifest().encode();
    state.counters["bytes"] = double(bytes.size());
    for (auto _ : state) {
        auto m = TransferManifest::decode(bytes);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_ReadManifest)->Unit(benchmark::kMillisecond);

} // namespace
