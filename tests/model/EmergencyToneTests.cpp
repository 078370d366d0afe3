// A sequence uses an emergency tone through its own chime, a step's chime or the chime
// override of an announcement one of its steps plays; nothing else counts.

#include "LibraryFixture.h"

#include "Orvane/model/store/EmergencyTone.h"

namespace orvane::testing {
namespace {

class SequenceEmergencyTone : public LibraryFixture { };

TEST_F(SequenceEmergencyTone, FoundThroughSequenceStepOrPlayedAnnouncement)
{
    auto plain = addAnnouncement("Plain");
    auto alarm = addAnnouncement("Alarm");
    // alertWhoop is a built-in tone but not an emergency one, so Plain shows that having an
    // override is not enough.
    store->context().modify(plain, [](Announcement& a) { a.chimeOverrideRaw = "builtin:alertWhoop"; });
    store->context().modify(alarm, [](Announcement& a) { a.chimeOverrideRaw = "builtin:attention3"; });

    // No value leaves the step without a chime setting, while "none" is a stored choice of
    // silence.
    auto stepWith = [&](const QUuid& id, std::optional<std::string> chime) {
        SequenceStep s = step(id);
        s.chimeRaw = std::move(chime);
        return s;
    };
    struct Case {
        const char* name;
        std::optional<std::string> sequenceChime;
        std::vector<SequenceStep> steps;
        bool expected;
    };
    // Each true case has a single source for the tone. In "played announcement" both steps say
    // "none", yet Alarm's override still counts, so a step's own choice does not hide it. A step
    // whose announcement is not found adds nothing and causes no failure.
    const Case cases[] = {
        {"nothing", "builtin:twoTone", {stepWith(plain->id, "none")}, false},
        {"custom file named like a tone", "custom:Chimes/attention8.wav", {}, false},
        {"sequence chime", "builtin:attention8", {}, true},
        {"step chime",
         std::nullopt,
         {stepWith(plain->id, std::nullopt), stepWith(plain->id, "builtin:attention3")},
         true},
        {"played announcement", std::nullopt, {stepWith(plain->id, "none"), stepWith(alarm->id, "none")}, true},
        {"step of a deleted announcement", std::nullopt, {stepWith(QUuid::createUuid(), std::nullopt)}, false},
    };
    for (const auto& c : cases) {
        // The sequence is not inserted into the store, which is needed only to look up the
        // announcements its steps play.
        const PlaySequence sequence =
            PlaySequence::make(QUuid::createUuid(), c.name, "", c.sequenceChime, c.steps, std::nullopt, clock.now());
        EXPECT_EQ(usesEmergencyTone(sequence, *store), c.expected) << c.name;
    }
}

} // namespace
} // namespace orvane::testing
