// No default chime may be an emergency tone: the profile's becomes Two-Tone, a sequence's, a
// step's or a zone's goes; each change is noted and saved; announcements keep their own.

#include "model/LibraryFixture.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/sound/ZoneSound.h"
#include "Orvane/playback/EmergencyToneDefaults.h"

namespace orvane::testing {
namespace {

class EmergencyToneDefaults : public LibraryFixture { };

// Puts an emergency tone in each kind of place that can hold a chime, clears the defaults, and
// checks the notes, the saved library and what had to stay unchanged.
TEST_F(EmergencyToneDefaults, ClearsEveryDefaultAndSaves)
{
    auto alarm = addAnnouncement("Alarm");
    // An announcement's own override is not a default, so this tone must still be there at the
    // end.
    store->context().modify(alarm, [](Announcement& a) { a.chimeOverrideRaw = "builtin:attention8"; });
    // Just this step gets the tone. The second step of the sequence keeps the helper's "none",
    // which shows that steps are cleared one by one.
    SequenceStep loud = step(alarm->id);
    loud.chimeRaw = "builtin:attention3";
    auto sequence = addSequence("Drill", {loud, step(alarm->id)});
    store->context().modify(sequence, [](PlaySequence& s) { s.chimeRaw = "builtin:attention8"; });
    // A sequence without an emergency tone, to show that its "builtin:bell" is left alone.
    auto keep = addSequence("Calm", {step(alarm->id)});
    auto profile = store->currentProfile();
    store->context().modify(profile, [](OutputProfile& p) { p.chimeRaw = "builtin:attention3"; });
    ZoneSound zoneSound;
    zoneSound.chimeRaw = "builtin:attention8";
    // A level other than the chime, to show that clearing the chime keeps the rest of the zone's
    // sound.
    zoneSound.levelDB = -4;
    ZoneOutput zone{QUuid::createUuid(), profile->id, "Bar", "", "PA device", {0}, 0, std::nullopt};
    setSound(zone, zoneSound);
    store->context().insert(zone);
    store->save();

    // A second profile, not in use, is cleaned too.
    OutputProfile other = *store->currentProfile();
    // The copy needs its own id to be a second profile, and isCurrent off so that the first stays
    // the current one.
    other.id = QUuid::createUuid();
    other.name = "Spare";
    other.isCurrent = false;
    other.chimeRaw = "builtin:attention8";
    const QUuid otherID = store->context().insert(other)->id;
    store->save();

    // The order counts: a profile is followed by its zones, then comes the next profile, then the
    // sequence, its own chime before its steps. The profile note names no profile, so the same
    // text is expected twice.
    EXPECT_EQ(clearEmergencyToneDefaults(*store),
              (std::vector<std::string>{
                  "Default chime (Settings \u25B8 Sound): it was the emergency tone; now Two-tone.",
                  "Zone \"Bar\": its chime was the emergency tone; now the default chime.",
                  "Default chime (Settings \u25B8 Sound): it was the emergency tone; now Two-tone.",
                  "Sequence \"Drill\": its chime was the emergency tone; now the default chime.",
                  "Sequence \"Drill\": a step's chime was the emergency tone; now the default.",
              }));
    // Opening the library again makes the checks below look at what was saved, not at objects
    // changed in memory.
    reopen();
    auto profiles = store->context().fetch<OutputProfile>();
    ASSERT_TRUE(profiles);
    for (const auto& p : *profiles)
        EXPECT_EQ(p->chimeRaw, "builtin:twoTone") << p->name;
    // Makes sure the spare profile was among those checked in the loop.
    EXPECT_TRUE(std::ranges::any_of(*profiles, [&](const auto& p) { return p->id == otherID; }));
    EXPECT_EQ(store->currentProfile()->chimeRaw, "builtin:twoTone");
    const auto drill = store->sequenceWithID(sequence->id);
    EXPECT_FALSE(drill->chimeRaw);
    const auto drillSteps = steps(*drill);
    ASSERT_EQ(drillSteps.size(), 2u);
    EXPECT_FALSE(drillSteps[0].chimeRaw);      // the emergency step chime went
    EXPECT_EQ(drillSteps[1].chimeRaw, "none"); // the other kept its own
    EXPECT_EQ(store->sequenceWithID(keep->id)->chimeRaw, "builtin:bell");
    const auto zoneAfter = sound(*store->zoneOutputs(profile->id).at(0));
    EXPECT_FALSE(zoneAfter.chimeRaw);
    EXPECT_EQ(zoneAfter.levelDB, -4);
    EXPECT_EQ(store->announcementWithID(alarm->id)->chimeOverrideRaw, "builtin:attention8");

    // A second run finds nothing: no notes and no save.
    int saves = 0;
    // The observer refers to the local counter, so it is removed before the counter goes out of
    // scope.
    const auto observer = store->addSaveObserver([&] { ++saves; });
    EXPECT_TRUE(clearEmergencyToneDefaults(*store).empty());
    EXPECT_EQ(saves, 0);
    store->removeSaveObserver(observer);
}

} // namespace
} // namespace orvane::testing
