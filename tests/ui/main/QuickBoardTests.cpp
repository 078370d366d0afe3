// The Quick Board against a real store: presses and their notices, the Emergency PIN request,
// assign and clear with one holder per slot, pad faces and progress, and the assign list.

#include "LogTestSupport.h"

#include "Orvane/ui/main/QuickBoardModel.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// The model's ports are lambdas over this fixture's fields, so a test steers the board by setting
// a field and reads what the board did from another. The model is declared last and therefore
// destroyed first, while the fields and the base fixture's store that it refers to still exist.
class QuickBoardTest : public LibraryFixture {
protected:
    // Left empty, the press port answers playing, so a test that doesn't care about the answer
    // need not set one.
    std::optional<BoardPressResult> answer;
    std::vector<std::int64_t> pressed;
    bool missing = false;
    std::vector<EmergencyRequest> emergencies;
    std::unique_ptr<QuickBoardModel> model;

    void SetUp() override
    {
        LibraryFixture::SetUp();
        // The ports read the fields when they are called, not here, so a change made to a field
        // after SetUp still takes effect.
        model = std::make_unique<QuickBoardModel>(QuickBoardModel::Ports{
            .store = *store,
            .pressBoardButton =
                [this](std::int64_t slot) {
                    pressed.push_back(slot);
                    return answer.value_or(BoardPressResult::playing);
                },
            .deviceMissing = [this] { return missing; },
            .raiseEmergency = [this](EmergencyRequest r) { emergencies.push_back(std::move(r)); },
            .symbolFor = [](std::string_view) { return std::string("megaphone.fill"); },
            .sequenceLength = [](const PlaySequence&) { return 95.0; },
        });
    }
    // Collects titles from both announcements and sequences, since either kind can hold a slot.
    // The result is sorted so that comparisons don't depend on the order the store returns.
    std::vector<std::string> holders(std::int64_t slot)
    {
        std::vector<std::string> out;
        for (const auto& a : store->allAnnouncements())
            if (a->quickBoardSlot == slot)
                out.push_back(a->title);
        for (const auto& s : store->allSequences())
            if (s->quickBoardSlot == slot)
                out.push_back(s->title);
        // With two holders, say Opening and Bar, this gives Bar, Opening whatever kind each one
        // is.
        std::ranges::sort(out);
        return out;
    }
};

} // namespace

TEST_F(QuickBoardTest, EachPressAnswerLeavesItsNotice)
{
    // Slot 1 needs a holder: a press on an empty slot opens the sheet and never reaches the port
    // whose answers are tested here.
    addAnnouncement("Doors", 1);
    store->save();
    struct Case {
        BoardPressResult result;
        bool missing;
        std::optional<std::string> notice;
    };
    // The order of the rows matters because they share one model. Each row without a notice
    // follows one that leaves a notice, or another without, so a notice that outlived the next
    // press would fail. The two refused rows differ in the missing flag alone, which picks the
    // text.
    const std::vector<Case> cases{
        {BoardPressResult::queued, false, "Queued behind what's playing."},
        {BoardPressResult::playing, false, std::nullopt},
        {BoardPressResult::refused, true, "Output missing: nothing can play."},
        {BoardPressResult::stopped, false, std::nullopt},
        {BoardPressResult::refused, false, "Choose the PA device first (Settings ▸ Speakers)."},
        {BoardPressResult::empty, false, std::nullopt},
        {BoardPressResult::needsPIN, false, std::nullopt},
    };
    for (const auto& c : cases) {
        answer = c.result;
        missing = c.missing;
        model->press(1);
        EXPECT_EQ(model->notice(), c.notice) << static_cast<int>(c.result);
    }
    // Seven presses were made and one was answered needsPIN, so exactly one request may have been
    // raised. It carries the item, the trigger and the slot.
    ASSERT_EQ(emergencies.size(), 1u);
    EXPECT_EQ(emergencies[0].item.title(), "Doors");
    EXPECT_EQ(emergencies[0].trigger, PlayTrigger::quickBoard);
    EXPECT_EQ(emergencies[0].slot, 1);
    // One of the answers was empty, yet no sheet is open at the end: slot 1 does have a holder.
    EXPECT_FALSE(model->assigningSlot());
}

TEST_F(QuickBoardTest, PressOpensTheSheetForEmptySlotsAndInEditMode)
{
    addAnnouncement("Doors", 2);
    store->save();
    // Slot 2 is filled and editing is off, so a plain press would play it; the repeat flag alone
    // holds it back.
    model->press(2, /*autoRepeat=*/true);
    EXPECT_TRUE(pressed.empty()) << "a key repeat presses nothing";

    // Nothing holds slot 5, so the sheet opens and the press port is not asked.
    model->press(5);
    EXPECT_EQ(model->assigningSlot(), 5);
    EXPECT_TRUE(pressed.empty());
    // Closed here so that the slot seen after the next press comes from that press and not from
    // this one.
    model->closeSheet();

    model->setEditing(true);
    // This is the filled slot again: edit mode sends the press to the sheet instead of the port.
    model->press(2);
    EXPECT_EQ(model->assigningSlot(), 2);
    EXPECT_TRUE(pressed.empty()) << "edit mode plays nothing";
}

TEST_F(QuickBoardTest, PadWhoseItemHasGoneOpensItsSheet)
{
    auto doors = addAnnouncement("Doors", 3);
    store->save();
    // The item is saved on slot 3 first and then removed with a second save, so the pad had a
    // holder that is gone by the time of the press.
    store->context().remove(doors);
    store->save();
    model->press(3);
    EXPECT_EQ(model->assigningSlot(), 3);
    EXPECT_TRUE(pressed.empty());
}

TEST_F(QuickBoardTest, AssignAndClearTakeEveryHolderOffTheSlot)
{
    // Two holders on one slot, as an older store or an import may leave them.
    addAnnouncement("Bar", 4);
    addSequence("Opening", {}, 4);
    auto doors = addAnnouncement("Doors", 2);
    addAnnouncement("Exit", 5);
    store->save();

    model->reassign(5);
    // Doors moves from slot 2 to slot 5 and pushes Exit off it. Slot 2 must end empty, because an
    // item sits on one slot at a time.
    model->assign(LibraryItem{doors}, 5);
    EXPECT_FALSE(model->assigningSlot());
    EXPECT_TRUE(holders(2).empty()) << "the item moves";
    EXPECT_EQ(holders(5), std::vector<std::string>{"Doors"});

    // Doors is fetched again by id so that this assign starts from the stored item, now on slot 5,
    // and not from the pointer taken before the first move. Slot 4 has an announcement and a
    // sequence on it, and both must give way.
    model->assign(LibraryItem{store->announcementWithID(doors->id)}, 4);
    EXPECT_EQ(holders(4), std::vector<std::string>{"Doors"});
    EXPECT_TRUE(holders(5).empty());

    // Puts a second holder beside Doors on slot 4, so clear has to take off more than the first
    // one it finds.
    addAnnouncement("Again", 4);
    store->save();
    model->clear(4);
    EXPECT_TRUE(holders(4).empty());
    model->clear(4); // an empty slot stays empty
    model.reset();   // the board follows the store's saves, so it goes before its store
    // No save follows clear in this test, so what the reopened store shows is what clear itself
    // wrote to disk.
    reopen();
    for (const auto& a : store->allAnnouncements())
        EXPECT_NE(a->quickBoardSlot, 4) << a->title << " kept on disk";
}

TEST_F(QuickBoardTest, PadInfoShowsThePressedItem)
{
    auto doors = addAnnouncement("Doors", 1);
    auto siren = addAnnouncement("Siren", 2);
    // The chime override turns the icon into the warning triangle, where the symbolFor port would
    // have given the megaphone.
    store->context().modify(siren, [](Announcement& a) { a.chimeOverrideRaw = "builtin:attention3"; });
    addSequence("Opening", {step(doors->id)}, 3);
    store->save();

    EXPECT_EQ(model->padInfo(1), (PadInfo{"Doors", 12.5, "megaphone.fill"}));
    EXPECT_EQ(model->padInfo(2)->icon, "exclamationmark.triangle.fill");
    // The 95 seconds come from the sequenceLength port, not from the one step's 12.5, and a
    // sequence shows the list icon instead of asking for a symbol.
    EXPECT_EQ(model->padInfo(3), (PadInfo{"Opening", 95, "list.number"}));
    EXPECT_FALSE(model->padInfo(4));
}

TEST(QuickBoardPad, FacesOfAnAnnouncementAndAThreeStepSequence)
{
    const PadInfo doors{"Doors", 20, "megaphone.fill"};
    const PadInfo opening{"Opening", 95, "list.number"};
    // The step is counted from zero here and from one on the pad, so seq(1, false) reads as step 2
    // of 3.
    const auto seq = [](int step, bool waiting) {
        return PAEngine::SequenceProgress{.step = step, .count = 3, .title = "s", .waitingForGo = waiting};
    };
    struct Case {
        const char* name;
        std::int64_t slot;
        std::optional<PadInfo> info;
        PadPlayState play;
        bool editing;
        std::string subtitle;
        double progress;
    };
    // An announcement's progress is position over length, held between 0 and 1: 10 of 20 gives
    // 0.5, 40 of 20 gives 1, and -2 during the chime gives 0. A sequence shows its finished steps,
    // so step 2 of 3 gives 1/3. In the subtitle, queued wins over the edit hint, which wins over
    // the shortcut.
    const std::vector<Case> cases{
        {"idle", 7, doors, {}, false, "0:20 · Ctrl+7", 0},
        {"editing", 7, doors, {}, true, "0:20 · click to change", 0},
        {"queued in edit mode", 7, doors, {.queued = true}, true, "0:20 · queued", 0},
        {"half played", 1, doors, {.playing = true, .position = 10}, false, "0:20 · Ctrl+1", 0.5},
        {"past the end", 1, doors, {.playing = true, .position = 40}, false, "0:20 · Ctrl+1", 1},
        {"in the chime", 1, doors, {.playing = true, .position = -2}, false, "0:20 · Ctrl+1", 0},
        {"step 1", 3, opening, {.playing = true, .sequence = seq(0, false)}, false, "1:35 · step 1 of 3", 0},
        {"step 2", 3, opening, {.playing = true, .sequence = seq(1, false)}, false, "1:35 · step 2 of 3", 1.0 / 3},
        {"step 3", 3, opening, {.playing = true, .sequence = seq(2, false)}, false, "1:35 · step 3 of 3", 2.0 / 3},
        {"waiting", 3, opening, {.playing = true, .sequence = seq(1, true)}, false, "1:35 · waiting for GO", 1.0 / 3},
        {"cleared while playing", 4, std::nullopt, {.playing = true, .position = 0.5}, false, "", 0.5},
    };
    for (const auto& c : cases) {
        const auto face = padFace(c.slot, c.info, c.play, c.editing, "Ctrl+" + std::to_string(c.slot));
        EXPECT_EQ(face.subtitle, c.subtitle) << c.name;
        EXPECT_DOUBLE_EQ(face.progress, c.progress) << c.name;
        EXPECT_EQ(face.title.has_value(), c.info.has_value()) << c.name;
    }
    // A length of zero must not end in a division by zero; any position past the start counts as
    // fully played.
    EXPECT_DOUBLE_EQ(padFace(1, PadInfo{"Zero", 0, "x"}, {.playing = true, .position = 0.1}, false, "Ctrl+1").progress,
                     1);
    // The colour index is the slot less one: slot 1 gives 0 and slot 9 gives 8.
    EXPECT_EQ(padFace(1, doors, {}, false, "Ctrl+1").colorIndex, 0u);
    EXPECT_EQ(padFace(9, doors, {}, false, "Ctrl+9").colorIndex, 8u);
    EXPECT_EQ(padFace(4, std::nullopt, {}, false, "Ctrl+4").icon, "plus");
}

TEST_F(QuickBoardTest, AssignListFiltersAndShowsSlotsAndDetails)
{
    // Added in reverse title order, so finding Bar closes first shows that the list is sorted and
    // not left in the order of adding.
    auto doors = addAnnouncement("doors open", 2);
    addAnnouncement("Bar closes");
    addSequence("Opening", {step(doors->id)});
    store->save();

    auto all = assignList(*store, "");
    ASSERT_EQ(all.announcements.size(), 2u);
    EXPECT_EQ(all.announcements[0].title, "Bar closes");
    EXPECT_EQ(all.announcements[1].onSlot, 2);
    // The fixture's 12.5 seconds are rounded up to 0:13, not cut to 0:12.
    EXPECT_EQ(all.announcements[1].detail, "0:13");
    ASSERT_EQ(all.sequences.size(), 1u);
    EXPECT_EQ(all.sequences[0].detail, "1 steps");

    // The filter ignores case and looks at the title: Opening drops out although its one step is
    // the doors announcement.
    auto doorsOnly = assignList(*store, "DOORS");
    EXPECT_EQ(doorsOnly.announcements.size(), 1u);
    EXPECT_TRUE(doorsOnly.sequences.empty()) << "no Sequences heading";
    auto none = assignList(*store, "zzz");
    EXPECT_TRUE(none.announcements.empty() && none.sequences.empty());
}
