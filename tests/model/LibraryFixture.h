/*
 * Gives each test a freshly opened library store in a temporary folder, with a fake clock that
 * stands at a fixed time until a test advances it. The add helpers insert into the store's context
 * without saving, so a test calls save() itself before it relies on rows being on disk. reopen()
 * closes the store and opens it again over the same folder, which is how a test tells stored rows
 * from pending ones. The readers at the end turn the store's rows and trash folders into plain
 * values that can be compared before and after an operation.
 */
#pragma once
// A library on a real folder and store file, with helpers that add items whose audio files
// exist, and a snapshot of every row of the show for exact comparisons.

#include "StoreTestSupport.h"

#include "Orvane/base/Clock.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/base/Json.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace orvane::testing {

inline const TimePoint kLibraryNow = TimePoint(std::chrono::seconds(1765800000));

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }
    // The old store is destroyed before the new one opens, so two stores never hold the same file.
    // If opening fails, the assertion leaves `store` null, and in SetUp that keeps the test body
    // from running.
    void reopen()
    {
        store.reset();
        auto opened = LibraryStore::open(base(), false, clock);
        ASSERT_TRUE(opened) << opened.error().message;
        store = std::move(*opened);
    }
    std::filesystem::path base() const { return folder.path() / "Library"; }
    std::filesystem::path audio() const { return base() / "Audio"; }

    // An announcement whose source and cache files hold `title`-specific bytes.
    Live<Announcement> addAnnouncement(std::string title, std::optional<std::int64_t> slot = std::nullopt,
                                       bool withFiles = true)
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = std::move(title);
        a.notes = "notes of " + a.title;
        a.sourceFile = "Originals/" + json::uuidText(a.id) + ".wav";
        a.cacheFile = "Cache/" + json::uuidText(a.id) + ".caf";
        // Recognisable values, so that a field lost on the way into a copy or through the store
        // shows up when whole entities are compared. The fractions are exact in binary, so plain
        // equality works on them.
        a.duration = 12.5;
        a.loudnessLUFS = -16.25;
        a.peakDBFS = -1.5;
        a.chimeOverrideRaw = "builtin:bell";
        a.createdAt = clock.now() - std::chrono::hours(5);
        a.lastPlayedAt = clock.now() - std::chrono::hours(1);
        a.contentHash = "hash-" + a.title;
        a.sourceKindRaw = "recorded";
        a.sourceDetail = "mic";
        a.waveform = QByteArray("\x01\x02\x03\x04\x05", 5);
        a.quickBoardSlot = slot;
        a.extraGainDB = 2.5;
        a.kindRaw = "generated";
        // Well-formed JSON that says it is no recipe; comparing it checks that the raw bytes are
        // carried along.
        a.generationData = QByteArray("{\"not\":\"a recipe\"}");
        // Without files the two paths are still set but lead nowhere. The checks are EXPECT
        // because ASSERT can't be used in a function that returns a value.
        if (withFiles) {
            EXPECT_TRUE(writeFileAtomically(audio() / a.sourceFile, "source " + a.title));
            EXPECT_TRUE(writeFileAtomically(audio() / a.cacheFile, "cache " + a.title));
        }
        return store->context().insert(std::move(a));
    }

    static SequenceStep step(const QUuid& announcement, double gain = 0)
    {
        SequenceStep s;
        s.announcementID = announcement;
        s.start = StepStart::crossfade(0.75);
        s.chimeRaw = "none";
        s.gainDB = gain;
        return s;
    }
    Live<PlaySequence> addSequence(std::string title, const std::vector<SequenceStep>& steps,
                                   std::optional<std::int64_t> slot = std::nullopt)
    {
        return store->context().insert(
            PlaySequence::make(QUuid::createUuid(), std::move(title), "n", "builtin:bell", steps, slot, clock.now()));
    }
    // Takes the step bytes as they are, where addSequence() goes through PlaySequence::make, so a
    // test can store steps that don't decode.
    Live<PlaySequence> addRawSequence(std::string title, QByteArray stepsData)
    {
        return store->context().insert(PlaySequence{QUuid::createUuid(), std::move(title), "", std::nullopt,
                                                    std::move(stepsData), std::nullopt, clock.now(), std::nullopt});
    }
    Live<Cue> addCue(const QUuid& plays, bool enabled = true)
    {
        return store->context().insert(Cue{QUuid::createUuid(), plays, enabled, "label",
                                           QByteArray("{\"undecodable\":1}"), clock.now() - std::chrono::minutes(3),
                                           clock.now()});
    }

    // Every row of the show, keyed by id, as the store holds it.
    struct Show {
        std::map<QUuid, Announcement> announcements;
        std::map<QUuid, PlaySequence> sequences;
        std::map<QUuid, Cue> cues;
        std::map<QUuid, ZoneTarget> targets;
        // Compares keys and whole rows in all four maps, so a row added, missing or changed makes
        // two snapshots differ.
        bool operator==(const Show&) const = default;
    };
    // Rows are copied out of their live handles, so a snapshot taken before a change keeps the old
    // values. Since emplace() doesn't overwrite, two rows with one id would show as one.
    Show show()
    {
        Show s;
        const auto announcements = store->context().fetch<Announcement>().value();
        for (const auto& a : announcements)
            s.announcements.emplace(a->id, *a);
        const auto sequences = store->context().fetch<PlaySequence>().value();
        for (const auto& q : sequences)
            s.sequences.emplace(q->id, *q);
        const auto cues = store->context().fetch<Cue>().value();
        for (const auto& c : cues)
            s.cues.emplace(c->id, *c);
        const auto targets = store->context().fetch<ZoneTarget>().value();
        for (const auto& t : targets)
            s.targets.emplace(t->id, *t);
        return s;
    }
    // "title | detail" of every system event, oldest first.
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        const auto rows = store->context().fetch<SystemEvent>({{}, {SortKey{"at"}}, {}}).value();
        // Four parts in this order, where an empty detail leaves its separators standing:
        // "Launched |  | recovered | System".
        for (const auto& e : rows)
            out.push_back(e->title + " | " + e->detail + " | " + e->outcomeRaw + " | " + e->source);
        return out;
    }
    std::vector<std::string> trashFolders() const
    {
        std::vector<std::string> out;
        std::error_code ec;
        // The error code overload yields no entries when there is no Trash folder, where the plain
        // one would throw.
        for (const auto& entry : std::filesystem::directory_iterator(audio() / "Trash", ec))
            out.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to make comparisons
        // stable.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Members are destroyed in reverse order, so the store closes while its clock and folder still
    // exist.
    TempFolder folder;
    FakeClock clock{kLibraryNow};
    std::unique_ptr<LibraryStore> store;
};

} // namespace orvane::testing
