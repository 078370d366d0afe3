/*
 * Checks the playing time worked out for a stored sequence, in seconds, against sums that can be
 * done by hand. The fixture fills a store with two ten-second announcements and a profile with a
 * fixed pre-roll gap and no chime. Each case then builds a list of steps, inserts it as a new
 * sequence and asks for its length. Chime lengths come from a replaceable source: most cases plug
 * in a fixed value, while the last test uses the default source and real chime sound.
 */
#include "model/LibraryFixture.h"

#include "Orvane/playlogic/SequenceLength.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

class SequenceLengthTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        // The expected sums rest on these two values: 0.6 s is added between a chime and its
        // audio, and a step that names no chime gets none from the profile.
        store->context().modify(store->currentProfile(), [](OutputProfile& p) {
            p.preRollGapMS = 600;
            p.chimeRaw = "none";
        });
        first = tenSeconds("First");
        second = tenSeconds("Second");
        store->save();
        // A 1.5 s chime, so the cases read as plain sums.
        sources.chimeSeconds = [](const ChimeChoice& c) -> std::optional<double> {
            // Any other choice has no length, so a step with such a chime adds neither chime nor
            // pre-roll gap.
            return c == ChimeChoice::builtIn(BuiltInChime::twoTone) ? std::optional(1.5) : std::nullopt;
        };
    }
    QUuid tenSeconds(std::string title)
    {
        auto a = addAnnouncement(std::move(title));
        store->context().modify(a, [](Announcement& x) { x.duration = 10.0; });
        return a->id;
    }
    static SequenceStep make(QUuid announcement, StepStart start, std::optional<std::string> chime)
    {
        SequenceStep s;
        s.announcementID = announcement;
        s.start = start;
        s.chimeRaw = std::move(chime);
        return s;
    }
    double length(const std::vector<SequenceStep>& list, std::optional<std::string> sequenceChime = std::nullopt)
    {
        // A fresh id per call lets one test measure several sequences in the same store.
        const auto s = store->context().insert(
            PlaySequence::make(QUuid::createUuid(), "S", "", sequenceChime, list, std::nullopt, clock.now()));
        return sequenceLength(*s, *store, sources);
    }

    QUuid first, second;
    SequenceLengthSources sources;
};

TEST_F(SequenceLengthTest, LaysStepsOutByTheirStartRules)
{
    const std::string chime = "builtin:twoTone";
    struct Case {
        const char* name;
        StepStart secondStart;
        double expected;
    };
    // The first step takes 1.5 + 0.6 + 10 = 12.1 s in each case. The second adds 1 + 10 after a
    // gap, 10 - 3 when crossfaded, 10 - 10 when the 20 s overlap is capped at the audio, and 10
    // after a wait, whose own 5 is not counted.
    const std::vector<Case> cases{
        {"after a 1 s gap", StepStart::afterPrevious(1.0), 23.1},
        {"crossfade 3 s", StepStart::crossfade(3.0), 19.1},
        {"crossfade capped at the audio", StepStart::crossfade(20.0), 12.1},
        {"wait for GO adds no time", StepStart::waitForGo(5), 22.1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(
            length({make(first, StepStart::afterPrevious(0), chime), make(second, c.secondStart, std::nullopt)}),
            c.expected, 1e-9)
            << c.name;
}

TEST_F(SequenceLengthTest, MissingAnnouncementsAndChimesThatAreNone)
{
    const std::string chime = "builtin:twoTone";
    const QUuid gone = QUuid::createUuid();
    EXPECT_EQ(length({}), 0);
    EXPECT_EQ(length({make(gone, StepStart::afterPrevious(0), chime)}), 0) << "every announcement deleted";
    // The deleted step takes its 5 s gap with it: 12.1 + 1 + 10 = 23.1.
    EXPECT_NEAR(length({make(first, StepStart::afterPrevious(0), chime), make(gone, StepStart::afterPrevious(5), {}),
                        make(second, StepStart::afterPrevious(1.0), {})}),
                23.1, 1e-9)
        << "a deleted middle step is left out";
    EXPECT_NEAR(length({make(first, StepStart::afterPrevious(0), "builtin:bogus"),
                        make(second, StepStart::afterPrevious(1.0), {})}),
                21.0, 1e-9)
        << "an unknown built-in name is no chime";
    EXPECT_NEAR(
        length({make(first, StepStart::afterPrevious(0), {}), make(second, StepStart::afterPrevious(1.0), {})}, chime),
        23.1, 1e-9)
        << "the first step takes the sequence's chime";
    // The 1 s gap goes too, because the surviving step is now the first one laid out; only its 10
    // s of audio remain.
    EXPECT_NEAR(
        length({make(gone, StepStart::afterPrevious(0), {}), make(first, StepStart::afterPrevious(1.0), {})}, chime),
        10.0, 1e-9)
        << "a later step never takes the sequence's chime, even when the first is missing";
}

TEST_F(SequenceLengthTest, BuiltInChimesAreMeasuredFromTheirSound)
{
    const auto seconds = chimeSoundSeconds(ChimeChoice::builtIn(BuiltInChime::attention3), *store);
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(*seconds, 3.0, 0.05);
    EXPECT_FALSE(chimeSoundSeconds(ChimeChoice::none(), *store));
    EXPECT_FALSE(chimeSoundSeconds(ChimeChoice::custom("Chimes/absent.caf"), *store));
    SequenceLengthSources real;
    const auto s = store->context().insert(PlaySequence::make(QUuid::createUuid(), "S", "", "builtin:attention3",
                                                              {make(first, StepStart::afterPrevious(0), {})},
                                                              std::nullopt, clock.now()));
    // The chime length is measured here, not a round number, so the sum is compared within 2 ms
    // instead of 1e-9.
    EXPECT_NEAR(sequenceLength(*s, *store, real), *seconds + 0.6 + 10.0, 0.002);
}

} // namespace
