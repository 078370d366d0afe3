// Launch with a big show: open a library and fetch the library lists the views start from.
// Beside it, a raw SQLite read of the same rows (every column of every announcement and cue,
// copied out), measured in the same run in turns with the opens, after a warming round of both
// (the counter "x_raw", the median of the ratios, with "x_raw_min" and "x_raw_max"; each side's
// processor milliseconds as "ms" and "raw_ms", with their min and max). Two shows: 10,000 announcements,
// 2,000 cues and 100,000 play log rows (goal: within twice the raw read), and 2,000
// announcements, 5,000 cues and 60,000 play log rows (goal: within 1.5 times).
//
// The queries the operator's pages repeat: the status header's newest finished play (after
// every save; goal under 1 ms at 60,000 plays, measured beside the same query at 300 plays) and
// the log page's one day.

#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/main/LogDayList.h"
#include "Orvane/ui/main/StatusHeaderModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace orvane;

const SystemClock& clock()
{
    static const SystemClock c;
    return c;
}

struct Show {
    int announcements;
    int cues;
    int plays;
    bool operator<(const Show& o) const
    {
        return std::tie(announcements, cues, plays) < std::tie(o.announcements, o.cues, o.plays);
    }
};

constexpr Show kBigShow{10000, 2000, 100000};
constexpr Show kFairShow{2000, 5000, 60000};

// Built once per run of the benchmark program. Plays are one an hour back from the start, each
// top-level row with a step row under every tenth; the newest is still playing.
std::filesystem::path library(const Show& show)
{
    static int argc = 1;
    static char name[] = "orvane_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    static std::map<Show, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[show];
    const bool fresh = !dir;
    if (fresh)
        dir = std::make_unique<QTemporaryDir>();
    const std::filesystem::path b = std::filesystem::path(dir->path().toStdString()) / "Orvane";
    if (!fresh)
        return b;
    auto store = LibraryStore::open(b, false, clock());
    if (!store)
        return b;
    auto& context = (*store)->context();
    const TimePoint start = clock().now();
    std::vector<QUuid> ids;
    for (int i = 0; i < show.announcements; ++i) {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = "Announcement " + std::to_string((i * 7919) % show.announcements);
        a.sourceFile = "Originals/" + std::to_string(i) + ".wav";
        a.cacheFile = "Cache/" + std::to_string(i) + ".caf";
        a.createdAt = start;
        a.contentHash = std::string(64, 'a');
        a.sourceKindRaw = "imported";
        a.waveform = QByteArray(1024, '\x10');
        ids.push_back(a.id);
        context.insert(std::move(a));
    }
    for (int i = 0; i < show.cues; ++i)
        context.insert(Cue{QUuid::createUuid(), ids[std::size_t(i % show.announcements)], true, std::nullopt,
                           QByteArray(120, 'r'), std::nullopt, start + std::chrono::seconds(i)});
    for (int i = 0; i < show.plays; ++i) {
        const QUuid id = QUuid::createUuid();
        const TimePoint at = start - std::chrono::hours(i);
        context.insert(PlaybackEvent{id, at, at + std::chrono::seconds(20), "Announcement",
                                     ids[std::size_t(i % 10000 % show.announcements)], "schedule", std::nullopt,
                                     std::nullopt, i == 0 ? "playing" : "played", "", std::nullopt});
        if (i % 10 == 0)
            context.insert(PlaybackEvent{QUuid::createUuid(), at + std::chrono::seconds(1), std::nullopt, "Step",
                                         std::nullopt, "schedule", std::nullopt, std::nullopt, "played", "", id});
    }
    (void)(*store)->save();
    return b;
}

std::filesystem::path bigLibraryFile()
{
    return library(kBigShow);
}

// Every column of every row of a table, read with the SQLite library alone and copied out.
struct RawCell {
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;
};
using RawRows = std::vector<std::vector<RawCell>>;

std::size_t rawReadTable(sqlite3* db, const char* table, RawRows& rows)
{
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string("SELECT * FROM \"") + table + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return 0;
    const std::size_t before = rows.size();
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        std::vector<RawCell> row(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                row[std::size_t(c)].integer = sqlite3_column_int64(statement, c);
                break;
            case SQLITE_FLOAT:
                row[std::size_t(c)].real = sqlite3_column_double(statement, c);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, c));
                row[std::size_t(c)].bytes.assign(data ? data : "", std::size_t(sqlite3_column_bytes(statement, c)));
                break;
            }
            default:
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows.size() - before;
}

// The raw read of both tables. The connection and the rows read stay with the caller, so that
// closing and freeing them can happen outside the timed part, as with the store.
struct RawRead {
    sqlite3* db = nullptr;
    RawRows rows;
    RawRead() = default;
    RawRead(const RawRead&) = delete;
    RawRead& operator=(const RawRead&) = delete;
    ~RawRead() { sqlite3_close(db); }
};

std::size_t rawRead(const std::filesystem::path& base, RawRead& read)
{
    if (sqlite3_open_v2((base / "Orvane.store").c_str(), &read.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 0;
    return rawReadTable(read.db, "Announcement", read.rows) + rawReadTable(read.db, "Cue", read.rows);
}

std::size_t rawRead(const std::filesystem::path& base)
{
    RawRead read;
    return rawRead(base, read);
}

// Processor time of this thread, so that other work on the machine does not skew the ratio.
double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void rawSqliteRead(benchmark::State& state, const Show& show)
{
    const auto base = library(show);
    for (auto _ : state) {
        if (rawRead(base) != std::size_t(show.announcements + show.cues)) {
            state.SkipWithError("library incomplete");
            return;
        }
    }
}

// One open of the store and fetch of both lists, checked; the processor time it took, or a
// negative number with the reason in `error`. The store and the lists are released after the
// time is taken.
double openAndFetchOnce(const std::filesystem::path& base, const Show& show, std::string& error)
{
    const double start = threadMilliseconds();
    auto store = LibraryStore::open(base, false, clock());
    if (!store) {
        error = store.error().message;
        return -1;
    }
    auto announcements = (*store)->allAnnouncements();
    auto cues = (*store)->allCues();
    const double took = threadMilliseconds() - start;
    if (announcements.size() != std::size_t(show.announcements) || cues.size() != std::size_t(show.cues)) {
        error = "library incomplete";
        return -1;
    }
    benchmark::DoNotOptimize(announcements.data());
    benchmark::DoNotOptimize(cues.data());
    return took;
}

// The raw read timed the same way: its connection and rows are released after the time is taken.
double rawReadOnce(const std::filesystem::path& base, const Show& show, std::string& error)
{
    const double start = threadMilliseconds();
    RawRead read;
    const std::size_t rows = rawRead(base, read);
    const double took = threadMilliseconds() - start;
    if (rows != std::size_t(show.announcements + show.cues)) {
        error = "library incomplete";
        return -1;
    }
    benchmark::DoNotOptimize(read.rows.data());
    return took;
}

// Ours and the raw read measured side by side, in turns: each round times two opens and two raw
// reads, as ours, raw, raw, ours in one round and raw, ours, ours, raw in the next (processor
// time of this thread, so that other work on the machine counts little; the order cancels a
// drift of the machine's speed over the round, and each side follows the other's release as
// often as its own). Both sides are timed alike: from nothing open to every row in hand, with
// closing and freeing after the time is taken. The round's ratio is that of the sums. One
// untimed round before warms the page cache for both.
// Counters: the median ratio "x_raw" with "x_raw_min" and "x_raw_max", and each side's
// milliseconds a read ("ms", "raw_ms") as min, median and max.
void openAndFetch(benchmark::State& state, const Show& show)
{
    const auto base = library(show);
    std::string error;
    if (openAndFetchOnce(base, show, error) < 0 || rawReadOnce(base, show, error) < 0) {
        state.SkipWithError(error.empty() ? "library incomplete" : error.c_str());
        return;
    }
    std::vector<double> ratios, ours, raws;
    bool oursFirst = true;
    for (auto _ : state) {
        // The benchmark's own time is that of the round.
        double first, second, raw;
        if (oursFirst) {
            first = openAndFetchOnce(base, show, error);
            raw = rawReadOnce(base, show, error) + rawReadOnce(base, show, error);
            second = openAndFetchOnce(base, show, error);
        } else {
            raw = rawReadOnce(base, show, error);
            first = openAndFetchOnce(base, show, error);
            second = openAndFetchOnce(base, show, error);
            raw += rawReadOnce(base, show, error);
        }
        oursFirst = !oursFirst;
        if (first < 0 || second < 0 || raw < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        ours.push_back((first + second) / 2);
        raws.push_back(raw / 2);
        ratios.push_back((first + second) / std::max(raw, 1e-3));
    }
    if (ratios.empty())
        return;
    const auto put = [&](const std::string& name, std::vector<double>& values) {
        std::ranges::sort(values);
        const std::size_t n = values.size();
        state.counters[name] = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        state.counters[name + "_min"] = values.front();
        state.counters[name + "_max"] = values.back();
    };
    put("x_raw", ratios);
    put("ms", ours);
    put("raw_ms", raws);
}

void BM_RawSqliteReadOfTheSameRows(benchmark::State& state)
{
    rawSqliteRead(state, kBigShow);
}
BENCHMARK(BM_RawSqliteReadOfTheSameRows)->Unit(benchmark::kMillisecond);

void BM_OpenBigLibraryAndFetchIt(benchmark::State& state)
{
    openAndFetch(state, kBigShow);
}
BENCHMARK(BM_OpenBigLibraryAndFetchIt)->Unit(benchmark::kMillisecond)->Iterations(11);

void BM_RawSqliteReadOf2000ItemsAnd5000Cues(benchmark::State& state)
{
    rawSqliteRead(state, kFairShow);
}
BENCHMARK(BM_RawSqliteReadOf2000ItemsAnd5000Cues)->Unit(benchmark::kMillisecond);

void BM_OpenLibraryOf2000ItemsAnd5000CuesAndFetchIt(benchmark::State& state)
{
    openAndFetch(state, kFairShow);
}
BENCHMARK(BM_OpenLibraryOf2000ItemsAnd5000CuesAndFetchIt)->Unit(benchmark::kMillisecond)->Iterations(101);

void BM_FetchLibraryOnOpenStore(benchmark::State& state)
{
    auto store = LibraryStore::open(bigLibraryFile(), false, clock());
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

// A view refresh: the list the view holds keeps its objects live, so rows are not decoded again.
void BM_RefetchLibraryWhileViewsHoldIt(benchmark::State& state)
{
    auto store = orvane::LibraryStore::open(bigLibraryFile(), false, clock());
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

// The status header's "last play" line, as it is asked after every save, on an open store
// holding the given number of plays (the anchor: 300).
void BM_StatusHeaderLastPlay(benchmark::State& state)
{
    const int plays = int(state.range(0));
    auto store = LibraryStore::open(library(Show{2000, 5000, plays}), false, clock());
    if (!store) {
        state.SkipWithError(store.error().message.c_str());
        return;
    }
    for (auto _ : state) {
        auto last = newestFinishedPlay(**store);
        if (!last) {
            state.SkipWithError("no last play");
            return;
        }
        benchmark::DoNotOptimize(last->at);
    }
}
BENCHMARK(BM_StatusHeaderLastPlay)->ArgName("plays")->Arg(300)->Arg(60000)->Unit(benchmark::kMicrosecond);

// The log page's one day (24 plays and their steps) of a 60,000-play history.
void BM_LogPageOneDay(benchmark::State& state)
{
    auto store = LibraryStore::open(library(kFairShow), false, clock());
    if (!store) {
        state.SkipWithError(store.error().message.c_str());
        return;
    }
    const TimePoint end = clock().now() - std::chrono::hours(24 * 100);
    const LogDayList::DayRange day{end - std::chrono::hours(24), end};
    for (auto _ : state) {
        auto events = LogDayList::fetchDay(**store, day);
        if (events.plays.empty()) {
            state.SkipWithError("no plays that day");
            return;
        }
        benchmark::DoNotOptimize(events.plays.data());
    }
}
BENCHMARK(BM_LogPageOneDay)->Unit(benchmark::kMicrosecond);

} // namespace
