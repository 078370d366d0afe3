/*
 * Edits an announcement through the inspector model and reads the result back from the store, so a
 * change that stayed in the model would fail. The model is created with the store and an
 * identifier; after the store is reopened a new model is built on it. The text checks need no
 * store: they fill one bare announcement and vary a field at a time.
 */
#include "LibraryTestSupport.h"

#include "Orvane/model/store/LibraryDeletion.h"
#include "Orvane/ui/library/AnnouncementInspectorModel.h"

#include <limits>

using namespace orvane;
using namespace orvane::testing;

namespace {

class InspectorTest : public LibraryPageFixture { };

TEST_F(InspectorTest, ControlsWriteAtOnceWithinTheirRanges)
{
    const auto a = add("Anthem", 42, "");
    store->save();
    AnnouncementInspectorModel inspector(*store, a->id);
    EXPECT_FALSE(inspector.isMusic());
    inspector.setMusic(false);
    EXPECT_EQ(store->announcementWithID(a->id)->kindRaw, "") << "the stored word stays until music is picked";
    inspector.setMusic(true);
    reopen();
    AnnouncementInspectorModel reopened(*store, a->id);
    EXPECT_TRUE(reopened.isMusic());

    // Steps add to the stored gain and the sum is held between -12 and 6: +10 stops at 6, then 6 -
    // 30 = -24 stops at -12.
    reopened.stepExtraGain(10);
    EXPECT_EQ(store->announcementWithID(a->id)->extraGainDB, 6);
    reopened.stepExtraGain(-30);
    EXPECT_EQ(store->announcementWithID(a->id)->extraGainDB, -12);
    EXPECT_EQ(extraGainText(-12), "Extra gain -12 dB");
    EXPECT_EQ(extraGainText(0), "Extra gain +0 dB");

    EXPECT_FALSE(reopened.emergencyCaption());
    reopened.setChime(ChimeChoice::builtIn(BuiltInChime::attention3));
    EXPECT_EQ(reopened.emergencyCaption(),
              "Emergency tone: this never plays from the schedule, and playing it by "
              "hand needs the Emergency PIN.");
    // Two cues for this announcement are what the caption counts as its 2 schedules.
    addCue(a->id);
    addCue(a->id);
    store->save();
    EXPECT_EQ(reopened.emergencyCaption(),
              "Emergency tone: this never plays from the schedule (its 2 schedules will be "
              "skipped), and playing it by hand needs the Emergency PIN.");
    reopened.setChime(std::nullopt);
    EXPECT_FALSE(store->announcementWithID(a->id)->chimeOverrideRaw);

    // The model outlives its record, so both setters below must cope with an identifier that finds
    // nothing.
    store->deleteItems({a->id}, {});
    reopened.stepExtraGain(1);
    reopened.setMusic(false);
    EXPECT_TRUE(store->allAnnouncements().empty()) << "a deleted announcement is left alone";
}

TEST_F(InspectorTest, RowAndMeasurementTexts)
{
    Announcement a;
    a.duration = 42;
    a.loudnessLUFS = -17.94;
    a.peakDBFS = -1.0;
    a.sourceKindRaw = "imported";
    a.sourceDetail = "anthem.wav";
    EXPECT_EQ(measurementsText(a), "0:42 \u00B7 -17.9 LUFS \u00B7 -1.0 dBFS");
    EXPECT_EQ(loudnessCellText(a, false), "-17.9 LUFS");
    EXPECT_EQ(loudnessCellText(a, true), "\u2014");
    // An infinite level shows the same dash as the call with true above.
    a.loudnessLUFS = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(loudnessCellText(a, false), "\u2014");
    EXPECT_EQ(sourceCellText(a), "Imported \u00B7 anthem.wav");
    // The detail still holds anthem.wav, but a recording's text leaves it out.
    a.sourceKindRaw = "recorded";
    EXPECT_EQ(sourceCellText(a), "Recorded");
    // A word that is neither of the two above reads as Imported, and the separator stays even when
    // the detail is empty.
    a.sourceKindRaw = "scanned";
    a.sourceDetail = "";
    EXPECT_EQ(sourceCellText(a), "Imported \u00B7 ");
}

} // namespace
