// What a delete would also take away, read from a real library, and the sentence that
// tells the operator.

#include "LibraryFixture.h"

#include "Orvane/model/store/DeletionImpact.h"

namespace orvane {
namespace {

class DeletionImpactTest : public testing::LibraryFixture { };

TEST_F(DeletionImpactTest, CountsWhatTheDeleteAlsoTakes)
{
    auto a = addAnnouncement("Alpha", 2);
    auto b = addAnnouncement("Beta");
    auto lone = addAnnouncement("Lone");
    auto seq = addSequence("Zed", {step(a->id), step(b->id)}, 2);
    auto user = addSequence("apple", {step(a->id), step(b->id)});
    auto other = addSequence("Zoo", {step(b->id)});
    // These steps name Alpha but do not decode, so "Broken" is missing from the expected users
    // below even where Alpha is deleted.
    addRawSequence("Broken", "[{\"announcementID\":\"" + QByteArray(json::uuidText(a->id).c_str()) + "\"}]");
    addCue(seq->id);
    addCue(seq->id);
    addCue(a->id);
    ASSERT_TRUE(store->save());

    struct Case {
        const char* name;
        std::set<QUuid> announcements, sequences;
        DeletionImpact expected;
    };
    // In the third case the 3 cues are two on Zed and one on Alpha, and slot 2 appears twice
    // because Alpha and Zed both hold it. Zed is deleted itself and so is not listed as a user;
    // "apple" plays both announcements but appears once. In the last case the announcement's id
    // matches no sequence, and its one cue is not counted twice.
    const std::vector<Case> cases{
        {"nothing uses it", {lone->id}, {}, {0, {}, {}}},
        {"a sequence with cues and a button", {}, {seq->id}, {2, {2}, {}}},
        {"shared button, listed once per user", {a->id, b->id}, {seq->id}, {3, {2, 2}, {"apple", "Zoo"}}},
        {"same id in both sets", {a->id}, {a->id}, {1, {2}, {"apple", "Zed"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store->deletionImpact(c.announcements, c.sequences), c.expected);
    }
    // Everything was saved before the loop, so a pending change here could only come from working
    // out the impact.
    EXPECT_FALSE(store->context().hasChanges());
    (void)user;
    (void)other;
}

TEST(DeletionImpactSummary, OneSentenceInTheLocalesListForm)
{
    struct Case {
        DeletionImpact impact;
        const char* summary;
    };
    // The sentence sorts button numbers, so {5, 2} reads "2 and 5", and keeps repeats. Names come
    // out with "Zoo" before "apple", unlike the impact's own list above, which ignores letter
    // case.
    const std::vector<Case> cases{
        {{0, {}, {}}, "Nothing else uses it."},
        {{1, {}, {}}, "This also removes 1 schedule."},
        {{2, {3}, {}}, "This also removes 2 schedules and Quick Board button 3."},
        {{0, {5, 2}, {}}, "This also removes Quick Board buttons 2 and 5."},
        {{0, {}, {"Finale"}}, "This takes steps out of \u201CFinale\u201D; the rest of each sequence stays."},
        {{3, {7, 1, 4}, {"Opening", "Closing"}},
         "This also removes 3 schedules and Quick Board buttons 1, 4, and 7, and takes steps out of "
         "\u201CClosing\u201D and \u201COpening\u201D; the rest of each sequence stays."},
        {{0, {4, 4}, {"apple", "Zoo", "\u00C9t\u00E9"}},
         "This also removes Quick Board buttons 4 and 4, and takes steps out of \u201CZoo\u201D, "
         "\u201Capple\u201D, and \u201C\u00C9t\u00E9\u201D; the rest of each sequence stays."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.impact.summary("en_US"), c.summary);
    // The locale changes only how lists are joined: the words stay English, while "und" joins both
    // the two button numbers and the two halves of the sentence.
    EXPECT_EQ((DeletionImpact{1, {2, 3}, {}}).summary("de"),
              "This also removes 1 schedule und Quick Board buttons 2 und 3.");
}

} // namespace
} // namespace orvane
