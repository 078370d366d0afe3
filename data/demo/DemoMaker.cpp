// Makes the sample show's export folder from its text description: speaks every announcement
// with the system voices, imports the speech into a library of its own, adds the sequences,
// schedules and Quick Board buttons, and writes the folder with the show exporter. Run by the
// build; the output folder is replaced as a whole.
//
//   orvane-demo-maker <sample-show.txt> <parent folder of the export folder>

#include "Orvane/app/DemoLibrary.h"
#include "Orvane/app/PipelineImporter.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/content/SpeechGenerator.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/platform/SpeechSynthesizerChoice.h"
#include "Orvane/platform/linux/QtProcessRunner.h"
#include "Orvane/transfer/ShowExport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// The carriage return counts as blank at the end only, so a line read from a file with CRLF ends
// loses it along with trailing spaces and tabs.
std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Always returns at least one field, since the text after the last separator is pushed even when
// empty; that is why main can read f[0] unchecked. Empty fields in the middle are kept: "a,,b"
// split by "," gives "a", "" and "b".
std::vector<std::string> split(const std::string& line, const std::string& by)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto at = line.find(by, start);
        out.push_back(trim(line.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos)
            return out;
        start = at + by.size();
    }
}

// Being [[noreturn]], it lets callers use a result right after checking it, with no else branch.
// The exit status of 1 tells the build that the step failed.
[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "orvane-demo-maker: %s\n", why.c_str());
    std::exit(1);
}

// A field of "-" means no Quick Board slot; other text must begin with a number, or std::stoll
// throws.
std::optional<std::int64_t> slotOf(const std::string& field)
{
    if (field == "-")
        return std::nullopt;
    return std::stoll(field);
}

std::optional<std::string> labelOf(const std::string& field)
{
    return field == "-" ? std::nullopt : std::optional<std::string>(field);
}

// Reads fixed positions, so the hour needs its leading zero: "09:30" gives 9 and 30, while "9:30"
// would give 9 and 0.
TimeOfDay timeOf(const std::string& field)
{
    return TimeOfDay{std::stoll(field.substr(0, 2)), std::stoll(field.substr(3, 2))};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3)
        fail("usage: orvane-demo-maker <sample-show.txt> <output parent folder>");
    auto text = readWholeFile(argv[1]);
    if (!text)
        fail(text.error());

    // Declared before the store and the defaults, which live inside it, so on return from main it
    // is destroyed after them and removes the folder once they are gone.
    QTemporaryDir work;
    const fs::path root = work.path().toStdString();
    // The calendar, first day, clock and store stay empty until the show line fills them; a
    // non-null store is the sign that it has been read.
    std::optional<Calendar> calendar;
    CalendarDay firstDay;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<LibraryStore> store;
    QtMainExecutor executor;
    Defaults defaults(root / "defaults.json");
    QtProcessRunner processes;
    const SpeechSynthesizerChoice voices = chooseSpeechSynthesizer();
    if (!voices.isReal)
        fail("no system voices (" + voices.logLine + "); install espeak-ng-data");
    SpeechGenerator speech(executor, voices.make, defaults, processes, root);
    std::map<std::string, QUuid> ids;

    // Turns a day offset from the show's first day into an instant: with a first day of
    // 2030-07-05, offset 2 is 2030-07-07 and -1 is the day before the show. Needs the calendar, so
    // it may run only after the show line.
    auto dayAt = [&](std::int64_t offset, TimeOfDay time) {
        auto at = calendar->instantOf(Calendar::addingDays(firstDay, offset), static_cast<int>(time.hour),
                                      static_cast<int>(time.minute));
        if (!at)
            fail("a schedule time the calendar cannot give");
        return *at;
    };
    // Keys are known only once their line has been read, so an announcement must stand above the
    // sequences and schedules that name it. Announcements and sequences share the map, and a
    // repeated key points later lines at the newer entry.
    auto idOf = [&](const std::string& key) {
        auto it = ids.find(key);
        if (it == ids.end())
            fail("unknown key " + key);
        return it->second;
    };

    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        // The separator includes its spaces. As the line is already trimmed, an empty last field
        // would lose its separator and change the field count, so "-" has to be written there.
        const auto f = split(line, " | ");
        const std::string& kind = f[0];
        if (kind == "show" && f.size() == 3) {
            firstDay =
                CalendarDay{std::stoi(f[1].substr(0, 4)), std::stoi(f[1].substr(5, 2)), std::stoi(f[1].substr(8, 2))};
            calendar.emplace(f[2], "en_US");
            // The clock is set to noon 14 days before the first day (2030-06-21 for 2030-07-05),
            // so the creation times given to sequences and cues follow from the description, not
            // from the day of the build.
            clock = std::make_unique<FakeClock>(*calendar->instantOf(Calendar::addingDays(firstDay, -14), 12, 0));
            auto opened = LibraryStore::open(root / "Library", false, *clock);
            if (!opened)
                fail("the library could not open: " + opened.error().message);
            store = std::move(*opened);
        } else if (!store) {
            // Tested before the other kinds, so the branches below can use the store, clock and
            // calendar unchecked. A show line with the wrong number of fields also ends here if
            // none was read before.
            fail("the first line must be the show line");
        } else if (kind == "announcement" && f.size() == 5) {
            // The outer optional tells whether the callback has run, the inner expected whether
            // speech was made.
            std::optional<std::expected<fs::path, SpeechGenerator::GenError>> spoken;
            QEventLoop loop;
            speech.generate(f[4], std::nullopt, 0.5f, [&](std::expected<fs::path, SpeechGenerator::GenError> r) {
                spoken = std::move(r);
                loop.quit();
            });
            // If the callback has already run inside generate, its quit() met a loop that was not
            // running, and exec() would then wait for good.
            if (!spoken)
                loop.exec();
            if (!*spoken)
                fail("speech for " + f[1] + ": " + spoken->error().description());
            InlineRunner atOnce;
            // Preset to an error because the result is read straight after the call: an import
            // that has not reported by then counts as failed.
            transfer::ImportedAudioResult imported = std::unexpected(std::string("not finished"));
            pipelineImporter(*clock, atOnce)(**spoken, transfer::kWholeFile, *store, f[2], SourceKind::generated,
                                             "Spoken by the system voice",
                                             [&](transfer::ImportedAudioResult r) { imported = std::move(r); });
            // Removed before the import's result is checked, so the spoken file goes either way.
            std::error_code ignored;
            fs::remove(**spoken, ignored);
            if (!imported)
                fail("import of " + f[1] + ": " + imported.error());
            auto live = store->announcementWithID(imported->announcementID);
            store->context().modify(live, [&](Announcement& a) {
                a.quickBoardSlot = slotOf(f[3]);
                a.notes = "Sample announcement of the demo festival.";
                // The text and the 0.5 must match what was passed to generate above, or the recipe
                // would not describe the audio.
                setGeneration(a, GenerationRecipe{f[4], "system", "", "", 0.5f});
            });
            store->save();
            ids[f[1]] = imported->announcementID;
        } else if (kind == "sequence" && f.size() == 5) {
            std::vector<SequenceStep> steps;
            for (const auto& key : split(f[4], ","))
                steps.push_back(
                    SequenceStep{QUuid::createUuid(), idOf(key), StepStart::afterPrevious(1.0), std::nullopt, 0});
            const QUuid id = QUuid::createUuid();
            store->context().insert(PlaySequence::make(id, f[2], "Sample sequence of the demo festival.", std::nullopt,
                                                       steps, slotOf(f[3]), clock->now()));
            store->save();
            ids[f[1]] = id;
        } else if (kind == "daily" && f.size() == 6) {
            // The range runs from 00:00 of the first offset to 23:59 of the last, so offsets 0 and
            // 2 cover three days, the last one's time included.
            const TimeOfDay time = timeOf(f[2]);
            store->context().insert(Cue::make(idOf(f[1]),
                                              Recurrence::daily(time, dayAt(std::stoll(f[3]), TimeOfDay{0, 0}),
                                                                dayAt(std::stoll(f[4]), TimeOfDay{23, 59})),
                                              labelOf(f[5]), clock->now()));
            store->save();
        } else if (kind == "once" && f.size() == 5) {
            store->context().insert(Cue::make(idOf(f[1]), Recurrence::once(dayAt(std::stoll(f[2]), timeOf(f[3]))),
                                              labelOf(f[4]), clock->now()));
            store->save();
        } else if (kind == "weekly" && f.size() == 6) {
            // A set, so a day listed twice counts once: "6, 7, 6" gives 6 and 7. Unlike the daily
            // kind, only a start is given, no end.
            std::set<std::int64_t> days;
            for (const auto& d : split(f[2], ","))
                days.insert(std::stoll(d));
            store->context().insert(
                Cue::make(idOf(f[1]), Recurrence::weekly(days, timeOf(f[3]), dayAt(std::stoll(f[4]), TimeOfDay{0, 0})),
                          labelOf(f[5]), clock->now()));
            store->save();
        } else {
            // Also reached by a known kind with the wrong number of fields.
            fail("cannot read the line: " + line);
        }
    }
    // Reached without a store only when the text holds nothing but blank lines and comments.
    if (!store)
        fail("no show line");

    const fs::path parent = argv[2];
    std::error_code ec;
    fs::create_directories(parent, ec);
    // Clears the previous run's folder so that none of its files linger; the rest of the parent is
    // left alone.
    fs::remove_all(parent / DemoLibrary::kSampleFolderName, ec);
    transfer::ExportRequest request;
    request.to = parent;
    request.folderName = DemoLibrary::kSampleFolderName;
    request.includeProfile = false;
    request.appVersion = "0.1";
    auto exported = transfer::exportShow(request, *store, *clock);
    if (!exported)
        fail("export: " + exported.error());
    // An export can succeed and still leave announcements out; for the sample show that counts as
    // a failure.
    if (!exported->skipped.empty())
        fail("announcements without audio in the sample show");
    std::printf("Sample show written to %s\n", exported->folder.c_str());
    return 0;
}
