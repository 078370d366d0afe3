// The zone pages' models over the application object and a real library: the zone menu rules,
// the "Plays in" choice stored as zone targets, a zone row's name, boxes and test tone, the
// live diagram's copied guide, the zone sound card and the chime and gap card.

#include "SpeakersScene.h"

#include "Orvane/ui/main/Clipboard.h"
#include "Orvane/ui/sound/ChimeGapModel.h"
#include "Orvane/ui/sound/LiveZoneDiagramModel.h"
#include "Orvane/ui/sound/ZoneMenuRules.h"
#include "Orvane/ui/sound/ZoneOutputRowModel.h"
#include "Orvane/ui/sound/ZonePickerModel.h"
#include "Orvane/ui/sound/ZoneSoundCardModel.h"

#include <QSignalSpy>

using namespace orvane;
using namespace orvane::test;

namespace {

class Zones : public SpeakersScene {
protected:
    // Stage and Car park on the left and right of box A, Bar on four-output box B.
    void SetUp() override
    {
        // Nothing settles here because app doesn't exist yet. start() settles once it does.
        scene.hw.plug(simBox("a", "Box A", 2));
        scene.hw.plug(simBox("b", "Box B", 4));
    }
    // The zones aggregate as the profile's device is what puts the application in zone mode;
    // start("a") gives one area instead. Throughout these tests the zone indexes 0, 1 and 2 are
    // Stage, Car park and Bar. Only Stage can be given a stored sound.
    AppModel& startZones(std::optional<ZoneSound> stageSound = std::nullopt)
    {
        return start(std::string(AudioDevice::zonesAggregateUID),
                     {{"Stage", "a", "Box A", {0}, stageSound},
                      {"Car park", "a", "Box A", {1}, std::nullopt},
                      {"Bar", "b", "Box B", {2, 3}, std::nullopt}});
    }
    // The id is looked up afresh on each call, so after a zone is removed the same index can name
    // another zone.
    QUuid zoneID(std::size_t i) const { return app->zoneOutputs().at(i).id; }
    // The zone's name as the store file holds it (what the next launch reads).
    std::string storedZoneName(std::size_t i) const
    {
        // This is a separate connection to the file, so a name that the application still holds
        // only in memory doesn't show here. Compare names(), which reads the application's own
        // list.
        orvane::testing::RawDatabase db(scene.libraryFolder() / "Orvane.store");
        return db
            .scalar(QStringLiteral("SELECT name FROM ZoneOutput WHERE id = '%1'")
                        .arg(QString::fromStdString(json::uuidText(zoneID(i)))))
            .toString()
            .toStdString();
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& z : app->zoneOutputs())
            out.push_back(z.name);
        return out;
    }
};

} // namespace

TEST(ZoneMenu, ChoosingEveryZoneMeansAll)
{
    std::vector<ActiveZone> zones(3);
    const char* names[] = {"Stage", "Car park", "Bar"};
    for (std::size_t i = 0; i < 3; ++i) {
        zones[i].id = QUuid::createUuid();
        zones[i].name = names[i];
    }
    const auto [a, b, c] = std::tuple{zones[0].id, zones[1].id, zones[2].id};
    struct Case {
        const char* name;
        std::vector<QUuid> before;
        QUuid zone;
        bool on;
        std::vector<QUuid> after;
        std::string summary;
    };
    // An empty list stands for all zones. Adding b to {c, a} would name all three, so it becomes
    // empty, and so does turning off the only chosen zone. The list keeps the order of choosing,
    // but the summary follows the order of the zones: {c, a} reads "Stage, Bar".
    const Case cases[] = {
        {"one from all", {}, b, true, {b}, "Car park"},
        {"second keeps the order chosen", {c}, a, true, {c, a}, "Stage, Bar"},
        {"the last one makes all", {c, a}, b, true, {}, "All zones"},
        {"off the only one is all", {b}, b, false, {}, "All zones"},
        {"off one of two", {c, a}, c, false, {a}, "Stage"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto after = ZoneMenuRules::setZone(zones, k.before, k.zone, k.on);
        EXPECT_EQ(after, k.after);
        EXPECT_EQ(ZoneMenuRules::summary(zones, after), k.summary);
    }
    EXPECT_FALSE(ZoneMenuRules::isOn({}, a)); // all zones: every toggle off
}

TEST_F(Zones, PlaysInIsStoredAsTheItemsZoneTarget)
{
    startZones();
    ZonePickerModel picker(*app, ZoneTargetKind::slot, "3");
    ASSERT_TRUE(picker.shown());
    EXPECT_TRUE(picker.ids().empty());

    picker.setZone(zoneID(2), true);
    auto target = app->store().zoneTarget(ZoneTargetKind::slot, "3");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->zoneIDs, std::vector<QUuid>{zoneID(2)});
    EXPECT_EQ(picker.summary(), "Bar");

    // Another button: its own (empty) choice, the first one's left as it was.
    picker.setKey("4");
    EXPECT_TRUE(picker.ids().empty());
    EXPECT_TRUE(app->store().zoneTarget(ZoneTargetKind::slot, "3"));
    picker.setKey("3");
    EXPECT_EQ(picker.ids(), std::vector<QUuid>{zoneID(2)});

    // Going back to all zones removes the stored target instead of keeping one with an empty list.
    picker.setIds({});
    EXPECT_FALSE(app->store().zoneTarget(ZoneTargetKind::slot, "3"));
}

TEST_F(Zones, PlaysInIsHiddenWithOneArea)
{
    // The profile plays on box A directly and there are no zones, so there is nothing to pick.
    start("a");
    EXPECT_FALSE(ZonePickerModel(*app, ZoneTargetKind::cue, "X").shown());
}

TEST_F(Zones, ANameIsTakenTrimmedWhileTypedAndStoredOnceTheTypingRests)
{
    startZones();
    ZoneOutputRowModel row(*app, app->zoneOutputs()[0]);
    int saves = 0;
    // Added after startZones(), so the seeding and the launch aren't counted.
    app->store().addSaveObserver([&] { ++saves; });

    for (const char* typed : {"  M", "  Ma", "  Main stage\t"})
        row.setName(typed);
    EXPECT_EQ(row.name(), "  Main stage\t"); // the field keeps what was typed
    // The application's list has the trimmed name at once, while the save waits for the delay to
    // run out. Three edits in a row give one save.
    EXPECT_EQ(names()[0], "Main stage");
    EXPECT_EQ(saves, 0);
    scene.executor.advance(AppModel::kChainDebounce);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(storedZoneName(0), "Main stage");

    // The first of these trims to the name already held, and the other two trim to nothing, which
    // is not accepted as a name. None of them starts a save, so the count is still 1 after the
    // full delay.
    row.setName(" Main stage");
    row.setName("   ");
    row.setName("");
    scene.executor.advance(AppModel::kChainDebounce);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(names()[0], "Main stage");
    EXPECT_EQ(row.deleteTitle(), "Delete Main stage?");

    // A name still waiting is written on the way out.
    row.setName("Front");
    // The clock isn't moved here, so the second save can only come from the flush.
    app->flushPendingSettings();
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(storedZoneName(0), "Front");
}

TEST_F(Zones, DeviceMenuIsOneSectionPerBox)
{
    startZones();
    ZoneOutputRowModel row(*app, app->zoneOutputs()[2]);
    // The title counts channels from 1, so the stored {2, 3} shows as 3+4.
    EXPECT_EQ(row.deviceMenuTitle(), "Box B \u00B7 Channels 3+4");
    const auto sections = row.sections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].title, "Box A");
    EXPECT_EQ(sections[0].sources.size(), 3u);
    EXPECT_EQ(sections[1].title, "Box B");
    EXPECT_EQ(sections[1].sources.front().label, "Box B \u00B7 whole box");
    EXPECT_TRUE(ZoneOutputRowModel::sections({}).empty());

    // The first source of a section is the whole box. Choosing it stores the box's UID and an
    // empty channel list, in place of Bar's {2, 3}.
    row.choose(sections[0].sources[0]);
    EXPECT_EQ(app->zoneOutputs()[2].deviceUID, "a");
    EXPECT_TRUE(app->zoneOutputs()[2].channels.empty());
}

TEST_F(Zones, TheTestToneNeedsAConnectedZoneAndAQuietEngine)
{
    startZones();
    ZoneOutputRowModel stage(*app, app->zoneOutputs()[0]);
    ZoneOutputRowModel bar(*app, app->zoneOutputs()[2]);
    // Running and playing are separate states: the tone needs the engine running but with nothing
    // playing.
    ASSERT_TRUE(app->engine().isRunning());
    EXPECT_TRUE(stage.testEnabled());
    // The minus sign here is U+2212, while the level and threshold readouts use the plain hyphen.
    EXPECT_EQ(stage.testToolTip(), "Play the quiet test tone (5 s, \u221230 dBFS) in Stage only");

    stage.playTest();
    // Starting and stopping both go through the queues, so each needs a settle() before the
    // engine's state is checked.
    settle();
    ASSERT_TRUE(app->engine().isPlaying());
    EXPECT_FALSE(stage.testEnabled());
    app->stopEverything();
    settle();
    EXPECT_TRUE(stage.testEnabled());

    // Both row models were made before the box went away, so this also shows that they read the
    // present state. Only the zone on box B is affected; Stage stays on box A.
    unplug("b");
    EXPECT_FALSE(bar.testEnabled());
    EXPECT_TRUE(bar.showsNotConnected());
    EXPECT_EQ(bar.deviceMenuTitle(), "Box B \u00B7 not connected");
    EXPECT_FALSE(stage.showsNotConnected());
}

TEST_F(Zones, CopiedGuideHasTheTitleAndANumberedLinePerRow)
{
    startZones();
    // The diagram is given this object's address, so it is declared first and destroyed last.
    TextClipboard clipboard;
    LiveZoneDiagramModel diagram(*app, &clipboard);
    EXPECT_FALSE(diagram.copied());
    diagram.copyGuide();
    EXPECT_TRUE(diagram.copied());
    // The whole list is compared, so a line break at the end would add an empty entry and fail.
    // Box A has the first zone and there is a second box, so a fourth line names A as the one that
    // keeps time.
    EXPECT_EQ(clipboard.text.split('\n'),
              (QStringList{
                  "Orvane wiring guide", "1. Plug Box A's left output (L) into Amp 1's AUX input. Amp 1 feeds Stage.",
                  "2. Plug Box A's right output (R) into Amp 2's AUX input. Amp 2 feeds Car park.",
                  "3. Plug Box B's outputs 3 and 4 into Amp 3's AUX input (an RCA pair; a Y-cable for a "
                  "mono input). Amp 3 feeds Bar.",
                  "4. Plug every box into this computer (a USB hub is fine). Box A keeps time for the others."}));

    // The row stays in the diagram and is only marked, so the amp numbers don't shift when a box
    // is unplugged.
    unplug("b");
    EXPECT_TRUE(diagram.rows()[2].missing);
}

// The zone level readout: "0 dB" dimmed at exactly 0 (either sign), else the signed level to one
// decimal, not dimmed; the threshold readout in whole decibels, never dimmed.
TEST(ZoneSoundReadouts, LevelAndThresholdTexts)
{
    struct Case {
        double db;
        std::string text;
        bool dim;
    };
    // The dimming goes by the value, not the text: 0.04 rounds to "+0.0 dB" but isn't 0, so it
    // isn't dimmed. -0.0 compares equal to 0 in C++, so it reads the same as 0.
    for (const Case& c : std::vector<Case>{{0, "0 dB", true},
                                           {-0.0, "0 dB", true},
                                           {0.5, "+0.5 dB", false},
                                           {-0.5, "-0.5 dB", false},
                                           {10, "+10.0 dB", false},
                                           {-20, "-20.0 dB", false},
                                           {0.04, "+0.0 dB", false}}) // off the grid: shown as stored, not as 0
        EXPECT_EQ(ZoneSoundCardModel::levelReadout(c.db), std::pair(c.text, c.dim)) << c.db;
    EXPECT_EQ(ZoneSoundCardModel::thresholdReadout(-18), "-18 dB");
    EXPECT_EQ(ZoneSoundCardModel::thresholdReadout(0), "0 dB");
    EXPECT_EQ(ZoneSoundCardModel::thresholdReadout(-40), "-40 dB");
}

TEST_F(Zones, ZoneSoundCardEditsTheChosenZone)
{
    startZones();
    ZoneSoundCardModel card(*app);
    // Until a zone is selected, the card edits the first one.
    ASSERT_EQ(card.currentZone()->name, "Stage");
    EXPECT_FALSE(card.resetEnabled());
    EXPECT_EQ(ZoneSoundCardModel::levelReadout(card.sound().levelDB), (std::pair<std::string, bool>{"0 dB", true}));

    int saves = 0;
    app->store().addSaveObserver([&] { ++saves; });
    card.select(zoneID(1));
    card.setLevel(0.25); // a slider's steps: heard at once, stored once they rest
    card.setLevel(0.5);
    card.setCompressorOn(true);
    card.setThreshold(-25);
    card.setEqOn(true);
    // Bands count from 0, so index 2 is the third of the seven gains checked below.
    card.setGain(2, 3.5);
    card.setLowCut(true);
    card.setChime(ChimeChoice::none());
    EXPECT_EQ(ZoneSoundCardModel::levelReadout(card.sound().levelDB), (std::pair<std::string, bool>{"+0.5 dB", false}));
    EXPECT_EQ(sound(app->zoneOutputs()[0]), ZoneSound{}); // Stage untouched
    const auto stored = sound(app->zoneOutputs()[1]);
    EXPECT_EQ(stored.eqGains, (std::vector<double>{0, 0, 3.5, 0, 0, 0, 0}));
    EXPECT_EQ(stored.chimeRaw, "none");
    EXPECT_EQ(ZoneSoundCardModel::thresholdReadout(stored.compressorThresholdDB), "-25 dB");
    // The eight calls above have changed the zone in memory, yet nothing is saved until the delay
    // has passed, and then there is one save for all of them.
    EXPECT_EQ(saves, 0);
    scene.executor.advance(AppModel::kChainDebounce);
    EXPECT_EQ(saves, 1);

    // flat() clears the gains and the low cut only. The level, the compressor, the chime and the
    // EQ switch stay as stored.
    card.flat();
    auto flat = stored;
    flat.eqGains.assign(7, 0.0);
    flat.lowCut = false;
    EXPECT_EQ(sound(app->zoneOutputs()[1]), flat);

    card.setCompressorOn(false);
    EXPECT_EQ(card.sound().compressorThresholdDB, -25); // kept while hidden
    ASSERT_TRUE(card.resetEnabled());
    card.reset();
    EXPECT_EQ(sound(app->zoneOutputs()[1]), ZoneSound{});
    EXPECT_FALSE(card.resetEnabled());
    // No value means that the zone follows the profile's chime, which differs from
    // ChimeChoice::none(), stored above as "none".
    EXPECT_EQ(card.chime(), std::nullopt);

    // A removed zone: the card edits the first one again.
    app->removeZone(app->zoneOutputs()[1]);
    settle();
    EXPECT_EQ(card.currentZone()->name, "Stage");
}

TEST_F(Zones, ASoundWithFewerThanSevenGainsReadsPadded)
{
    ZoneSound shortSound;
    shortSound.eqGains = {1.5, -2};
    // The two gains are stored as they are, and the card fills the list up to seven with zeros
    // when it reads them. The first edit then writes all seven.
    startZones(shortSound);
    ZoneSoundCardModel card(*app);
    EXPECT_EQ(card.sound().eqGains, (std::vector<double>{1.5, -2, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(card.resetEnabled());

    card.setGain(6, 4);
    card.setGain(7, 9); // past the last band: nothing
    EXPECT_EQ(sound(app->zoneOutputs()[0]).eqGains, (std::vector<double>{1.5, -2, 0, 0, 0, 0, 4}));
}

TEST_F(Zones, MasterChimeLabelNamesTheProfilesChime)
{
    startZones();
    ZoneSoundCardModel card(*app);
    ChimeGapModel master(*app);
    // On the profile, no value is stored as "none", so it means silence. On a zone's card it means
    // following the profile.
    master.setChime(std::nullopt);
    EXPECT_EQ(profile()->chimeRaw, "none");
    EXPECT_EQ(card.masterChimeLabel(), "Master chime (No chime)");
}

TEST_F(Zones, ChimeAndGapReadAndWriteTheProfile)
{
    // The chime name isn't one that the application knows, so the card shows no chime but leaves
    // the stored text alone until a chime is chosen.
    scene.seedProfile([](OutputProfile& p) {
        p.chimeRaw = "builtin:retiredChime";
        p.preRollGapMS = 2000;
    });
    start("a");
    ChimeGapModel card(*app);
    // Made after start(), so the signals of the launch aren't counted.
    QSignalSpy redraws(app, &AppModel::changed);

    EXPECT_EQ(card.chime(), ChimeChoice::none());
    EXPECT_EQ(profile()->chimeRaw, "builtin:retiredChime"); // reading changes nothing
    EXPECT_EQ(card.gapLabel(), "Pre-roll gap: 2000 ms");
    EXPECT_FALSE(card.canStepUp());

    card.stepDown();
    EXPECT_EQ(profile()->preRollGapMS, 1500);
    // More steps than the range holds: 1500 down to 300 takes 12 steps of 100, and the other 8
    // must do nothing.
    for (int i = 0; i < 20; ++i)
        card.stepDown();
    EXPECT_EQ(card.gap(), 300);
    EXPECT_FALSE(card.canStepDown());
    card.stepUp();
    EXPECT_EQ(card.gapLabel(), "Pre-roll gap: 400 ms");

    card.setChime(ChimeChoice::builtIn(BuiltInChime::threeToneRising));
    EXPECT_EQ(profile()->chimeRaw, "builtin:threeToneRising");
    // The first step down, the 12 that moved, the step up and the chime make 1 + 12 + 1 + 1 = 15.
    EXPECT_EQ(redraws.count(), 15); // one a write; steps past the end write nothing
}
