// The status header: the strip's fields, the Go Live checks in their order, Standby with and
// without the setup code on the fake clock, the alerts' buttons and the last play's query.

#include "LogTestSupport.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/ui/main/SidebarItem.h"
#include "Orvane/ui/main/StatusHeaderModel.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// The defaults file lives in the base fixture's folder and the executor runs on its clock, which
// works because the base is built before these members. The model comes last and is destroyed
// first, so the flags, defaults and executor it was given outlive it.
class StatusHeaderTest : public LogStoreFixture {
protected:
    Defaults defaults{folder.path() / "defaults.json"};
    // Time moves when a test calls advance, so a delayed step can be checked to the millisecond
    // without waiting.
    FakeExecutor executor{clock};
    bool running = true;
    bool missing = false;
    bool live = false;
    bool locked = false;
    // A text here is the reason the amplifier check refuses to go Live; empty means nothing stands
    // in the way.
    std::optional<std::string> block;
    // Holds the source of each toggle, so an empty list proves that the show's state was left
    // alone.
    std::vector<std::string> toggles;
    std::optional<QUuid> focus;
    std::unique_ptr<StatusHeaderModel> model;

    void SetUp() override
    {
        LogStoreFixture::SetUp();
        model = std::make_unique<StatusHeaderModel>(StatusHeaderModel::Ports{
                                                        .engineRunning = [this] { return running; },
                                                        .deviceMissing = [this] { return missing; },
                                                        .isLive = [this] { return live; },
                                                        .goLiveBlock = [this] { return block; },
                                                        .toggleLive =
                                                            [this](const std::string& source) {
                                                                toggles.push_back(source);
                                                                // The port flips the state and does not set it. A
                                                                // toggle sent while already in Standby would
                                                                // therefore go Live, which is why the model has to
                                                                // look at isLive before it sends one.
                                                                live = !live;
                                                            },
                                                        .isLocked = [this] { return locked; },
                                                        .unlock =
                                                            [this](const std::string& code) {
                                                                // A wrong code leaves locked as it was; the right
                                                                // one clears it, as a real unlock would.
                                                                if (code != "2468")
                                                                    return false;
                                                                locked = false;
                                                                return true;
                                                            },
                                                        .setLogFocus = [this](std::optional<QUuid> id) { focus = id; },
                                                    },
                                                    defaults, executor);
    }
    // Reads the page back from the defaults, since the model changes pages by storing the
    // selection.
    std::string page() const { return std::string(rawValue(storedSidebarSelection(defaults))); }
};

} // namespace

TEST_F(StatusHeaderTest, GoLiveChecksRunInOrder)
{
    struct Case {
        const char* name;
        bool running, missing;
        std::optional<std::string> block;
        bool noDevice;
        std::optional<std::string> overload;
        bool wentLive;
        std::string title;
    };
    // The first two rows also carry an amplifier block, yet expect no overload: the device checks
    // come first and end the attempt. In the third row the device is fine, so the block is reached
    // and its text becomes the overload. The last row has nothing in the way and toggles.
    const std::vector<Case> cases{
        {"no device chosen, amp not asked", false, false, "amp", true, std::nullopt, false, "No PA device chosen"},
        {"device unplugged", true, true, "amp", true, std::nullopt, false, "The PA device is missing"},
        {"amp overloaded", true, false, "Amp 2 over by 3 dB", false, "Amp 2 over by 3 dB", false, ""},
        {"all clear", true, false, std::nullopt, false, std::nullopt, true, ""},
    };
    for (const auto& c : cases) {
        // Builds a new model for each row so that an alert from the row before can't be mistaken
        // for this one's. It doesn't reset the fields, hence the clearing of toggles below. The
        // live flag is left alone too, which holds because no row before the last one flips it.
        SetUp();
        running = c.running;
        missing = c.missing;
        block = c.block;
        toggles.clear();
        model->goLive();
        EXPECT_EQ(model->noDevice(), c.noDevice) << c.name;
        EXPECT_EQ(model->overload(), c.overload) << c.name;
        EXPECT_EQ(toggles, c.wentLive ? std::vector<std::string>{"Operator"} : std::vector<std::string>{}) << c.name;
        // The title is compared where an alert is expected; the other rows leave it blank.
        if (c.noDevice) {
            EXPECT_EQ(model->deviceAlert().title, c.title) << c.name;
        }
    }
}

TEST_F(StatusHeaderTest, AlertButtonsOpenTheirPages)
{
    // With the engine not running, goLive raises the no-device alert. Its button must close the
    // alert and also store both the settings pane and the page, or the operator would land on some
    // other pane.
    running = false;
    model->goLive();
    model->openSpeakersSettings();
    EXPECT_FALSE(model->noDevice());
    EXPECT_EQ(defaults.stringValue("settingsPane"), "pa-device");
    EXPECT_EQ(page(), "settings");

    // The engine has to run now, or the device check would stop the attempt before the amplifier
    // block is looked at.
    running = true;
    block = "over";
    model->goLive();
    model->openCoverage();
    EXPECT_FALSE(model->overload());
    EXPECT_EQ(page(), "coverage");
}

TEST_F(StatusHeaderTest, StandbyWithoutCodeConfirmsAtOnce)
{
    live = true;
    // Nothing is locked, so the code step is skipped and the confirmation is up without any time
    // passing.
    model->goToStandby();
    EXPECT_FALSE(model->askingCode());
    EXPECT_TRUE(model->confirmDisarm());
    // Cancelling leaves the show Live, and the confirmation has to be asked for afresh before it
    // can be confirmed.
    model->cancelStandby();
    EXPECT_TRUE(live);
    model->goToStandby();
    model->confirmStandby();
    EXPECT_FALSE(live);
    // One entry for two requests: the cancelled one sent no toggle.
    EXPECT_EQ(toggles, std::vector<std::string>{"Operator"});
}

TEST_F(StatusHeaderTest, StandbyWithCodeConfirmsOnlyAfterTheRightCode)
{
    live = true;
    locked = true;
    model->goToStandby();
    EXPECT_TRUE(model->askingCode());
    EXPECT_FALSE(model->submitCode("1111"));
    // Five seconds is far beyond the 350 ms that follow a right code, so a confirmation wrongly
    // scheduled by the failed attempt would have appeared by now.
    executor.advance(std::chrono::seconds(5));
    EXPECT_FALSE(model->confirmDisarm());
    EXPECT_TRUE(model->askingCode());

    model->cancelCode();
    // Waits again, this time to show that closing the code sheet doesn't lead to the confirmation
    // either.
    executor.advance(std::chrono::seconds(5));
    EXPECT_FALSE(model->confirmDisarm());
    EXPECT_FALSE(model->submitCode("2468")) << "a closed sheet accepts nothing";

    // The show is still locked after the cancel, so this asks for the code a second time.
    model->goToStandby();
    EXPECT_TRUE(model->submitCode("2468"));
    EXPECT_FALSE(model->askingCode());
    // The confirmation follows the closed code sheet after 350 ms: at 349 it is not up yet, and
    // one more millisecond brings it.
    executor.advance(std::chrono::milliseconds(349));
    EXPECT_FALSE(model->confirmDisarm());
    executor.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(model->confirmDisarm());
    EXPECT_TRUE(live) << "the confirmation still has to be confirmed";
    model->confirmStandby();
    EXPECT_FALSE(live);
}

TEST_F(StatusHeaderTest, StaleConfirmationNeverFlipsTheShowBack)
{
    live = true;
    model->goToStandby();
    live = false; // went to Standby from the tray meanwhile
    // The confirmation was opened while Live, but the show has left Live since. The model must
    // check again at this point, because the toggle would turn Standby back into Live.
    model->confirmStandby();
    EXPECT_FALSE(live);
    EXPECT_TRUE(toggles.empty());
}

TEST_F(StatusHeaderTest, LastPlayIsTheNewestFinishedTopLevelRow)
{
    // An empty log has no last play; the answer is empty and not a blank row.
    EXPECT_FALSE(newestFinishedPlay(*store));
    const QUuid parent = logPlay(june13(9, 0), "Doors", "played");
    // Newer than the parent but a step of it, so it is passed over.
    logPlay(june13(9, 5), "Step", "played", parent);
    // The newest row of all, but still playing and so not finished. That leaves the play from
    // 9:00.
    logPlay(june13(9, 6), "Open", "playing");
    auto last = newestFinishedPlay(*store);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->id, parent);
    EXPECT_EQ(last->outcome, PlayOutcome::played);

    // Opening the last play does two things: it hands the row's id to the log as focus and
    // switches the page.
    model->openLast(last);
    EXPECT_EQ(focus, parent);
    EXPECT_EQ(page(), "log");

    // This row is now the newest finished one. Its outcome can't be read, and the answer is then
    // nothing at all rather than the older Doors play.
    logPlay(june13(9, 7), "Odd", "no-such-outcome");
    EXPECT_FALSE(newestFinishedPlay(*store)) << "an outcome that names no case shows no last line";
}

TEST(StatusHeaderStrip, FieldsFollowThePublishedState)
{
    const Calendar calendar("UTC", "en_US");
    // A fixed moment with a fixed zone and locale keeps the texts the same on whatever machine
    // runs the test.
    const TimePoint now = fromReferenceSeconds(800'000'000);
    HeaderState s;
    s.isArmed = true;
    s.isRunning = true;
    s.checks = {IsolationCheck{"hog", "Hog", IsolationCheck::Status::ok, ""}};
    // Both live sources are open here. The microphone's margin of 9 is shown although the phone's
    // 4 is the smaller one, so the choice goes by source and not by size.
    s.micOpen = true;
    s.micMarginDB = 9;
    s.remoteLiveOpen = true;
    s.phoneMarginDB = 4;
    auto f = stripFields(s, now, calendar);
    EXPECT_TRUE(f.hogLocked);
    EXPECT_EQ(f.margin, 9) << "the microphone wins";
    EXPECT_EQ(f.lcdTitle, "Next up");
    EXPECT_TRUE(f.canGoLive);

    // The same state is changed step by step from here on, so what isn't set again carries over:
    // the exclusive access check is still ok, and the engine still runs.
    s.isArmed = false;
    s.micOpen = false;
    s.nextUp.deviceMissing = true;
    s.nextUp.sequence = PAEngine::SequenceProgress{.step = 0, .count = 3, .title = "A", .waitingForGo = true};
    f = stripFields(s, now, calendar);
    EXPECT_FALSE(f.hogLocked) << "exclusive access counts only while Live";
    EXPECT_EQ(f.margin, 4);
    EXPECT_EQ(f.lcdTitle, "Waiting for GO");
    // The engine counts as running, yet a missing device is enough to withhold Go Live.
    EXPECT_FALSE(f.canGoLive);

    s.remoteLiveOpen = false;
    s.nextUp.sequence.reset();
    // One job playing in a zone is enough for Now playing, with no sequence and no main play set.
    s.nextUp.zoneJobs.push_back({});
    f = stripFields(s, now, calendar);
    EXPECT_FALSE(f.margin);
    EXPECT_EQ(f.lcdTitle, "Now playing");
}

TEST(StatusHeaderStrip, ACutLineShowsTheStepAndItsTitleFirst)
{
    const Calendar calendar("UTC", "en_US");
    const TimePoint now = fromReferenceSeconds(800'000'000);
    HeaderState s;
    PlayRequest sequence;
    sequence.title = "Seq3";
    s.nextUp.nowPlaying = sequence;
    // The step counts from zero, so 2 of 5 is shown as step 3/5.
    s.nextUp.sequence = PAEngine::SequenceProgress{.step = 2, .count = 5, .title = "Welcome", .waitingForGo = true};
    auto f = stripFields(s, now, calendar);
    EXPECT_EQ(f.lcd, "SEQ3 \u00B7 PRESS GO FOR STEP 3/5 \u00B7 WELCOME");
    // Text is lost from the end when the line is cut, so this form leads with the step and puts
    // the sequence's own title last, where losing it costs least.
    EXPECT_EQ(f.lcdWhenCut, "STEP 3/5 \u00B7 WELCOME \u00B7 PRESS GO \u00B7 SEQ3");
    s.nextUp.sequence->waitingForGo = false;
    // Once the sequence runs again, the time left takes the place of the GO prompt: 75 seconds
    // reads 1:15.
    s.nextUp.sequence->remaining = 75;
    EXPECT_EQ(stripFields(s, now, calendar).lcdWhenCut, "STEP 3/5 \u00B7 WELCOME \u00B7 1:15 LEFT \u00B7 SEQ3");

    // Without a step the line is cut at its end as it is.
    s.nextUp.sequence.reset();
    f = stripFields(s, now, calendar);
    EXPECT_EQ(f.lcdWhenCut, "");
}
