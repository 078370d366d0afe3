/*
 * Gives the schedule tests a library they can write, close and read back. SetUp() opens a store in
 * a temporary folder, the add functions insert an entity and save at once, and reopen() swaps the
 * store for a new one read from the same file. An observer counts saves, so a test notes the count
 * first and compares afterwards. Time moves only when a test or addCue() moves the fake clock. The
 * two fakes keep their settings and records in public fields, which tests set and read directly.
 */
#pragma once
// A library on a real store file in a temporary folder, a fake clock in New York, and fakes
// of the application object and the audition player that record what was asked of them.

#include "Orvane/base/Clock.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/ui/schedule/ScheduleApp.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace orvane::testing {

using namespace std::chrono_literals;

// 2026-06-01 00:00 in New York (a Monday).
inline const TimePoint kToday = TimePoint(std::chrono::seconds(1780286400));

// Adds plain durations to midnight, so hours past 23 run into the next day: todayAt(33, 0) is June
// 2, 09:00. This holds while no clock change lies between.
inline TimePoint todayAt(int hour, int minute, int second = 0)
{
    return kToday + std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second);
}

struct FakeScheduleApp final : ScheduleApp {
    std::string defaultLabel = "Two-tone chime";
    bool live = true;
    bool engineRunning = true;
    std::vector<QUuid> played;
    std::vector<QUuid> previewed;
    std::vector<std::string> toasts;

    std::string chimeLabel(const std::optional<ChimeChoice>& own, const QUuid&) override
    {
        return own ? own->displayName() : defaultLabel;
    }
    std::string sequenceChimeLabel(const PlaySequence&, const QUuid&) override { return "Each zone's chime"; }
    bool isLive() const override { return live; }
    bool isEngineRunning() const override { return engineRunning; }
    void play(const LibraryItem& item) override { played.push_back(item.id()); }
    // True: a preview waits in `confirming`, as an emergency tone's waits for the operator.
    bool confirmFirst = false;
    // Holds the latest waiting preview; a newer one replaces it. It is empty until a preview
    // waits, and calling it then throws, so tests check it first. Running it does not clear it.
    std::function<void()> confirming;
    void preview(const LibraryItem& item, std::function<void()> work) override
    {
        // Recorded before the branch, so a preview that is still waiting counts as asked for.
        previewed.push_back(item.id());
        if (confirmFirst)
            confirming = std::move(work);
        else
            work();
    }
    void showToast(const std::string& text) override { toasts.push_back(text); }
};

// A simulated audition output: each previewed buffer is one frame long; its only sample is a
// number given per announcement or sequence so tests can tell the audio apart.
struct FakeAudition final : ScheduleAudition {
    // Looked up when a preview or sequence item is made. toggleItem() and playQueue() do not
    // consult it and succeed regardless.
    std::map<QUuid, std::string> failures; // item id -> error text
    std::optional<std::string> pinned;
    std::optional<std::string> defaultOutput = "built-in";
    std::optional<Item> playing;
    std::vector<Item> queue;
    int stops = 0;

    // One channel with one sample at 48000 Hz.
    static AudioBuffer marked(float mark) { return AudioBuffer(48000, {{mark}}); }

    std::expected<AudioBuffer, std::string> announcementPreview(const Announcement& announcement) override
    {
        if (failures.contains(announcement.id))
            return std::unexpected(failures.at(announcement.id));
        // The mark is the title's length in bytes, 5 for "Doors". Titles of equal length give
        // equal audio, so tests that compare sound need different lengths.
        return marked(static_cast<float>(announcement.title.size()));
    }
    std::expected<Item, std::string> sequenceItem(const PlaySequence& sequence, std::size_t) override
    {
        if (failures.contains(sequence.id))
            return std::unexpected(failures.at(sequence.id));
        // All sequences share the mark -1, which no title length can equal.
        return Item{sequence.id, sequence.title, std::make_shared<const AudioBuffer>(marked(-1))};
    }
    std::expected<void, std::string> toggleItem(const Item& item) override
    {
        // Items are matched by id alone: the same id again stops it, another replaces what plays.
        // `stops` does not count this.
        if (playing && playing->id == item.id)
            playing.reset();
        else
            playing = item;
        return {};
    }
    void stop() override
    {
        ++stops;
        playing.reset();
        queue.clear();
    }
    std::optional<std::string> pinnedDeviceUID() const override { return pinned; }
    std::optional<std::string> systemDefaultOutputUID() const override { return defaultOutput; }
    std::expected<void, std::string> playQueue(std::vector<Item> items) override
    {
        queue = std::move(items);
        return {};
    }
    // A queue of one item has no progress to show; it takes two.
    bool hasSequenceProgress() const override { return queue.size() >= 2; }
};

class ScheduleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        reopen();
    }
    // The old store is destroyed before the file is opened again, so the two are not open
    // together. The observer belonged to the old store and is added anew, while `saves` keeps
    // counting across reopenings. If opening fails, `store` stays null.
    void reopen()
    {
        store.reset();
        auto opened = LibraryStore::open(std::filesystem::path(dir.path().toStdString()) / "Library", false, clock);
        ASSERT_TRUE(opened) << opened.error().message;
        store = std::move(*opened);
        store->addSaveObserver([this] { ++saves; });
    }

    Live<Announcement> addAnnouncement(std::string title, std::optional<std::string> chime = std::nullopt)
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = std::move(title);
        a.chimeOverrideRaw = std::move(chime);
        a.createdAt = clock.now();
        auto live = store->context().insert(std::move(a));
        store->save();
        return live;
    }
    Live<PlaySequence> addSequence(std::string title, std::optional<std::string> chime = std::nullopt)
    {
        auto live = store->context().insert(PlaySequence::make(QUuid::createUuid(), std::move(title), "",
                                                               std::move(chime), {}, std::nullopt, clock.now()));
        store->save();
        return live;
    }
    // Saves once and moves the clock on by 1 ms, so after ten cues it is 10 ms past where it was.
    // A test that needs an exact instant sets the clock afterwards.
    Live<Cue> addCue(const QUuid& item, const Recurrence& rule, std::optional<std::string> label = std::nullopt)
    {
        auto cue = store->context().insert(Cue::make(item, rule, std::move(label), clock.now()));
        clock.advance(1ms); // creation order is distinct
        store->save();
        return cue;
    }
    // The rule started ten days ago, so it is in force on the test day and on the days just before
    // it.
    Live<Cue> addDaily(const QUuid& item, int hour, int minute = 0)
    {
        return addCue(item, Recurrence::daily({hour, minute}, kToday - 24h * 10));
    }
    // The outcome is stored as raw text, which lets a test log values the model does not know.
    void logPlay(const QUuid& cue, TimePoint at, std::string outcome)
    {
        PlaybackEvent e;
        e.id = QUuid::createUuid();
        e.at = at;
        e.cueID = cue;
        e.triggerRaw = "schedule";
        e.outcomeRaw = std::move(outcome);
        store->context().insert(std::move(e));
        store->save();
    }
    // Reads whichever store is open. Without reopen() before it, this shows the state in memory,
    // not what reached the file.
    Live<Cue> storedCue(const QUuid& id)
    {
        for (auto& cue : store->allCues()) {
            if (cue->id == id)
                return cue;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the store goes before the clock it was opened
    // with and before the folder that holds its file.
    QTemporaryDir dir;
    FakeClock clock{todayAt(8, 0)};
    Calendar calendar{"America/New_York", "en_US"};
    std::unique_ptr<LibraryStore> store;
    int saves = 0;
    FakeScheduleApp app;
    FakeAudition audition;
};

} // namespace orvane::testing
