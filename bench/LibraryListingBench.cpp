// The library list of a big show: 10,000 announcements (with 2,000 schedules and 100
// sequences), searched, filtered and sorted as the page recomputes it on every update.

#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/ui/library/LibraryListing.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace orvane;

// Fills one library on disk and times listAnnouncements over it. The first case to run pays for
// filling the store, before its timed loop starts; later cases share the same rows, held in memory
// in `all`. A case differs from the others just in its filter, sort key and search text, and the
// store is passed along with the rows. Nothing here changes the store once it is filled, so the
// cases can run in any order.
struct BigLibrary {
    QTemporaryDir dir;
    SystemClock clock;
    std::unique_ptr<LibraryStore> store;
    std::vector<Live<Announcement>> all;
};

BigLibrary& bigLibrary()
{
    // QCoreApplication keeps using argc and argv after its constructor, so they are static and
    // outlive this call.
    static int argc = 1;
    static char name[] = "orvane_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    static BigLibrary library = [] {
        BigLibrary b;
        b.store =
            std::move(*LibraryStore::open(std::filesystem::path(b.dir.path().toStdString()) / "Orvane", true, b.clock));
        auto& context = b.store->context();
        const char* chimes[] = {"builtin:twoTone", "builtin:singleBell", "none"};
        // Remainders of i vary the rows: row 10 is "gate 10 notice", 10 seconds long, music and
        // has a cue; row 11 is "Gate 11 notice", speech and has none.
        for (int i = 0; i < 10000; ++i) {
            Announcement a;
            a.id = QUuid::createUuid();
            a.title = (i % 2 ? "Gate " : "gate ") + std::to_string(i % 997) + " notice";
            a.notes = "Announcement " + std::to_string(i);
            a.duration = double(i % 300);
            a.loudnessLUFS = -14.0 - double(i % 20);
            if (i % 4)
                a.chimeOverrideRaw = chimes[i % 3];
            a.sourceKindRaw = i % 3 ? "imported" : "generated";
            a.sourceDetail = "file " + std::to_string(i) + ".wav";
            a.kindRaw = i % 5 ? "speech" : "music";
            a.createdAt = b.clock.now();
            const auto row = context.insert(std::move(a));
            // The announcement was moved into the context, so its id is read from the inserted
            // row.
            if (i % 5 == 0)
                context.insert(Cue{QUuid::createUuid(), row->id, true, std::nullopt, {}, std::nullopt, b.clock.now()});
        }
        for (int s = 0; s < 100; ++s) {
            std::vector<SequenceStep> list(3);
            // These ids are fresh, so the steps refer to none of the announcements above.
            for (auto& step : list)
                step.announcementID = QUuid::createUuid();
            context.insert(PlaySequence::make(QUuid::createUuid(), "Sequence " + std::to_string(s), "", std::nullopt,
                                              list, std::nullopt, b.clock.now()));
        }
        b.store->save();
        b.all = b.store->allAnnouncements();
        return b;
    }();
    return library;
}

void listing(benchmark::State& state, const char* filter, const char* sort, const char* search)
{
    BigLibrary& b = bigLibrary();
    const ListingOptions options{search, filter, sort, false};
    for (auto _ : state) {
        auto rows = listAnnouncements(b.all, options, *b.store);
        benchmark::DoNotOptimize(rows.data());
    }
    // One more call outside the timed loop counts the rows, so a case that matches nothing shows
    // as 0 and not just as a fast time.
    state.counters["rows"] = double(listAnnouncements(b.all, options, *b.store).size());
}

} // namespace

// The captured arguments are filter, sort key and search text, in that order.
BENCHMARK_CAPTURE(listing, speech_by_title, "speech", "title", "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listing, unused_by_chime, "unused", "chime", "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listing, all_by_source, "all", "source", "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listing, search_music_by_length, "music", "length", "gate 1")->Unit(benchmark::kMillisecond);
