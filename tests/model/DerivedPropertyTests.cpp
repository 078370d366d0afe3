// Typed values over the stored blobs: fallbacks for what does not decode, writes that cannot
// encode, the waveform and the hot test, and what observers hear of a write.

#include "StoreTestSupport.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/OutputProfile.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/entities/ZoneOutput.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/model/sound/ZoneSound.h"
#include "Orvane/model/store/StoreConnection.h"
#include "Orvane/model/values/GenerationRecipe.h"
#include "Orvane/model/values/SequenceStep.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace orvane {
namespace {

// Put into a gain, this makes encoding fail; as a loudness, it makes comparisons false.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DerivedProperties, ProcessingFallsBackToFlatAndKeepsBytesItCannotReplace)
{
    ProcessingChain loud = ProcessingChain::flat();
    loud.masterGainDB = 4;
    OutputProfile p;
    setProcessing(p, loud);
    EXPECT_EQ(processing(p), loud);

    // Empty bytes, text that is not JSON, an object without its keys and an array in place of an
    // object all read as the flat chain, with no error to the caller.
    for (const char* stored : {"", "not json", "{}", "[1]"}) {
        p.processingData = QByteArray(stored);
        EXPECT_EQ(processing(p), ProcessingChain::flat()) << stored;
    }
    // The old bytes do not decode either, yet a failed write must not replace them.
    p.processingData = "kept as it was";
    ProcessingChain broken = loud;
    broken.masterGainDB = kNaN;
    setProcessing(p, broken);
    EXPECT_EQ(p.processingData, QByteArray("kept as it was"));
}

TEST(DerivedProperties, StepsReadAllOrNothing)
{
    SequenceStep a, b;
    a.announcementID = QUuid::createUuid();
    b.announcementID = QUuid::createUuid();
    b.gainDB = -3;
    PlaySequence s;
    // An empty list is stored as "[]", which differs from the zero bytes checked at the end of
    // this test, though both read as no steps.
    setSteps(s, {});
    EXPECT_EQ(s.stepsData, QByteArray("[]"));
    EXPECT_TRUE(steps(s).empty());
    setSteps(s, {a, b});
    EXPECT_EQ(steps(s), (std::vector<SequenceStep>{a, b}));

    // One step whose start names two cases spoils the whole array; the bytes stay.
    auto array = SequenceStep::arrayToJson({a, b, a});
    // Only the middle one of three steps is spoiled, so a reader that skipped bad steps would
    // return two and fail here.
    array[1]["start"] = Json{{"afterPrevious", Json{{"gap", 0}}}, {"crossfade", Json{{"seconds", 1}}}};
    s.stepsData = QByteArray::fromStdString(array.dump());
    const QByteArray stored = s.stepsData;
    EXPECT_TRUE(steps(s).empty());
    EXPECT_EQ(s.stepsData, stored);

    // The list is refused as a whole: the good step in front of the bad one is not written alone.
    SequenceStep bad = a;
    bad.gainDB = kNaN;
    setSteps(s, {a, bad});
    EXPECT_EQ(s.stepsData, stored);

    // A new sequence whose steps cannot be encoded holds zero bytes and plays nothing.
    const auto made = PlaySequence::make(QUuid::createUuid(), "S", "", std::nullopt, {bad}, std::nullopt, TimePoint{});
    EXPECT_TRUE(made.stepsData.isEmpty());
    EXPECT_TRUE(steps(made).empty());
}

TEST(DerivedProperties, GenerationIsClearedByNoRecipeOrOneThatCannotBeEncoded)
{
    Announcement a;
    // A default announcement is speech without a recipe, so the kind alone does not promise that
    // generation() has a value.
    EXPECT_EQ(a.kindRaw, "speech");
    EXPECT_FALSE(generation(a));
    a.generationData = QByteArray("{}");
    EXPECT_FALSE(generation(a));

    GenerationRecipe r{"Gates open", "system", "v", "Voice", 0.5f};
    setGeneration(a, r);
    EXPECT_EQ(generation(a), r);
    // A recipe that cannot be encoded clears the field, unlike processing and steps, which keep
    // their old bytes. The announcement is then left without a recipe instead of with an outdated
    // one.
    r.rate = std::numeric_limits<float>::infinity();
    setGeneration(a, r);
    EXPECT_FALSE(a.generationData);
    // A valid recipe goes in first, so that the next call has something to clear.
    setGeneration(a, GenerationRecipe{"x", "system", "", "", 0.5f});
    setGeneration(a, std::nullopt);
    EXPECT_FALSE(a.generationData);
}

TEST(DerivedProperties, RecurrenceWritesOnlyARule)
{
    const auto rule = Recurrence::daily(TimeOfDay{9, 30}, TimePoint(std::chrono::seconds(1765800000)));
    auto cue = Cue::make(QUuid::createUuid(), rule, std::string("Doors"), TimePoint{});
    EXPECT_TRUE(cue.isEnabled);
    EXPECT_FALSE(cue.lastFiredAt);
    EXPECT_EQ(recurrence(cue), rule);
    const QByteArray stored = cue.recurrenceData;
    // Passing no rule writes nothing, so a cue cannot lose its rule this way. setGeneration treats
    // the same argument as a request to clear.
    setRecurrence(cue, std::nullopt);
    EXPECT_EQ(cue.recurrenceData, stored);
    // A daily rule without its fields reads as no rule; no default schedule takes its place.
    cue.recurrenceData = "{\"daily\":{}}";
    EXPECT_FALSE(recurrence(cue));
}

TEST(DerivedProperties, WaveformSamplesAndHotTest)
{
    Announcement a;
    std::vector<float> values(256);
    // The last value is 255 / 255, exactly 1.0, which allows the exact comparison of samples[255]
    // below.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = float(i) / 255.0f;
    QByteArray bytes(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * 4)); // little-endian host
    struct Case {
        qsizetype length;
        std::size_t samples;
    };
    // A sample takes four bytes and an incomplete one at the end is dropped: 1026 bytes give 256
    // samples with 2 bytes left over, and 3 bytes give none.
    for (const auto& c : std::vector<Case>{{1024, 256}, {1026, 256}, {3, 0}, {0, 0}}) {
        a.waveform = (bytes + QByteArray(2, '\0')).left(c.length);
        const auto samples = waveformSamples(a);
        ASSERT_EQ(samples.size(), c.samples) << c.length;
        if (!samples.empty()) {
            EXPECT_EQ(samples[255], 1.0f);
        }
    }

    struct Hot {
        double loudness, peak;
        bool hot;
    };
    // Either limit is enough and both are strict: above -14 for loudness or above -0.5 for the
    // peak. The first row sits on both limits and is not hot. A NaN loudness never passes its
    // comparison, so the peak alone decides.
    for (const auto& h : std::vector<Hot>{
             {-14.0, -0.5, false}, {-13.9, -3.0, true}, {-20.0, -0.4, true}, {kNaN, -1.0, false}, {kNaN, -0.1, true}}) {
        a.loudnessLUFS = h.loudness;
        a.peakDBFS = h.peak;
        EXPECT_EQ(isHot(a), h.hot) << h.loudness << " " << h.peak;
    }
}

TEST(DerivedProperties, ZoneSoundDefaultIsStoredAsAbsent)
{
    ZoneOutput z;
    EXPECT_EQ(sound(z), ZoneSound{});
    ZoneSound louder;
    louder.levelDB = 3;
    setSound(z, louder);
    ASSERT_TRUE(z.soundData);
    EXPECT_EQ(sound(z), louder);
    // Writing the default clears the field, so a zone set back to the default looks the same as
    // one that was never changed. Bytes that do not decode also read as the default.
    setSound(z, ZoneSound{});
    EXPECT_FALSE(z.soundData);
    z.soundData = QByteArray("garbage");
    EXPECT_EQ(sound(z), ZoneSound{});
}

TEST(DerivedProperties, WritesOnLiveObjectsAreObserved)
{
    testing::ensureCoreApplication();
    auto connection = StoreConnection::open(QString::fromLatin1(StoreConnection::kInMemory));
    ASSERT_TRUE(connection);
    ModelContext context((*connection)->database());
    OutputProfile p;
    p.processingData = "old";
    const auto profile = context.insert(p);
    const auto cue =
        context.insert(Cue{QUuid::createUuid(), QUuid::createUuid(), true, std::nullopt, "rule", std::nullopt, {}});
    std::vector<std::string> heard;
    // The observer is added after both inserts, so what it hears comes from the two writes below.
    context.addObserver(
        [&](const ObjectChange& c) { heard.insert(heard.end(), c.attributes.begin(), c.attributes.end()); });

    ProcessingChain broken = ProcessingChain::flat();
    broken.masterGainDB = kNaN;
    setProcessing(context, profile, broken);   // bytes kept, write still seen
    setRecurrence(context, cue, std::nullopt); // nothing happens
    EXPECT_EQ(profile->processingData, QByteArray("old"));
    EXPECT_EQ(heard, std::vector<std::string>{"processingData"});
}

} // namespace
} // namespace orvane
