// Importing a show of 60,000 announcements whose audio files are missing (each one fails at
// once), as the window runs it: the folder read and checked on the thread pool, then the import
// on the main thread's event loop. Figures: the reading ("read_ms"), the whole import
// ("import_ms"), and the longest the main thread went without serving its event loop
// ("longest_block_ms", goal under 100 ms), found by a zero-interval timer that notes every gap.
// Anchor, in the same run: the same import without a runner, all at once on the main thread
// ("at_once_block_ms"), and the folder check beside resolveInside for each item on its own
// ("check_ms", "resolve_each_ms").

#include "Orvane/base/Async.h"
#include "Orvane/base/Paths.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/transfer/ExportFolder.h"
#include "Orvane/transfer/ShowImport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using namespace orvane;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int kItems = 60'000;

struct BigShow {
    QTemporaryDir dir;
    fs::path folder;
};

const BigShow& bigShow()
{
    static int argc = 1;
    static char name[] = "orvane_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    static BigShow show = [] {
        BigShow s;
        s.folder = fs::path(s.dir.path().toStdString()) / "Big Show";
        fs::create_directories(s.folder / "Audio");
        TransferManifest m;
        m.exportedAt = TimePoint(std::chrono::seconds(1749894000));
        m.appVersion = "1.0";
        for (int i = 0; i < kItems; ++i) {
            TransferManifest::Item item;
            item.id = QUuid::createUuid();
            item.title = "Call " + std::to_string(i);
            item.file = "Audio/" + item.title + ".wav";
            item.sourceKind = "imported";
            item.sourceDetail = item.title + ".wav";
            m.items.push_back(std::move(item));
        }
        std::ofstream(s.folder / "manifest.json") << *m.encode();
        return s;
    }();
    return show;
}

// Runs `step` on the event loop until it calls `finished`, and gives the longest gap between
// two turns of the loop.
double longestBlockWhile(const std::function<void(std::function<void()> finished)>& step)
{
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(0);
    auto last = Steady::now();
    double longest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Steady::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    tick.start();
    bool done = false;
    step([&] {
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    const auto now = Steady::now();
    return std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
}

void BM_ImportBigShowOnTheEventLoop(benchmark::State& state)
{
    const BigShow& show = bigShow();
    SystemClock clock;
    const Calendar calendar("UTC", "en_US");
    double readMs = 0, importMs = 0, longest = 0, longest_atOnce = 0, checkMs = 0, resolveMs = 0;
    for (auto _ : state) {
        QTemporaryDir libraryDir;
        auto store = LibraryStore::open(fs::path(libraryDir.path().toStdString()) / "Orvane", false, clock);
        if (!store) {
            state.SkipWithError("the library could not be opened");
            return;
        }
        std::optional<TransferManifest> manifest;
        std::string readError;
        const auto readStart = Steady::now();
        longest = std::max(longest, longestBlockWhile([&](std::function<void()> finished) {
                               runInBackground(
                                   sharedBackgroundRunner(),
                                   [folder = show.folder] { return transfer::readExportFolder(folder); },
                                   [&, finished](std::expected<TransferManifest, TransferError> read) {
                                       if (read)
                                           manifest = std::move(*read);
                                       else
                                           readError = read.error().description();
                                       finished();
                                   });
                           }));
        readMs += std::chrono::duration<double, std::milli>(Steady::now() - readStart).count();
        if (!manifest) {
            state.SkipWithError(("the folder could not be read: " + readError).c_str());
            return;
        }
        const auto checkStart = Steady::now();
        benchmark::DoNotOptimize(transfer::checkManifest(*manifest, show.folder));
        checkMs += std::chrono::duration<double, std::milli>(Steady::now() - checkStart).count();
        const auto resolveStart = Steady::now();
        for (const auto& item : manifest->items)
            benchmark::DoNotOptimize(resolveInside(show.folder, item.file));
        resolveMs += std::chrono::duration<double, std::milli>(Steady::now() - resolveStart).count();
        transfer::ImportServices services;
        services.importAudio = [](const fs::path&, std::uintmax_t, LibraryStore&, const std::string&, SourceKind,
                                  const std::string&, Completion<transfer::ImportedAudioResult> done) {
            done(std::unexpected(std::string("not reached: every file is missing")));
        };
        services.manifestChecked = true;
        // The anchor: no runner, so nothing hands the main thread back.
        longest_atOnce =
            std::max(longest_atOnce, longestBlockWhile([&](std::function<void()> finished) {
                         transfer::importShow(show.folder, *manifest, **store, {}, clock.now(), calendar, services,
                                              [finished](transfer::ImportOutcome) { finished(); });
                     }));
        services.runner = &sharedBackgroundRunner();
        std::size_t failed = 0;
        const auto importStart = Steady::now();
        longest = std::max(longest, longestBlockWhile([&](std::function<void()> finished) {
                               transfer::importShow(show.folder, *manifest, **store, {}, clock.now(), calendar,
                                                    services, [&, finished](transfer::ImportOutcome outcome) {
                                                        if (outcome)
                                                            failed = outcome->failed.size();
                                                        finished();
                                                    });
                           }));
        importMs += std::chrono::duration<double, std::milli>(Steady::now() - importStart).count();
        if (failed != std::size_t(kItems)) {
            state.SkipWithError("not every item was handled");
            return;
        }
    }
    const double runs = double(state.iterations());
    state.counters["read_ms"] = readMs / runs;
    state.counters["import_ms"] = importMs / runs;
    state.counters["longest_block_ms"] = longest;
    state.counters["at_once_block_ms"] = longest_atOnce;
    state.counters["check_ms"] = checkMs / runs;
    state.counters["resolve_each_ms"] = resolveMs / runs;
}
BENCHMARK(BM_ImportBigShowOnTheEventLoop)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
