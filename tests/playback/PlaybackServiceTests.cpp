// The playback service over a real store file in a temporary folder, real audio files and the
// PA engine on a simulated output, driven by the fake clock.

#include "engine/EngineFixture.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/audio/BuiltInChimeSound.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/entities/ZoneOutput.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/platform/sim/SimulatedSystemNotifications.h"
#include "Orvane/playback/PlaybackService.h"
#include "Orvane/playback/Scheduler.h"

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>

using namespace orvane;
using namespace orvane::test;
using namespace std::chrono_literals;

namespace {

// Puts a real service between the fixture's engine and a store on disk. Tests call the service,
// move the fake time with advance(), and then check the stored rows, the log lines and the titles
// in started.
class PlaybackServiceTest : public EngineFixture {
protected:
    void SetUp() override
    {
        auto opened = LibraryStore::open(std::filesystem::path(dir.path().toStdString()) / "Library", false, clock);
        ASSERT_TRUE(opened);
        store = std::move(*opened);
        // No chime and no gap by default, so a test hears the bare file unless it sets up a chime
        // itself.
        setProfile("none", 0);
        engine->setChain(plainChain());
        // Without a pinned output the engine refuses to play, as the end of BoardPressAnswers
        // shows.
        pinUSB();
        service = std::make_unique<PlaybackService>(*engine, *store, clock);
        service->log = [this](const std::string& line) { lines.push_back(line); };
        // The list is read anew at each call, so a zone that a test adds, unplugs or clears counts
        // from the service's next question on.
        service->zones = [this] { return zones; };
        // The service took over the engine's start report; the fixture still counts starts.
        engine->onPlaybackStarted = [this, record = engine->onPlaybackStarted](const PlayRequest& r) {
            // record is the handler the service installed, captured before this assignment
            // replaces it. Without the call no row would open at the start, and so the wrapping
            // has to come after the service is built.
            record(r);
            started.push_back(r.title);
        };
    }

    // Changes the current profile in place, so a test can switch the default chime halfway
    // through; requests made afterwards use the new values.
    void setProfile(std::string chimeRaw, std::int64_t gapMS)
    {
        store->context().modify(store->currentProfile(), [&](OutputProfile& p) {
            p.chimeRaw = chimeRaw;
            p.preRollGapMS = gapMS;
        });
        store->save();
    }

    // A float WAV of a sine under Audio/<relative>.
    void writeTone(const std::string& relative, float amplitude = 0.1f, double seconds = 0.2)
    {
        const auto path = store->audioFolder() / relative;
        // Folders such as Cache and Chimes may not exist yet when the first file is written.
        std::filesystem::create_directories(path.parent_path());
        // A failure here leaves this helper but not its caller, so the test goes on and is marked
        // as failed.
        ASSERT_TRUE(
            AudioFileWriter::write(*tone(1000, amplitude, seconds), path, AudioFileWriter::FileType::wavFloat32));
    }

    // The loudness is merely a stored number and is not measured from the tone, so a test can
    // claim any level for the same file. The default of -18 is the house level for speech and
    // leads to no gain.
    Live<Announcement> addAnnouncement(std::string title, double loudness = -18, std::string kind = "speech")
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = std::move(title);
        // Naming the file after the ID keeps announcements with the same title from sharing one
        // file.
        a.cacheFile = "Cache/" + a.id.toString(QUuid::WithoutBraces).toStdString() + ".wav";
        a.loudnessLUFS = loudness;
        a.kindRaw = std::move(kind);
        // The file must be written before the insert, which moves the announcement and its path
        // away.
        writeTone(a.cacheFile);
        auto live = store->context().insert(std::move(a));
        store->save();
        return live;
    }

    // Looks the announcement up again after saving, so the caller gets the stored state and need
    // not rely on the handle it passed in.
    template <typename F> Live<Announcement> change(const Live<Announcement>& a, F&& f)
    {
        store->context().modify(a, std::forward<F>(f));
        store->save();
        return store->announcementWithID(a->id);
    }

    // Without a chimeRaw the opening chime is left to the zones and the profile.
    Live<PlaySequence> addSequence(std::string title, const std::vector<SequenceStep>& steps,
                                   std::optional<std::string> chimeRaw = std::nullopt)
    {
        auto live = store->context().insert(
            PlaySequence::make(QUuid::createUuid(), std::move(title), "", std::move(chimeRaw), steps, {}, clock.now()));
        store->save();
        return live;
    }

    // A step without a chimeRaw plays no chime, unless it comes first and takes over the
    // sequence's opening chime.
    static SequenceStep step(QUuid announcement, StepStart start = {}, std::optional<std::string> chimeRaw = {})
    {
        SequenceStep s;
        s.announcementID = announcement;
        s.start = start;
        s.chimeRaw = std::move(chimeRaw);
        return s;
    }

    // A zone of the current profile; the active zone the service is told about.
    ActiveZone addZone(std::string name, std::vector<std::int64_t> channels, std::optional<std::string> chimeRaw = {})
    {
        // The stored row and the active zone share one ID, which lets a zone target saved in the
        // store match the zone the service is told about. Name and channels are copied here
        // because they are moved away below.
        ZoneOutput row{QUuid::createUuid(), store->currentProfile()->id, name, "zones", "Zones", channels, 0, {}};
        store->context().insert(row);
        store->save();
        ActiveZone zone{row.id, std::move(name), std::move(channels), false, "Zones", {}};
        // The chime is set on the active zone alone; the stored row doesn't get it.
        zone.sound.chimeRaw = std::move(chimeRaw);
        // The list holds a copy. To unplug a zone later, a test must change the entry in zones,
        // not the returned value.
        zones.push_back(zone);
        return zone;
    }

    std::vector<PlaybackEvent> events()
    {
        std::vector<PlaybackEvent> out;
        const auto fetched = store->context().fetch<PlaybackEvent>();
        for (const auto& e : fetched.value())
            out.push_back(*e);
        // Rows with the same start time keep the order they were fetched in. Tests that take
        // back() as the newest row depend on this whenever the clock stood still.
        std::ranges::stable_sort(out, [](const auto& a, const auto& b) { return a.at < b.at; });
        return out;
    }

    // Looks for the text anywhere in any line so far, for tests where other lines may come before
    // or after it.
    bool saidLine(const std::string& text) const
    {
        return std::ranges::any_of(lines, [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    static LibraryItem item(const Live<Announcement>& a) { return {a}; }
    static LibraryItem item(const Live<PlaySequence>& s) { return {s}; }

    // Plays with no cue, slot or collapse key. The final false means that no PIN was given, so an
    // item with an emergency tone would be blocked here.
    std::optional<PlayQueue::Decision> playManually(const LibraryItem& i)
    {
        return service->play(i, PlayTrigger::manual, PlayTier::board, std::nullopt, std::nullopt, std::nullopt, false);
    }

    // The service is destroyed before the store it works on, and the folder goes after both. The
    // engine belongs to the base class and outlives all of them.
    QTemporaryDir dir;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<PlaybackService> service;
    std::vector<ActiveZone> zones;
    std::vector<std::string> lines;
};

// ---- house loudness ----------------------------------------------------------------------------

TEST_F(PlaybackServiceTest, HouseGainRaisesByAtMostTwelveAndLowersWithoutLimit)
{
    struct Case {
        const char* kind;
        double loudness;
        double extra;
        double offset;
        double expectedDB;
    };
    // The gain is the house level minus the loudness, with -18 for speech and -20 for music,
    // capped at +12. Speech at -35 would need 17 and gets 12; music at -14 gets -6. Extra gain and
    // offset are then added: -20 with 1 and -4 gives 2 + 1 - 4 = -1. A loudness that is infinite
    // or not a number adds no house gain, so -INFINITY with 3 extra gives 3.
    const Case cases[] = {
        {"speech", -23, 0, 0, 5}, {"speech", -35, 0, 0, 12},  {"speech", -40, 0, 0, 12}, {"speech", -4, 0, 0, -14},
        {"music", -14, 0, 0, -6}, {"music", -10, 0, 0, -10},  {"speech", -18, 2, 0, 2},  {"speech", -INFINITY, 3, 0, 3},
        {"speech", NAN, 0, 0, 0}, {"speech", -20, 1, -4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.loudness));
        auto a = addAnnouncement("A", c.loudness, c.kind);
        a = change(a, [&](Announcement& x) { x.extraGainDB = c.extra; });
        const auto audio = service->loadAudio(*a, c.offset);
        ASSERT_TRUE(audio) << audio.error().description();
        // The tone peaks at 0.1, which is -20 dB, so the largest raise ends at -8 dB, still below
        // full scale. The change in peak is therefore the gain itself.
        EXPECT_NEAR(db(peak((*audio)->channel(0))), db(0.1) + c.expectedDB, 0.01);
    }
}

TEST_F(PlaybackServiceTest, SpeechAtTheHouseLevelPlaysTheFileUntouched)
{
    const auto a = addAnnouncement("Doors", -18);
    const auto loaded = AudioFileLoader::load(store->audioFolder() / a->cacheFile);
    ASSERT_TRUE(loaded);
    const auto audio = service->loadAudio(*a, 0);
    ASSERT_TRUE(audio);
    // The samples are compared for exact equality, so with a gain of 0 dB the file must come
    // through without any rounding.
    EXPECT_EQ(**audio, loaded->buffer);
}

// ---- request fields ----------------------------------------------------------------------------

TEST_F(PlaybackServiceTest, AnnouncementRequestCarriesProfileChimeGapAndCallerFields)
{
    setProfile("builtin:threeToneRising", 250);
    const auto a = change(addAnnouncement("Doors", -17.9, "music"), [](Announcement&) {});
    const QUuid cue = QUuid::createUuid();
    const auto r = service->makeRequest(*a, PlayTrigger::schedule, PlayTier::scheduled, cue, 4, "key");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, "Doors");
    EXPECT_EQ(r->announcementID, a->id);
    EXPECT_EQ(r->gapMilliseconds, 250);
    EXPECT_EQ(r->chimeName, "Three-tone rising chime");
    // This compares pointers, not samples: the request has to share the one buffer kept for each
    // built-in chime.
    EXPECT_EQ(r->chime, BuiltInChimeSound::buffer(BuiltInChime::threeToneRising));
    EXPECT_EQ(r->tier, PlayTier::scheduled);
    EXPECT_EQ(r->trigger, PlayTrigger::schedule);
    EXPECT_EQ(r->cueID, cue);
    EXPECT_EQ(r->quickBoardSlot, 4);
    EXPECT_EQ(r->collapseKey, "key");
    EXPECT_EQ(r->loudnessLUFS, -17.9);
    EXPECT_TRUE(r->isMusic);
    EXPECT_FALSE(r->route);
    EXPECT_FALSE(r->zoneChimes);

    // The override wins; a string that names no chime is no chime.
    const auto quiet = change(a, [](Announcement& x) { x.chimeOverrideRaw = "builtin:nothing"; });
    // The unknown name doesn't fall back to the profile's rising chime. An override that is set
    // replaces the default even when it leads to silence.
    const auto none = service->makeRequest(*quiet, PlayTrigger::manual, PlayTier::board, {}, {}, {});
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->chime);
    EXPECT_FALSE(none->chimeName);
    EXPECT_EQ(service->chimeLabel(ChimeChoice::parse("none"), {}, {}), "No chime");

    // A custom chime is read from the Audio folder; one that can't be read plays no chime but
    // keeps its name, and a path leading out of the folder is never read.
    writeTone("Chimes/ding.wav", 0.1f, 0.3);
    struct Case {
        const char* chime;
        std::uint32_t frames; // 0: no buffer
    };
    // The 0.3 s file gives 14400 frames, at 48000 a second. The third path points at a file
    // outside the Audio folder and must give no buffer, just like the missing one.
    for (const Case& c : {Case{"custom:Chimes/ding.wav", 14400}, Case{"custom:Chimes/gone.wav", 0},
                          Case{"custom:../Orvane.store", 0}}) {
        SCOPED_TRACE(c.chime);
        const auto custom = change(a, [&](Announcement& x) { x.chimeOverrideRaw = c.chime; });
        const auto r = service->makeRequest(*custom, PlayTrigger::manual, PlayTier::board, {}, {}, {});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->chime ? r->chime->frameLength() : 0u, c.frames);
        EXPECT_EQ(r->chimeName, ChimeChoice::parse(c.chime).displayName());
    }
}

TEST_F(PlaybackServiceTest, ZoneRoutesChimesAndMissingZones)
{
    setProfile("builtin:twoTone", 0);
    const auto stage = addZone("Stage", {0}, "builtin:singleBell");
    const auto bar = addZone("Bar", {1});
    addZone("Lobby", {2, 3});
    const auto a = addAnnouncement("Doors");
    const QUuid cue = QUuid::createUuid();
    // The key has to be spelled the way the service looks it up: the slot number as plain digits,
    // the cue as the text from json::uuidText.
    store->setZoneTarget({stage.id, bar.id}, ZoneTargetKind::slot, "3");
    store->setZoneTarget({stage.id}, ZoneTargetKind::cue, json::uuidText(cue));

    // The slot's target, then the cue's, which wins over the slot.
    const auto bySlot = service->makeRequest(*a, PlayTrigger::quickBoard, PlayTier::board, {}, 3, {});
    ASSERT_TRUE(bySlot);
    // The route lists one channel group per zone and then the names, both in the same order.
    EXPECT_EQ(bySlot->route, (ZoneRoute{{{0}, {1}}, {"Stage", "Bar"}}));
    // Stage and Bar sound different chimes: one buffer each, the longest as the chime.
    ASSERT_TRUE(bySlot->zoneChimes);
    // Bar has no chime of its own and takes the profile's two-tone, while Stage has the bell,
    // which makes two entries.
    EXPECT_EQ(bySlot->zoneChimes->size(), 2u);
    EXPECT_EQ(bySlot->chimeName, "each zone's chime");
    const auto bell = BuiltInChimeSound::buffer(BuiltInChime::singleBell);
    const auto twoTone = BuiltInChimeSound::buffer(BuiltInChime::twoTone);
    EXPECT_EQ(bySlot->chime, bell->frameLength() >= twoTone->frameLength() ? bell : twoTone);
    EXPECT_EQ(service->chimeLabel({}, {}, 3), "Each zone's chime");
    // A chime chosen for the item itself replaces the chimes of all zones, so its own name is
    // shown again.
    EXPECT_EQ(service->chimeLabel(ChimeChoice::builtIn(BuiltInChime::alertWhoop), {}, 3), "Rising alert (whoop)");

    // Slot 3 is passed along as well, to show that the cue's target is used alone and not merged
    // with the slot's. With Stage as the one zone left, the request names a single chime.
    const auto byCue = service->makeRequest(*a, PlayTrigger::schedule, PlayTier::scheduled, cue, 3, {});
    ASSERT_TRUE(byCue);
    EXPECT_EQ(byCue->route, (ZoneRoute{{{0}}, {"Stage"}}));
    EXPECT_EQ(byCue->chimeName, "Single bell chime");

    // Every zone chosen and connected: no route at all.
    store->setZoneTarget({stage.id, bar.id, zones[2].id}, ZoneTargetKind::slot, "5");
    EXPECT_FALSE(service->zoneRoute({}, 5));

    // One of two unplugged plays on the other; both unplugged fails, nothing reaches the engine.
    zones[0].channels.clear();
    zones[0].missing = true;
    // The channels shrink to those still connected, but the names keep both zones, so the log
    // still shows where the play was meant to go.
    EXPECT_EQ(service->zoneRoute({}, 3), (ZoneRoute{{{1}}, {"Stage", "Bar"}}));
    zones[1].channels.clear();
    zones[1].missing = true;
    const auto missing = service->makeRequest(*a, PlayTrigger::quickBoard, PlayTier::board, {}, 3, {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().description(), "Zone missing: Stage, Bar isn't connected.");
    EXPECT_FALSE(service->play(item(a), PlayTrigger::quickBoard, PlayTier::board, {}, 3, {}, false));
    const auto rows = events();
    // There is one row although the request failed twice: makeRequest just returns its error, and
    // play is what writes the row and the log line.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].outcomeRaw, "failedDeviceMissing");
    EXPECT_EQ(rows[0].detail, "Zone missing: Stage, Bar isn't connected.");
    EXPECT_EQ(rows[0].quickBoardSlot, 3);
    EXPECT_EQ(lines.back(), "Play failed: Zone missing: Stage, Bar isn't connected.");
    EXPECT_TRUE(started.empty());
}

// Covers how a stored sequence becomes a playable one: which steps survive, how the first survivor
// is treated, and where the chime and the gap end up.
TEST_F(PlaybackServiceTest, SequenceStepsLeftOutFirstStepRulesAndChimes)
{
    setProfile("builtin:twoTone", 500);
    const auto one = addAnnouncement("One");
    const auto two = addAnnouncement("Two");
    const auto three = addAnnouncement("Three");
    const QUuid gone = QUuid::createUuid();

    // The first step is gone: the second takes the sequence chime and starts at once (its
    // crossfade ignored); the second of four is gone: named once in the log.
    const auto s = addSequence("Show",
                               {step(gone), step(one->id, StepStart::crossfade(2)),
                                step(two->id, StepStart::afterPrevious(1)), step(three->id, {}, "none")},
                               "builtin:alertWhoop");
    const auto r = service->makeSequenceRequest(*s, PlayTrigger::manual, PlayTier::board, {}, {}, {});
    ASSERT_TRUE(r);
    // The count covers the steps that were dropped, so four stored steps become three in the
    // request plus one here.
    EXPECT_EQ(r->skippedSteps, 1);
    EXPECT_EQ(lines, std::vector<std::string>{"Show: step 1 left out (announcement or file missing)"});
    // The request's own buffer is a single frame that merely fills the field; the sound is in the
    // buffers of the steps. For the same reason the request has no chime and no gap, as the first
    // step carries both.
    EXPECT_EQ(r->buffer->frameLength(), 1u);
    EXPECT_FALSE(r->chime);
    EXPECT_EQ(r->gapMilliseconds, 0);
    ASSERT_TRUE(r->sequence);
    EXPECT_EQ(r->sequence->sequenceID, s->id);
    const auto& steps = r->sequence->steps;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].title, "One");
    // Nothing comes before the first step that can play, so its crossfade of 2 turns into a plain
    // start with no delay.
    EXPECT_EQ(steps[0].start, StepStart::afterPrevious(0));
    EXPECT_EQ(steps[0].chime, BuiltInChimeSound::buffer(BuiltInChime::alertWhoop));
    // The profile's gap of 500 ms, converted to seconds. The request keeps 0, or the gap would be
    // counted twice.
    EXPECT_DOUBLE_EQ(steps[0].chimeGapSeconds, 0.5);
    EXPECT_EQ(steps[1].start, StepStart::afterPrevious(1));
    EXPECT_FALSE(steps[1].chime); // later steps: none unless their own
    EXPECT_FALSE(steps[2].chime);

    // A first step that waits for GO still waits.
    const auto waits = addSequence("Wait", {step(one->id, StepStart::waitForGo())});
    // Only the timing against a previous step is dropped for a first step. Waiting for GO depends
    // on a person and is kept.
    EXPECT_EQ(service->sequenceSteps(*waits, {}).steps.at(0).start, StepStart::waitForGo());

    // Zones that disagree: the sequence opens with the profile's default chime.
    addZone("Stage", {0}, "builtin:singleBell");
    addZone("Bar", {1}, "builtin:alertWhoop");
    EXPECT_EQ(service->sequenceChime(*waits, {}), ChimeChoice::builtIn(BuiltInChime::twoTone));

    // Nothing can play: the sequence fails with its own message.
    const auto empty = addSequence("Empty", {step(gone)});
    const auto failed = service->makeSequenceRequest(*empty, PlayTrigger::manual, PlayTier::board, {}, {}, {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().description(), "The sequence \"Empty\" has no steps that can play.");

    // A preview from past the last step starts at the last one.
    const auto preview = service->auditionItem(*s, 9);
    // The index is held to the steps that can play: 9 becomes 2, the last of three. The preview
    // carries the sequence's ID, not that of the step's announcement.
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->id, s->id);
    EXPECT_EQ(preview->buffer->frameLength(), steps[2].buffer->frameLength());
}

// ---- the emergency gate --------------------------------------------------------------------------

TEST_F(PlaybackServiceTest, EmergencyItemsPlayOnlyByHandAfterThePIN)
{
    const auto alarm =
        change(addAnnouncement("Evacuate"), [](Announcement& a) { a.chimeOverrideRaw = "builtin:attention3"; });
    // Here the tone sits on a step, while the announcement it plays has none. The gate therefore
    // has to look into the steps and not just at the item.
    const auto drill = addSequence("Drill", {step(addAnnouncement("Calm")->id, {}, "builtin:attention8")});
    for (const LibraryItem& it : {item(alarm), item(drill)}) {
        for (PlayTrigger trigger : kAllPlayTriggers) {
            for (bool pin : {false, true}) {
                SCOPED_TRACE(it.title() + " " + std::string(rawValue(trigger)) + (pin ? " with PIN" : ""));
                const auto before = events().size();
                const auto decision = service->play(it, trigger, PlayTier::board, {}, {}, {}, pin);
                // A PIN opens the gate for every trigger but the schedule, which stays blocked
                // with or without one.
                const bool plays = pin && trigger != PlayTrigger::schedule;
                EXPECT_EQ(decision.has_value(), plays);
                if (!plays) {
                    const auto rows = events();
                    ASSERT_EQ(rows.size(), before + 1);
                    EXPECT_EQ(rows.back().outcomeRaw, "blockedEmergency");
                    EXPECT_EQ(rows.back().detail,
                              trigger == PlayTrigger::schedule ? "Emergency tone: never played from the schedule"
                                                               : "Emergency tone: needs the Emergency PIN");
                    EXPECT_EQ(rows.back().at, rows.back().endedAt);
                }
                engine->stop();
                // Lets the stop finish, so the next case meets an idle engine. It also moves the
                // clock on, which makes the next blocked row the latest and so the one at back().
                advance(200);
            }
        }
    }
    EXPECT_TRUE(saidLine("Not played: Evacuate (Emergency tone: never played from the schedule)"));
}

TEST_F(PlaybackServiceTest, EmergencyToneAsDefaultOrZoneChimeBecomesNoChime)
{
    setProfile("builtin:attention8", 0);
    const auto a = addAnnouncement("Doors");
    // The request succeeds even for the schedule. A tone that comes from the profile costs the
    // item its chime but doesn't block it, unlike a tone set on the item.
    const auto r = service->makeRequest(*a, PlayTrigger::schedule, PlayTier::scheduled, {}, {}, {});
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->chime);
    EXPECT_FALSE(r->chimeName);
    EXPECT_TRUE(saidLine("Doors: the emergency tone plays only as an item's own chime"));
    EXPECT_EQ(service->chimeLabel({}, {}, {}), "No chime");

    // A zone whose own chime is the tone plays no chime there; the other zone keeps its own.
    setProfile("builtin:twoTone", 0);
    addZone("Stage", {0}, "builtin:attention3");
    addZone("Bar", {1}, "builtin:singleBell");
    const auto zoned = service->makeRequest(*a, PlayTrigger::schedule, PlayTier::scheduled, {}, {}, {});
    // Stage gets no entry at all, rather than an entry with an empty buffer, so the map holds
    // Bar's channel alone. It is present even with a single entry, because the two zones differ.
    ASSERT_TRUE(zoned && zoned->zoneChimes);
    EXPECT_EQ(zoned->zoneChimes->size(), 1u);
    EXPECT_EQ(zoned->zoneChimes->begin()->first, ZoneChannels{1});

    // A sequence that would open with the tone from the default opens with none.
    setProfile("builtin:attention3", 0);
    // With no zones left, the opening chime can come from nowhere but the profile, which now holds
    // the tone.
    zones.clear();
    const auto s = addSequence("Show", {step(a->id)});
    EXPECT_EQ(service->sequenceChime(*s, {}), ChimeChoice::none());
    EXPECT_FALSE(service->sequenceSteps(*s, {}).steps.at(0).chime);
}

// ---- the Quick Board ---------------------------------------------------------------------------

TEST_F(PlaybackServiceTest, BoardPressAnswers)
{
    // No announcement has been given slot 1 yet.
    EXPECT_EQ(service->pressBoardButton(1), BoardPressResult::empty);

    const auto alarm = change(addAnnouncement("Evacuate"), [](Announcement& a) {
        a.chimeOverrideRaw = "builtin:attention8";
        a.quickBoardSlot = 9;
    });
    EXPECT_EQ(service->pressBoardButton(9), BoardPressResult::needsPIN);
    // A press that needs the PIN leaves no row, unlike play(), which writes a blocked row. The
    // caller gets the chance to ask for the PIN first.
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(started.empty());

    change(addAnnouncement("Doors"), [](Announcement& a) { a.quickBoardSlot = 1; });
    change(addAnnouncement("Bar"), [](Announcement& a) { a.quickBoardSlot = 2; });
    // The clock stands still through the next presses, so Doors, 0.2 s long, is still playing at
    // each of them. That is why Bar has to queue, and why the last press stops Doors instead of
    // starting it again.
    EXPECT_EQ(service->pressBoardButton(1), BoardPressResult::playing);
    EXPECT_EQ(service->pressBoardButton(2), BoardPressResult::queued);
    EXPECT_EQ(service->pressBoardButton(2), BoardPressResult::stopped); // taken out of the queue
    EXPECT_TRUE(engine->waiting().empty());
    EXPECT_EQ(service->pressBoardButton(1), BoardPressResult::stopped); // playing: stopped
    // Gives the stop some fake time to take effect before the engine is checked.
    advance(200);
    EXPECT_FALSE(engine->isPlaying());

    const auto rows = events();
    ASSERT_EQ(rows.size(), 2u);
    // Both rows belong to the same moment, so they are found by title and not by position.
    const auto bar = std::ranges::find(rows, std::string("Bar"), &PlaybackEvent::announcementTitle);
    EXPECT_EQ(bar->outcomeRaw, "stopped");
    // Bar never sounded, so its row opens and closes at the same time.
    EXPECT_EQ(bar->at, bar->endedAt);
    EXPECT_EQ(bar->triggerRaw, "quickBoard");
    const auto doors = std::ranges::find(rows, std::string("Doors"), &PlaybackEvent::announcementTitle);
    EXPECT_EQ(doors->outcomeRaw, "stopped");
    EXPECT_EQ(doors->quickBoardSlot, 1);

    // The output gone: refused, with the engine's end-only row.
    engine->unpin();
    // Doors still holds slot 1 and is no longer playing, so this press tries to start it again and
    // the engine turns it down. The outcome is failedEngine, not the failedDeviceMissing of an
    // unplugged zone.
    EXPECT_EQ(service->pressBoardButton(1), BoardPressResult::refused);
    EXPECT_EQ(events().back().outcomeRaw, "failedEngine");
}

// ---- rows written from the engine's reports --------------------------------------------------------

TEST_F(PlaybackServiceTest, ScheduledAnnouncementLeavesOnePlayedRow)
{
    setProfile("builtin:threeToneRising", 100);
    const auto a = addAnnouncement("Doors", -17.94);
    const QUuid cue = QUuid::createUuid();
    const TimePoint start = clock.now();
    service->playScheduled(item(a), cue, std::nullopt);
    // Five seconds are enough for the chime, the gap of 100 ms and the tone of 0.2 s, so the row
    // has been closed by now.
    advance(5000);
    const auto rows = events();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].outcomeRaw, "played");
    EXPECT_EQ(rows[0].triggerRaw, "schedule");
    EXPECT_EQ(rows[0].cueID, cue);
    EXPECT_EQ(rows[0].at, start);
    EXPECT_TRUE(rows[0].endedAt);
    // The length is that of the announcement alone: 0.2 s rounds to 0:00, and neither chime nor
    // gap is counted.
    EXPECT_EQ(rows[0].detail, "0:00 · three-tone rising chime · -17.9 LUFS");
    // lastPlayedAt is the time the play began, chime included, not the time it ended.
    EXPECT_EQ(store->announcementWithID(a->id)->lastPlayedAt, start);
}

TEST_F(PlaybackServiceTest, TheLiveScheduleDrivesTheService)
{
    const auto doors = addAnnouncement("Doors");
    const auto alarm =
        change(addAnnouncement("Evacuate"), [](Announcement& a) { a.chimeOverrideRaw = "builtin:attention3"; });
    // The cues fall due 10 and 20 s from now, and the advance of 30 s below passes both. Their
    // distance leaves Doors time to finish before the second one.
    const auto doorsCue = Cue::make(doors->id, Recurrence::once(clock.now() + 10s), std::nullopt, clock.now());
    const auto alarmCue = Cue::make(alarm->id, Recurrence::once(clock.now() + 20s), std::nullopt, clock.now());
    store->context().insert(doorsCue);
    store->context().insert(alarmCue);
    store->save();
    SimulatedSystemNotifications notifications;
    // The scheduler runs on the fixture's clock and executor, so advance() makes the cues fall due
    // without any real waiting.
    Scheduler scheduler(*store, *service, clock, executor, notifications, Calendar("UTC", "en_US"));
    scheduler.start();
    advance(30000);
    const auto rows = events();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].announcementTitle, "Doors");
    EXPECT_EQ(rows[0].outcomeRaw, "played");
    EXPECT_EQ(rows[0].cueID, doorsCue.id);
    EXPECT_EQ(rows[0].triggerRaw, "schedule");
    EXPECT_EQ(rows[1].announcementTitle, "Evacuate");
    EXPECT_EQ(rows[1].outcomeRaw, "blockedEmergency");
    EXPECT_EQ(rows[1].detail, "Emergency tone: never played from the schedule");
    // The blocked alarm has a row but is not in this list, which shows that it never started on
    // the engine.
    EXPECT_EQ(started, std::vector<std::string>{"Doors"});
}

TEST_F(PlaybackServiceTest, SequenceLeavesItsRowAndOneRowPerStep)
{
    const auto one = addAnnouncement("One");
    const auto two = addAnnouncement("Two");
    // One appears twice on purpose: rows are counted per step and not per announcement, so three
    // steps give three rows and the sequence adds the fourth.
    const auto s = addSequence("Show", {step(one->id), step(two->id), step(one->id)});
    ASSERT_TRUE(playManually(item(s)));
    advance(5000);
    const auto rows = events();
    ASSERT_EQ(rows.size(), 4u);
    // The parent is the row without a parentID. It is searched for because the first step can
    // start at the same moment, which makes the position a weak guide.
    const auto parent = std::ranges::find_if(rows, [](const PlaybackEvent& e) { return !e.parentID; });
    ASSERT_NE(parent, rows.end());
    EXPECT_EQ(parent->outcomeRaw, "played");
    EXPECT_EQ(parent->detail, "Sequence · 3 steps");
    for (const auto& row : rows) {
        EXPECT_EQ(row.outcomeRaw, "played") << row.announcementTitle;
        EXPECT_TRUE(row.endedAt);
        if (row.parentID) {
            EXPECT_EQ(*row.parentID, parent->id);
        }
    }
    EXPECT_EQ(store->sequenceWithID(s->id)->lastPlayedAt, parent->at);
}

TEST_F(PlaybackServiceTest, ServiceGoneEngineReportsWriteNothing)
{
    const auto a = addAnnouncement("Doors");
    ASSERT_TRUE(playManually(item(a)));
    // The tone is still playing here and ends within the next 1000 ms, so the engine's end report
    // comes when the service no longer exists. It must be dropped without touching the service or
    // the store.
    service.reset();
    advance(1000);
    const auto rows = events();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].outcomeRaw, "playing"); // the open row stays as stored
}

// ---- bad input ---------------------------------------------------------------------------------

TEST_F(PlaybackServiceTest, BadAudioFilesFailWithTheirTextARowAndALogLine)
{
    struct Case {
        const char* what;
        // Runs inside the store's modify, after the good file was written, so a case can damage
        // either the file on disk or the path in the record.
        std::function<void(Announcement&)> spoil;
        // Null means that the exact wording is left open; such a case is checked only for having a
        // text that differs from the missing file's.
        const char* message;
    };
    const auto root = store->audioFolder();
    const Case cases[] = {
        {"missing", [&](Announcement& a) { std::filesystem::remove(root / a.cacheFile); },
         "The audio file for \"Bad\" is missing."},
        {"corrupt", [&](Announcement& a) { std::ofstream(root / a.cacheFile, std::ios::trunc) << "RIFF....WAVEjunk"; },
         nullptr},
        {"outside", [&](Announcement& a) { a.cacheFile = "../Orvane.store"; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty log, so back() further down can't pick up a line from the
        // case before.
        lines.clear();
        const auto bad = change(addAnnouncement("Bad"), c.spoil);
        const auto error = service->makeRequest(*bad, PlayTrigger::manual, PlayTier::board, {}, {}, {});
        ASSERT_FALSE(error);
        const std::string message = error.error().description();
        if (c.message)
            EXPECT_EQ(message, c.message);
        else // its own words, not the missing file's
            EXPECT_EQ(message.find("is missing"), std::string::npos) << message;
        EXPECT_FALSE(message.empty());
        EXPECT_FALSE(playManually(item(bad)));
        // The clock doesn't move between the cases. Their rows share one time, and back() gives
        // the latest because equal times keep the fetched order.
        const auto row = events().back();
        // All three cases end in this one outcome, the corrupt file and the path outside the
        // folder too. What sets them apart in the log is the detail.
        EXPECT_EQ(row.outcomeRaw, "failedFileMissing");
        EXPECT_EQ(row.detail, message);
        EXPECT_EQ(row.at, row.endedAt);
        EXPECT_EQ(lines.back(), "Play failed: " + message);
    }
    EXPECT_TRUE(started.empty());
}

} // namespace
