// orvane-play: plays one item of a library on a PA sink through the playback service, as the
// application would from the operator's play button: the announcement at house loudness after
// the profile's chime and gap, with the profile's sound chain. Can first add an announcement
// from an audio file (measured like every import). Prints the log lines and the play log's
// rows, and exits 0 only when the item played to its end.

#include "Orvane/base/Clock.h"
#include "Orvane/base/DurationText.h"
#include "Orvane/base/Json.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/content/ImportPipeline.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "Orvane/playback/PlaybackService.h"

#include <QCoreApplication>
#include <QThread>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace orvane;

constexpr const char* kUsage = R"(Usage: orvane-play [options] LIBRARY-FOLDER

Plays one item of the library folder on a PA sink, as the operator's play button would: the
announcement at house loudness after the profile's chime and gap, through the profile's sound
chain. Prints the log lines and the play log's rows; exits 0 when the item played to its end,
1 when it did not (the reason is printed), 2 for wrong arguments.

Options:
  --import FILE     first add FILE to the library as a measured announcement (an identical
                    file already there is used as it is); it is played unless --item is given
  --title TEXT      the title of the announcement --import adds (default: the file's name)
  --item TEXT       the announcement or sequence to play, by its title or its id
  --sink UID        the sound server's sink to play on (default: the profile's PA device)
  --help            show this text
)";

// The parsed command line. An empty library means that none was given; an unset optional means
// that its option was absent, which run answers with a default or an error.
struct Options {
    std::string library;
    std::optional<std::string> importFile;
    std::optional<std::string> title;
    std::optional<std::string> item;
    std::optional<std::string> sink;
};

// Returns the exit code for a run that did not play to its end, so run can print the reason and
// leave in one statement. Wrong arguments are reported by main with 2 instead.
int fail(const std::string& message)
{
    fmt::print(stderr, "orvane-play: {}\n", message);
    return 1;
}

// Runs the event loop until `done` or the deadline; whether it happened.
template <class F> bool waitUntil(F done, std::chrono::milliseconds deadline)
{
    // The steady clock keeps the deadline right when the wall clock is set during the wait.
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the time, so one that already holds succeeds whatever the
    // deadline.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Events queued for this thread are handled only in this call while the tool waits; a
        // plain sleep would hold back the very callbacks that make the condition true.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents returns when nothing is pending, so this pause keeps the loop from using a
        // whole core.
        QThread::msleep(2);
    }
    return true;
}

// Tries the text as an id first, then as an exact title, so a title that looks like an id is still
// found when no item has that id. `why` is written only when nothing is returned.
std::optional<LibraryItem> findItem(LibraryStore& store, const std::string& text, std::string& why)
{
    if (const auto id = json::parseUuid(text)) {
        if (auto announcement = store.announcementWithID(*id))
            return LibraryItem{announcement};
        if (auto sequence = store.sequenceWithID(*id))
            return LibraryItem{sequence};
    }
    // Announcements and sequences are gathered together, because titles can repeat within and
    // across the two. One announcement and one sequence both titled "Closing" make two matches,
    // and the caller is asked for an id rather than given an arbitrary one.
    std::vector<LibraryItem> found;
    for (auto& a : store.allAnnouncements())
        if (a->title == text)
            found.push_back(LibraryItem{a});
    for (auto& s : store.allSequences())
        if (s->title == text)
            found.push_back(LibraryItem{s});
    if (found.size() == 1)
        return found.front();
    why = found.empty() ? "no announcement or sequence is titled or has the id \"" + text + "\""
                        : fmt::format("{} items are titled \"{}\"; give the id of one", found.size(), text);
    return std::nullopt;
}

// Makes a blocking call of the import by running the event loop until its callback has stored a
// result. options.importFile must be set. On failure the reason is already printed, so the caller
// only has to leave with 1.
std::optional<Live<Announcement>> importFile(LibraryStore& store, const Options& options)
{
    // The outer optional is unset while the import runs; the expected inside then tells success
    // from failure. It must be tested in that order.
    std::optional<std::expected<ImportPipeline::ImportResult, ImportPipeline::ImportError>> result;
    ImportPipeline::importAudio(options.importFile.value(), store, options.title, SourceKind::imported, std::nullopt,
                                [&](auto r) { result = std::move(r); });
    waitUntil([&] { return result.has_value(); }, std::chrono::minutes(10));
    if (!result) {
        fail("the import of " + *options.importFile + " did not finish");
        return std::nullopt;
    }
    if (!*result) {
        fail("could not add " + *options.importFile + ": " + result->error().description);
        return std::nullopt;
    }
    const auto& a = (*result)->announcement;
    fmt::print("{} \"{}\" ({}, {:.1f} LUFS, id {})\n",
               (*result)->kind == ImportPipeline::ImportResult::Kind::added ? "Added" : "Already in the library:",
               a->title, formatMinutesSeconds(a->duration), a->loudnessLUFS, json::uuidText(a->id));
    return a;
}

// Prints the rows from `since` on, in order of time, which keeps the rows of earlier runs on the
// same library out. If the fetch fails nothing is printed, and the exit code is not affected.
void printRows(LibraryStore& store, TimePoint since)
{
    auto fetched = store.context().fetch<PlaybackEvent>();
    if (!fetched)
        return;
    std::vector<Live<PlaybackEvent>> rows;
    for (auto& row : *fetched)
        if (row->at >= since)
            rows.push_back(row);
    // Rows with the same time keep the order in which they were fetched.
    std::ranges::stable_sort(rows, [](const auto& a, const auto& b) { return a->at < b->at; });
    fmt::print("Play log:\n");
    // A row with a parent is indented by two more spaces. Its place still comes from its time
    // alone, not from where its parent stands.
    for (const auto& row : rows)
        fmt::print("  {}{} · {} · {}{}\n", row->parentID ? "  " : "", row->announcementTitle, row->outcomeRaw,
                   row->triggerRaw, row->detail.empty() ? "" : " · " + row->detail);
}

// Settles the library, the item and the sink's name before it connects to the sound server, so a
// wrong choice there ends the run without opening a stream. The locals are destroyed in reverse
// order: the service goes before the engine, and the engine before the hardware, executor, store
// and clock declared above it.
int run(const Options& options)
{
    SystemClock clock;
    QtMainExecutor executor;
    // Opening makes a library where there is none: a mistyped folder must not become one.
    if (!std::filesystem::is_directory(options.library))
        return fail("no library folder at " + options.library);
    auto opened = LibraryStore::open(options.library, false, clock);
    if (!opened)
        return fail("cannot open the library at " + options.library + ": " + opened.error().message);
    LibraryStore& store = **opened;
    const TimePoint since = clock.now();

    std::optional<LibraryItem> item;
    if (options.importFile) {
        auto added = importFile(store, options);
        if (!added)
            return 1;
        item = LibraryItem{*added};
    }
    // An item named explicitly replaces the imported one as the thing to play; the import has been
    // done by then all the same.
    if (options.item) {
        std::string why;
        item = findItem(store, *options.item, why);
        if (!item)
            return fail(why);
    }
    if (!item)
        return fail("nothing to play: give --item or --import (see --help)");

    const auto profile = store.currentProfile();
    const std::string uid = options.sink.value_or(profile->deviceUID);
    if (uid.empty())
        return fail("the profile names no PA device; give one with --sink UID");

    std::string why;
    auto hardware = PulseAudioHardware::connect(&why);
    if (!hardware)
        return fail("no sound server: " + why);
    auto stream = PulseOutputStream::connect(&why);
    if (!stream)
        return fail("no sound server: " + why);
    std::optional<AudioDevice> device;
    // The look-up is repeated for up to two seconds while events are handled, so a sink that shows
    // up shortly after connecting is still found. The condition stores the device as it tests for
    // it.
    waitUntil([&] { return (device = AudioDevice::find(*hardware, uid)).has_value(); }, std::chrono::seconds(2));
    if (!device)
        return fail("no sink \"" + uid + "\" on the sound server");

    PAEngine engine(*hardware, std::move(stream), clock, executor);
    engine.log = [](const std::string& line) { fmt::print("{}\n", line); };
    // Each event goes both to the terminal and into the library's own log.
    engine.onEvent = [&](const SystemEventNote& note) {
        fmt::print("Event: {} ({}){}\n", note.title, note.source, note.detail.empty() ? "" : ": " + note.detail);
        store.logSystemEvent(note.title, note.outcome, note.source, note.detail);
    };
    engine.setChain(processing(*profile));
    // Only a map of exactly two entries is used: {2, 3} is passed on as it is, while an empty map
    // or one of four entries becomes {0, 1}.
    engine.setChannelMap(profile->channelMap.size() == 2
                             ? std::vector<int>{int(profile->channelMap[0]), int(profile->channelMap[1])}
                             : std::vector<int>{0, 1});
    engine.applyChannelMap();
    if (auto pinned = engine.pin(*device); !pinned)
        return fail("Pin failed: " + describe(pinned.error()));

    PlaybackService service(engine, store, clock);
    service.log = [](const std::string& line) { fmt::print("{}\n", line); };
    std::optional<PlayOutcome> outcome;
    // The handler in place once the service has been built is copied and called first, then the
    // outcome is noted for the wait below. Assigning a new handler without that call would cut the
    // old one off. This has to be done before play, or an early end could be missed.
    auto record = engine.onPlaybackEnded;
    engine.onPlaybackEnded = [&, record](const PlayRequest& request, PlayOutcome o) {
        record(request, o);
        outcome = o;
    };

    const auto decision =
        service.play(*item, PlayTrigger::manual, PlayTier::board, std::nullopt, std::nullopt, std::nullopt, false);
    // Without a decision there is no end to wait for, and a wait here could last the full 24
    // hours.
    if (decision)
        waitUntil([&] { return outcome.has_value(); }, std::chrono::hours(24));
    // Let the stream hand the tail to the sink before it closes.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    engine.unpin();
    printRows(store, since);

    // An unset outcome compares unequal to played, so a refused or unfinished play falls through
    // to the failures below.
    if (outcome == PlayOutcome::played)
        return 0;
    if (outcome)
        return fail("not played to its end: " + std::string(rawValue(*outcome)));
    return fail("not played (see the log above)");
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before arguments() is read and before waitUntil handles events.
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString arg = args[i];
        // Takes the next argument whatever it looks like and moves the loop past it, so "--title
        // --item" sets the title to "--item".
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i].toStdString();
        };
        // Points at the field that the option fills, so the missing-value check below is written
        // once for all four. An option given twice keeps its last value.
        std::optional<std::string>* target = nullptr;
        if (arg == "--help" || arg == "-h") {
            fmt::print("{}", kUsage);
            return 0;
        } else if (arg == "--import")
            target = &options.importFile;
        else if (arg == "--title")
            target = &options.title;
        else if (arg == "--item")
            target = &options.item;
        else if (arg == "--sink")
            target = &options.sink;
        else if (!arg.startsWith("--") && options.library.empty()) {
            // Only the first bare argument is taken as the library; a second one is reported as
            // unknown and ends with 2.
            options.library = arg.toStdString();
            continue;
        } else {
            fmt::print(stderr, "orvane-play: unknown argument \"{}\"\n{}", arg.toStdString(), kUsage);
            return 2;
        }
        *target = value();
        if (!*target) {
            fmt::print(stderr, "orvane-play: {} needs a value\n", arg.toStdString());
            return 2;
        }
    }
    if (options.library.empty()) {
        fmt::print(stderr, "orvane-play: give the library folder\n{}", kUsage);
        return 2;
    }
    return run(options);
}
