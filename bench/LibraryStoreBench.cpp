// Launch with a big show: open a library whose store holds 10,000 announcements, 2,000 cues
// and 100,000 play log rows, and fetch the library lists the views start from. Beside it, a raw
// SQLite read of the same rows (every column of every announcement and cue, copied out); goal:
// opening and fetching within twice that raw read (the counter "x_raw").

#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/store/LibraryStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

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

// Every column of every row of a table, read with the SQLite library alone and copied out.
std::size_t rawReadTable(sqlite3* db, const char* table)
{
    struct Cell {
        std::int64_t integer = 0;
        double real = 0;
        std::string bytes;
    };
    std::vector<std::vector<Cell>> rows;
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string("SELECT * FROM \"") + table + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        std::vector<Cell> row(static_cast<std::size_t>(columns));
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
    return rows.size();
}

std::size_t rawRead(const std::filesystem::path& base)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((base / "Orvane.store").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    const std::size_t rows = rawReadTable(db, "Announcement") + rawReadTable(db, "Cue");
    sqlite3_close(db);
    return rows;
}

// Processor time of this thread, so that other work on the machine does not skew the ratio.
double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double rawReadMilliseconds(const std::filesystem::path& base)
{
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        const double start = threadMilliseconds();
        benchmark::DoNotOptimize(rawRead(base));
        best = std::min(best, threadMilliseconds() - start);
    }
    return best;
}

void BM_RawSqliteReadOfTheSameRows(benchmark::State& state)
{
    const auto base = bigLibrary();
    for (auto _ : state) {
        if (rawRead(base) != 12000) {
            state.SkipWithError("library incomplete");
            return;
        }
    }
}
BENCHMARK(BM_RawSqliteReadOfTheSameRows)->Unit(benchmark::kMillisecond);

void BM_OpenBigLibraryAndFetchIt(benchmark::State& state)
{
    const auto base = bigLibrary();
    double best = 1e300;
    for (auto _ : state) {
        const double start = threadMilliseconds();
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
        best = std::min(best, threadMilliseconds() - start);
    }
    // The raw read measured beside it, in the same run: how many times its processor time this
    // took (the best of each, so neither counts time the machine spent elsewhere).
    state.counters["x_raw"] = best / rawReadMilliseconds(base);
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
