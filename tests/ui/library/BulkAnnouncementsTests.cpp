/*
 * Exercises the functions behind a multiple selection, which take the store and a set of
 * identifiers, and the texts shown for it. One test reads each row's value, matches the loudness
 * of all of them and reads the values again from a reopened store. The other follows a chime
 * shared by two announcements through agreement, disagreement and removal. Chime names and
 * warnings are checked without a store.
 */
#include "LibraryTestSupport.h"

#include "Orvane/ui/library/BulkAnnouncements.h"
#include "Orvane/ui/library/LibraryPageModel.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

class BulkTest : public LibraryPageFixture {
protected:
    // The gain is set in a second step, through the context, because add() is not given one.
    // Saving is left to the test, which does it once for all the rows.
    Live<Announcement> withGain(std::string title, double gain, std::string kind)
    {
        auto a = add(std::move(title), 10, std::move(kind));
        store->context().modify(a, [&](Announcement& x) { x.extraGainDB = gain; });
        return a;
    }
};

TEST_F(BulkTest, RowsCountsMatchLoudnessAndUnknownIds)
{
    // The gains are picked for rounding and sign: 2.6 reads +3, 0.2 reads +0. D has a gain of zero
    // and shows a loudness instead of decibels.
    const auto a = withGain("A", 2.6, "speech"), b = withGain("B", -1, "music"), c = withGain("C", 0.2, "speech"),
               d = withGain("D", 0, "music");
    store->save();
    // The fifth identifier belongs to no record and is dropped, so four rows come back. A set of
    // random identifiers has no useful order, so the A to D order expected below cannot come from
    // it.
    const std::set<QUuid> ids{a->id, b->id, c->id, d->id, QUuid::createUuid()};
    const auto rows = bulkSelection(*store, ids);
    ASSERT_EQ(rows.size(), 4u);
    std::vector<std::string> values;
    for (const auto& r : rows)
        values.push_back(bulkRowValue(*r));
    EXPECT_EQ(values, (std::vector<std::string>{"+3 dB", "-1 dB", "+0 dB", "\u221220 LUFS"}));
    EXPECT_EQ(bulkHeader(rows.size()), "4 announcements selected");
    EXPECT_EQ(bulkDeleteTitle(rows.size()), "Delete 4 Announcements\u2026");
    // One of a kind reads in the singular, wherever the page counts.
    EXPECT_EQ(bulkHeader(1), "1 announcement selected");
    EXPECT_EQ(bulkDeleteTitle(1), "Delete 1 Announcement\u2026");
    EXPECT_EQ(bulkSequenceHeader(1), "1 sequence selected");
    EXPECT_EQ(bulkSequenceDeleteTitle(1), "Delete 1 Sequence\u2026");
    EXPECT_EQ(bulkSequenceHeader(2), "2 sequences selected");
    EXPECT_EQ(deleteTitle(0, 2, "x"), "Delete 2 sequences?");
    EXPECT_EQ(importSheetHeading(1), "Import 1 file");

    // Each kind gets its own target, so A and C end at 18 below zero and B and D at 20.
    EXPECT_EQ(matchLoudness(*store, ids),
              "They now play at the same loudness: speech at \u221218 LUFS, music at \u221220.");
    reopen();
    values.clear();
    for (const auto& r : bulkSelection(*store, ids))
        values.push_back(bulkRowValue(*r));
    EXPECT_EQ(values, (std::vector<std::string>{"\u221218 LUFS", "\u221220 LUFS", "\u221218 LUFS", "\u221220 LUFS"}));
}

// An empty result has three causes here: no overrides, different overrides, or no announcements at
// all. A caller cannot tell them apart from the result alone.
TEST_F(BulkTest, CommonChimeReadsAgreementAndWritesEveryOverride)
{
    const auto a = add("A"), b = add("B");
    store->save();
    const std::set<QUuid> ids{a->id, b->id};
    EXPECT_FALSE(commonChime(*store, ids)) << "no overrides: the default entry";
    setCommonChime(*store, ids, ChimeChoice::builtIn(BuiltInChime::twoTone));
    EXPECT_EQ(store->announcementWithID(a->id)->chimeOverrideRaw, "builtin:twoTone");
    EXPECT_EQ(commonChime(*store, ids), ChimeChoice::builtIn(BuiltInChime::twoTone));
    // Changes B alone, so A keeps the two-tone chime and the pair no longer agrees.
    store->context().modify(b, [](Announcement& x) { x.chimeOverrideRaw = "custom:Chimes/Bell Tower.caf"; });
    EXPECT_FALSE(commonChime(*store, ids)) << "different overrides";
    setCommonChime(*store, ids, std::nullopt);
    EXPECT_FALSE(store->announcementWithID(b->id)->chimeOverrideRaw);
    EXPECT_FALSE(commonChime(*store, {}));
}

TEST(ChimeLabel, NamesAndWarning)
{
    // A custom chime is named by its file, without folders or extension: Chimes/deep/Bell
    // Tower.caf reads Bell Tower.
    const std::vector<std::pair<std::optional<ChimeChoice>, std::string>> cases{
        {std::nullopt, "Default"},
        {ChimeChoice::none(), "None"},
        {ChimeChoice::builtIn(BuiltInChime::twoTone), "Two-tone"},
        {ChimeChoice::builtIn(BuiltInChime::alertWhoop), "Rising alert (whoop)"},
        {ChimeChoice::builtIn(BuiltInChime::attention8), "Emergency (8 s)"},
        {ChimeChoice::custom("Chimes/deep/Bell Tower.caf"), "Bell Tower"},
    };
    for (const auto& [choice, text] : cases)
        EXPECT_EQ(chimeLabelText(choice), text);
    EXPECT_TRUE(chimeLabelHelp(std::nullopt).empty());
    EXPECT_TRUE(chimeLabelHelp(ChimeChoice::builtIn(BuiltInChime::twoTone)).empty());
    EXPECT_TRUE(
        chimeLabelHelp(ChimeChoice::builtIn(BuiltInChime::attention3)).starts_with("Only for real emergencies."));
}

} // namespace
