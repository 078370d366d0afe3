// Launch with a big show: open a library whose store holds 10,000 announcements, 2,000 cues
// and 100,000 play log rows, and fetch the library lists the views start from.

#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/store/LibraryStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace orvane;

const SystemClock& clock()
{
    static const SystemClock c;
    return c;
}

// Built once per run of the benchmark program.
std::filesystem::path bigLibrary()
{
    static int argc = 1;
    static char name[] = "orvane_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    static QTemporaryDir dir;
    static const std::filesystem::path base = [] {
        const std::filesystem::path b = std::filesystem::path(dir.path().toStdString()) / "Orvane";
        auto store = LibraryStore::open(b, false, clock());
        if (!store)
            return b;
        auto& context = (*store)->context();
        const TimePoint start = clock().now();
        std::vector<QUuid> ids;
        for (int i = 0; i < 10000; ++i) {
            Announcement a;
            a.id = QUuid::createUuid();
            a.title = "Announcement " + std::to_string((i * 7919) % 10000);
            a.sourceFile = "Originals/" + std::to_string(i) + ".wav";
            a.cacheFile = "Cache/" + std::to_string(i) + ".caf";
            a.createdAt = start;
            a.contentHash = std::string(64, 'a');
            a.sourceKindRaw = "imported";
            a.waveform = QByteArray(1024, '\x10');
            ids.push_back(a.id);
            context.insert(std::move(a));
        }
        for (int i = 0; i < 2000; ++i)
            context.insert(Cue{QUuid::createUuid(), ids[std::size_t(i)], true, std::nullopt, QByteArray(120, 'r'),
                               std::nullopt, start + std::chrono::seconds(i)});
        for (int i = 0; i < 100000; ++i)
            context.insert(PlaybackEvent{QUuid::createUuid(), start - std::chrono::minutes(i), start, "Announcement",
                                         ids[std::size_t(i % 10000)], "schedule", std::nullopt, std::nullopt, "played",
                                         "", std::nullopt});
        (*store)->save();
        return b;
    }();
    return base;
}

void BM_OpenBigLibraryAndFetchIt(benchmark::State& state)
{
    const auto base = bigLibrary();
    for (auto _ : state) {
        auto store = LibraryStore::open(base, false, clock());
        if (!store) {
            state.SkipWithError(store.error().message.c_str());
            return;
        }
        auto announcements = (*store)->allAnnouncements();
        auto cues = (*store)->allCues();
        if (announcements.size() != 10000 || cues.size() != 2000) {
            state.SkipWithError("library incomplete");
            return;
        }
        benchmark::DoNotOptimize(announcements.data());
    }
}
BENCHMARK(BM_OpenBigLibraryAndFetchIt)->Unit(benchmark::kMillisecond);

void BM_FetchLibraryOnOpenStore(benchmark::State& state)
{
    auto store = LibraryStore::open(bigLibrary(), false, clock());
    if (!store) {
        state.SkipWithError(store.error().message.c_str());
        return;
    }
    for (auto _ : state) {
        auto announcements = (*store)->allAnnouncements();
        benchmark::DoNotOptimize(announcements.data());
    }
}
BENCHMARK(BM_FetchLibraryOnOpenStore)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A view refresh: the list the view holds keeps its objects live, so rows are not decoded again.
void BM_RefetchLibraryWhileViewsHoldIt(benchmark::State& state)
{
    auto store = orvane::LibraryStore::open(bigLibrary(), false, clock());
    if (!store) {
        state.SkipWithError(store.error().message.c_str());
        return;
    }
    auto held = (*store)->allAnnouncements();
    for (auto _ : state) {
        auto announcements = (*store)->allAnnouncements();
        benchmark::DoNotOptimize(announcements.data());
    }
}
BENCHMARK(BM_RefetchLibraryWhileViewsHoldIt)->Unit(benchmark::kMillisecond);

} // namespace
