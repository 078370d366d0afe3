// Export from one real library and import into another: ids remapped, audio matched the
// second time, sequences and schedules doubled, zones by name, chimes copied, the summary
// line, the options, emergency schedules and clashing names.

#include "TransferFixture.h"

#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/transfer/ExportFolder.h"
#include "Orvane/transfer/ShowExport.h"

#include <fstream>

namespace orvane::transfer::testing {
namespace {

// Every test starts with a finished export of the source library, its manifest in memory and a
// newly opened target. Import takes audio and chimes from the folder but everything else from the
// manifest passed in, so a test can alter a copy of the manifest without touching the disk.
class ShowTransfer : public TransferFixture {
protected:
    // A failed ASSERT here only leaves SetUp, but googletest then skips the test body, so tests
    // may rely on the folder, manifest and target being set.
    void SetUp() override
    {
        source = openLibrary("Source");
        fillShow(*source);
        auto exported = exportShow(ExportRequest{root() / "out", "Show", true, "1.4"}, *source, clock);
        ASSERT_TRUE(exported) << exported.error();
        folder = exported->folder;
        auto read = readExportFolder(folder);
        ASSERT_TRUE(read) << read.error().description();
        manifest = *read;
        target = openLibrary("Target");
        // The one output device at import time. The zone "Bar" is expected to land on its uid,
        // box-7.
        devices = {AudioDevice{.uid = "box-7", .name = "USB Box"}};
    }

    // Without m the exported manifest is used unchanged. ASSERT can't be used in a function that
    // returns a value, so a failed import is recorded and an empty Summary returned; the caller's
    // own checks then fail too, without reading a missing value.
    Summary importInto(LibraryStore& store, const Options& options = {}, const TransferManifest* m = nullptr)
    {
        auto summary = import(folder, m ? *m : manifest, store, options);
        EXPECT_TRUE(summary) << (summary ? "" : summary.error().description());
        return summary.value_or(Summary{});
    }

    // Gives the first match in the store's order, or null. Callers that dereference the result
    // directly depend on the title being there, and on it being unique when they mean one
    // particular announcement.
    Live<Announcement> titled(LibraryStore& store, const std::string& title)
    {
        for (const auto& a : store.allAnnouncements())
            if (a->title == title)
                return a;
        return nullptr;
    }

    std::unique_ptr<LibraryStore> source;
    std::unique_ptr<LibraryStore> target;
    fs::path folder;
    TransferManifest manifest;
};

TEST_F(ShowTransfer, ImportRemapsIdsThenMatchesAudioAndDoublesSequencesAndSchedules)
{
    const Summary first = importInto(*target);
    // The manifest has three cues; the one for the emergency-tone announcement is dropped, which
    // leaves two. The two buttons are Doors on 3 and the sequence on 5.
    EXPECT_EQ(first.text(),
              "3 announcements added · 1 sequence · 1 chime sound · 2 schedules · 1 schedule for "
              "emergency-tone announcements left out · 2 Quick Board buttons · sound settings");

    auto doors = titled(*target, "Gate/Doors open");
    auto last = titled(*target, "Last call");
    ASSERT_TRUE(doors && last);
    // The imported copy gets an id of its own, so everything that refers to an announcement has to
    // be translated; the step and cue checks below depend on that.
    EXPECT_NE(doors->id, fixedId(1));
    EXPECT_EQ(doors->notes, "Doors at 18:00");
    EXPECT_EQ(doors->extraGainDB, 1.5);
    EXPECT_EQ(doors->quickBoardSlot, 3);
    EXPECT_EQ(last->chimeOverrideRaw, "custom:Chimes/ding.wav");
    EXPECT_EQ(last->kindRaw, "music");
    EXPECT_EQ(generation(*last), (GenerationRecipe{"Last call", "system", "v1", "Vera", 0.55f}));
    EXPECT_EQ(last->sourceKindRaw, "generated");
    EXPECT_TRUE(target->audioFileExists("Chimes/ding.wav"));

    auto sequences = target->allSequences();
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_EQ(sequences[0]->quickBoardSlot, 5);
    const auto stepList = steps(*sequences[0]);
    ASSERT_EQ(stepList.size(), 2u);
    // Steps must point at the target's ids, in the original order; the source ids would refer to
    // nothing here.
    EXPECT_EQ(stepList[0].announcementID, doors->id);
    EXPECT_EQ(stepList[1].announcementID, last->id);
    EXPECT_EQ(stepList[1].id, fixedId(13)); // step ids are kept

    // Zones by name on the devices present, and every zone choice mapped to them.
    const auto zones = target->zoneOutputs(target->currentProfile()->id);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[1]->name, "Bar");
    EXPECT_EQ(zones[1]->deviceUID, "box-7");
    EXPECT_EQ(sound(*zones[1]).levelDB, -3);
    auto cues = target->allCues();
    ASSERT_EQ(cues.size(), 2u);
    // Looked up through the remapped announcement id, so the test doesn't depend on the order in
    // which the store returns cues.
    const auto doorsCue =
        std::find_if(cues.begin(), cues.end(), [&](auto& c) { return c->announcementID == doors->id; });
    ASSERT_NE(doorsCue, cues.end());
    // Zone choices are stored under a kind and a text key: the cue's new id as text for a
    // schedule, the slot number for a button. Both must hold the id of the target's own "Bar",
    // found by name.
    EXPECT_EQ(target->zoneTarget(ZoneTargetKind::cue, json::uuidText((*doorsCue)->id))->zoneIDs,
              std::vector<QUuid>{zones[1]->id});
    EXPECT_EQ(target->zoneTarget(ZoneTargetKind::slot, "3")->zoneIDs, std::vector<QUuid>{zones[1]->id});
    EXPECT_EQ(recurrence(**doorsCue), manifest.cues[0].recurrence);

    const auto profile = target->currentProfile();
    EXPECT_EQ(profile->preRollGapMS, 600);
    EXPECT_EQ(profile->presetName, "Speech");

    // The audio is recognised this time, so all three announcements count as matched, and the
    // chime part vanishes because the sound is already there. Sequences and schedules are not
    // matched but added again: 1 + 1 = 2 and 2 + 2 = 4. The dropped emergency schedule is reported
    // again.
    const Summary second = importInto(*target);
    EXPECT_EQ(second.text(),
              "0 announcements added · 3 already in the library · 1 sequence · 2 schedules · 1 "
              "schedule for emergency-tone announcements left out · 2 Quick Board buttons · "
              "sound settings");
    EXPECT_EQ(target->allAnnouncements().size(), 3u);
    EXPECT_EQ(target->allSequences().size(), 2u);
    EXPECT_EQ(target->allCues().size(), 4u);
}

// Announcements and schedules are named even at zero; the other parts appear only when they have
// something to report. Failures come last, with their titles joined by commas.
TEST(SummaryText, JoinsTheIncludedPartsWithSingularsForOne)
{
    struct Case {
        Summary summary;
        const char* text;
    };
    // Designated initializers must follow the order in which Summary declares its fields, which
    // differs from the order of the text: sequences is set last in the third case but printed
    // right after the matched count.
    const Case cases[] = {
        {{}, "0 announcements added · 0 schedules"},
        {{.imported = 1, .cues = 1}, "1 announcement added · 1 schedule"},
        {{.imported = 3,
          .matched = 2,
          .failed = {"Gate times"},
          .cues = 5,
          .skippedCues = 2,
          .boardSlots = 1,
          .sequences = 1},
         "3 announcements added · 2 already in the library · 1 sequence · 5 schedules · 2 past schedules left out · "
         "1 Quick Board button · 1 failed: Gate times"},
        {{.failed = {"A", "B"}, .skippedCues = 1, .profile = true, .emergencyCues = 2, .chimes = 1},
         "0 announcements added · 1 chime sound · 0 schedules · 1 past schedule left out · 2 schedules for "
         "emergency-tone announcements left out · sound settings · 2 failed: A, B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.summary.text(), c.text);
}

// One set of options with the summary it must give and what the target must then hold.
struct OptionsCase {
    const char* name;
    Options options;
    const char* text;
    // Counts enabled cues and not imported ones: where the options leave schedules alone, two are
    // imported and just one of them is enabled.
    std::size_t enabledCues;
    std::size_t zones;
    friend void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }
};

// ShowTransfer already brings in googletest's Test base, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second one.
class ImportOptions : public ShowTransfer, public ::testing::WithParamInterface<OptionsCase> { };

TEST_P(ImportOptions, ChangeWhatIsImported)
{
    const auto& c = GetParam();
    EXPECT_EQ(importInto(*target, c.options).text(), c.text);
    std::size_t enabled = 0;
    for (const auto& cue : target->allCues())
        enabled += cue->isEnabled ? 1 : 0;
    EXPECT_EQ(enabled, c.enabledCues);
    // Zones arrive with the profile, so leaving the profile out must leave the target with none.
    EXPECT_EQ(target->zoneOutputs(target->currentProfile()->id).size(), c.zones);
    if (!c.options.importBoard) {
        // Slot 3 is where Doors would have gone; the summary alone would not show a button that
        // was set but not counted.
        EXPECT_FALSE(target->itemOnSlot(3));
    }
}

// Fields a case doesn't name keep their defaults. Where schedules are imported, the three cues in
// the manifest are all accounted for: EarlierSkipsFinished gives 0 added + 2 past + 1 emergency,
// EarlierKeepsFinished 2 added + 1 emergency. NoCues reports nothing left out, since no cue is
// considered, yet the chime is still copied.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportOptions,
    ::testing::Values(
        OptionsCase{"NoCues",
                    {.importCues = false},
                    "3 announcements added · 1 sequence · 1 chime sound · 0 schedules · 2 Quick Board buttons · "
                    "sound settings",
                    0,
                    2},
        OptionsCase{"CuesOff",
                    {.cuesOff = true},
                    "3 announcements added · 1 sequence · 1 chime sound · 2 schedules · 1 schedule for emergency-tone "
                    "announcements left out · 2 Quick Board buttons · sound settings",
                    0,
                    2},
        OptionsCase{"NoBoard",
                    {.importBoard = false},
                    "3 announcements added · 1 sequence · 1 chime sound · 2 schedules · 1 schedule for emergency-tone "
                    "announcements left out · sound settings",
                    1,
                    2},
        OptionsCase{"NoProfile",
                    {.importProfile = false},
                    "3 announcements added · 1 sequence · 1 chime sound · 2 schedules · 1 schedule for emergency-tone "
                    "announcements left out · 2 Quick Board buttons",
                    1,
                    0},
        // Two weeks earlier the daily rule has ended and the once has passed; the weekly one has no end.
        OptionsCase{"EarlierSkipsFinished",
                    {.shiftDays = -14},
                    "3 announcements added · 1 sequence · 1 chime sound · 0 schedules · 2 past schedules left out · "
                    "1 schedule for emergency-tone announcements left out · 2 Quick Board buttons · sound settings",
                    0,
                    2},
        OptionsCase{"EarlierKeepsFinished",
                    {.shiftDays = -14, .skipFinishedCues = false},
                    "3 announcements added · 1 sequence · 1 chime sound · 2 schedules · 1 schedule for emergency-tone "
                    "announcements left out · 2 Quick Board buttons · sound settings",
                    1,
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShowTransfer, EmptySlotsOnlyLeavesTakenButtonsAndPlacedAnnouncements)
{
    importInto(*target); // Doors on 3, the sequence on 5
    auto doors = titled(*target, "Gate/Doors open");
    // Moves Doors from 3 to 7, which frees slot 3. That makes the next import show that a placed
    // announcement stays where it is even when the slot named in the manifest is empty.
    LibraryItem{doors}.setQuickBoardSlot(target->context(), 7);
    target->save();
    // Matched Doors already has a button, and 5 is taken by the first copy of the sequence.
    const Summary summary = importInto(*target, {.boardEmptySlotsOnly = true});
    EXPECT_EQ(summary.boardSlots, 0);
    EXPECT_EQ(titled(*target, "Gate/Doors open")->quickBoardSlot, 7);
    // Slot 3 stays free because Doors is the one item that wants it, and Doors keeps 7.
    EXPECT_FALSE(target->itemOnSlot(3));
    // Without the option the buttons are taken again and counted.
    EXPECT_EQ(importInto(*target).boardSlots, 2);
    EXPECT_EQ(titled(*target, "Gate/Doors open")->quickBoardSlot, 3);
}

TEST_F(ShowTransfer, EmergencyTonesNeverSurviveAndFinishedComesFirst)
{
    // A copy, so the additions below don't change the fixture's manifest.
    TransferManifest m = manifest;
    // A once of the emergency announcement exactly at now: finished, counted as past.
    m.cues.push_back({fixedId(4), {}, true, Recurrence::once(kNow), {}});
    // A rule whose search finds no play (an empty weekday set) while its end is still ahead is not finished.
    const auto quiet = Recurrence::weekly({}, TimeOfDay{9, 0}, kNow, kNow + 30 * 24h);
    // Secures the premise: the search really finds nothing. If import judged "finished" by an
    // empty search alone, this rule would be dropped and the cue count below would be 1.
    ASSERT_FALSE(quiet.nextOccurrence(kNow, calendar));
    m.cues.push_back({fixedId(1), {}, true, quiet, {}});
    // The sequence gets an emergency step chime: its schedule is an emergency one.
    m.sequences->front().steps.back().chimeRaw = "builtin:attention3";
    m.profile->chime = "builtin:attention3";
    // Zone 1 is "Bar", the one exported with sound values; zone 0 has only defaults, so its sound
    // is unset and must not be dereferenced.
    m.profile->zones->at(1).sound->chimeRaw = "builtin:attention8";
    const Summary summary = importInto(*target, {}, &m);
    // Five cues go in. The once at now is past; the emergency announcement's own schedule and the
    // sequence's are emergency ones; the Doors schedule and the quiet rule remain, so 1 + 2 + 2.
    EXPECT_EQ(summary.skippedCues, 1);
    EXPECT_EQ(summary.emergencyCues, 2);
    EXPECT_EQ(summary.cues, 2);

    // The profile ends on the two-tone chime; the two notes counted further down are not about it.
    EXPECT_EQ(target->currentProfile()->chimeRaw, "builtin:twoTone");
    const auto zones = target->zoneOutputs(target->currentProfile()->id);
    // Only the chime is removed from the zone. Its level of -3 must survive, so the clean-up may
    // not reset the whole sound.
    EXPECT_FALSE(sound(*zones.at(1)).chimeRaw);
    EXPECT_EQ(sound(*zones.at(1)).levelDB, -3);
    EXPECT_FALSE(steps(*target->allSequences().at(0)).back().chimeRaw);
    // The announcement keeps its own emergency chime: the PIN still guards it.
    EXPECT_EQ(titled(*target, "Evacuate")->chimeOverrideRaw, "builtin:attention8");
    // Each change the clean-up makes reaches the operator: a log line and a system event.
    auto events = target->context().fetch<SystemEvent>();
    ASSERT_TRUE(events);
    std::vector<std::string> removed;
    for (const auto& event : *events)
        if (event->title == "Emergency tone removed")
            removed.push_back(event->detail);
    EXPECT_EQ(removed.size(), 2u); // the zone's chime and the step's chime
    // The event's detail and the log line must be the same text, word for word.
    for (const auto& note : removed)
        EXPECT_NE(std::ranges::find(logLines, note), logLines.end()) << note;
    // Checks the complete wording, with the title taken from the imported sequence, so a change to
    // the message has to be made here as well.
    EXPECT_NE(std::ranges::find(removed,
                                "Sequence \"" + target->allSequences().at(0)->title +
                                    "\": a step's chime was the emergency tone; now the default."),
              removed.end());
}

TEST_F(ShowTransfer, MissingAudioFailsItsItemOnlyAndClashingChimesAreKeptApart)
{
    // The manifest still names the file, so import finds the gap only when it gets to this item.
    // The index depends on the items' order in the manifest: Gate/Doors open is 1 and Last call is
    // 2.
    fs::remove(folder / manifest.items[2].file);         // "Last call"
    // A 300 tone under the name of the exported chime, so the names clash while the contents
    // differ.
    writeTone(target->chimesFolder() / "ding.wav", 300); // another sound of the same name
    const Summary summary = importInto(*target);
    EXPECT_EQ(summary.failed, std::vector<std::string>{"Last call"});
    EXPECT_EQ(summary.imported, 2);
    // The differing chime is still copied, and counted, under the free name "ding 2.wav" checked
    // below.
    EXPECT_EQ(summary.chimes, 1);
    EXPECT_NE(std::ranges::find_if(logLines,
                                   [](const std::string& l) {
                                       // The prefix alone is 29 characters long, so a size above
                                       // 30 means some reason follows it.
                                       return l.starts_with("Couldn't import \"Last call\": ") && l.size() > 30;
                                   }),
              logLines.end())
        << "the log says why; " << ::testing::PrintToString(logLines);
    // The sequence had two steps, Doors and Last call; the failed item costs it one step, and the
    // sequence itself is still imported.
    EXPECT_EQ(steps(*target->allSequences().at(0)).size(), 1u); // its step is left out
    EXPECT_TRUE(target->audioFileExists("Chimes/ding 2.wav"));
    // The target's own sound must not be overwritten by the one from the export.
    EXPECT_NE(readWholeFile(target->chimesFolder() / "ding.wav"), readWholeFile(folder / "Chimes" / "ding.wav"));

    // The chime references of this import follow the renamed copy; the same sound is not copied again.
    auto m = manifest;
    m.items[1].chimeOverride = "custom:Chimes/ding.wav"; // Gate/Doors now uses the chime, audio matched
    // Puts the deleted audio back from the source library, so Last call can be imported this time
    // and show which chime it is given.
    fs::copy_file(source->audioFolder() / "Originals/A2.wav", folder / manifest.items[2].file);
    const Summary again = importInto(*target, {}, &m);
    // The exported sound is already present as "ding 2.wav". It is recognised by its content,
    // although the file named ding.wav holds something else.
    EXPECT_EQ(again.chimes, 0);
    // The manifest says ding.wav, but in this library that is the other sound, so the reference
    // has to be rewritten even when nothing was copied.
    EXPECT_EQ(titled(*target, "Last call")->chimeOverrideRaw, "custom:Chimes/ding 2.wav");
}

TEST_F(ShowTransfer, AnItemThatIsNoAudioFailsWithItsReasonInTheLog)
{
    fs::remove(folder / manifest.items[0].file);
    // The file exists under the expected name, so the failure has to come from its content. The
    // temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before import opens it.
    std::ofstream(folder / manifest.items[0].file) << "these are notes, not sound";
    const Summary summary = importInto(*target);
    EXPECT_EQ(summary.failed, std::vector<std::string>{manifest.items[0].title});
    const std::string prefix = "Couldn't import \"" + manifest.items[0].title + "\": ";
    const auto line = std::ranges::find_if(logLines, [&](const std::string& l) { return l.starts_with(prefix); });
    ASSERT_NE(line, logLines.end()) << ::testing::PrintToString(logLines);
    // More than five characters must follow the prefix, so an empty or token reason fails the
    // test.
    EXPECT_GT(line->size(), prefix.size() + 5) << *line;
}

TEST_F(ShowTransfer, SoundValuesAreHeldToTheSoundPagesRanges)
{
    TransferManifest m = manifest;
    // Each value lies outside its range and must end at the nearest limit: ceiling 3 becomes 0,
    // master gain 40 becomes 6, gap -500 becomes 0 and zone level 30 becomes 10. The import itself
    // still succeeds.
    m.profile->processing.limiterCeilingDB = 3;
    m.profile->processing.masterGainDB = 40;
    m.profile->preRollGapMS = -500;
    m.profile->zones->at(1).sound->levelDB = 30;
    m.profile->name = "Elsewhere";
    importInto(*target, {}, &m);
    const auto profile = target->currentProfile();
    EXPECT_NE(profile->name, "Elsewhere"); // the profile's name is not taken
    EXPECT_EQ(processing(*profile).limiterCeilingDB, 0);
    EXPECT_EQ(processing(*profile).masterGainDB, 6);
    EXPECT_EQ(profile->preRollGapMS, 0);
    EXPECT_EQ(sound(*target->zoneOutputs(profile->id).at(1)).levelDB, 10);
    // One line for each of the four corrected values and none for the ignored name. The count is
    // exact, so anything else that starts logging during this test will break it.
    EXPECT_EQ(logLines.size(), 4u);
}

TEST_F(ShowTransfer, ExportSkipsMissingAudioAndKeepsNamesApart)
{
    // A second "Last call" whose id starts with the same four digits as the first.
    Announcement twin = *titled(*source, "Last call");
    // A different id that also begins with 0000, the digits used in the exported file name, so the
    // two equal titles would otherwise give the same file.
    twin.id = QUuid("{00000002-1111-4000-8000-000000000099}");
    twin.sourceFile = "Originals/twin.wav";
    // The twin needs audio of its own on disk; without it the export would skip it and there would
    // be no clash.
    writeTone(source->audioFolder() / twin.sourceFile, 220);
    source->context().insert(twin);
    source->save();
    // The folder name differs from the "Show" that SetUp exported into the same place, so the two
    // exports stay apart.
    auto exported = exportShow(ExportRequest{root() / "out", "Twins", false, ""}, *source, clock);
    ASSERT_TRUE(exported) << exported.error();
    auto read = readExportFolder(exported->folder);
    ASSERT_TRUE(read);
    // A set, because which of the two announcements gets the longer name is not what is tested.
    // One keeps the four digits and the other is extended to eight, 00000002.
    std::set<std::string> files;
    for (const auto& item : read->items)
        files.insert(item.file);
    EXPECT_TRUE(files.contains("Audio/Last call (0000).wav"));
    EXPECT_TRUE(files.contains("Audio/Last call (00000002).wav"));
    EXPECT_FALSE(read->profile); // no profile asked for, zones of schedules still written
    EXPECT_EQ(read->cues[0].zones, std::vector<std::string>{"Bar"});
    // The twin adds nothing to the skipped list; the fixture's announcement without audio is still
    // the only entry.
    EXPECT_EQ(exported->skipped, std::vector<std::string>{"Missing audio"});
}

} // namespace
} // namespace orvane::transfer::testing
