// The live microphone card and the hold-to-talk button: switching push-to-talk on, the notch
// rows, "Notch it", and a hold that ends on release, hide or destruction; PNGs under
// <build>/screenshots/LiveMicCard/.

#include "ui/sound/views/SoundViewSupport.h"

#include "Orvane/engine/PAEngine.h"
#include "Orvane/playback/PlaybackService.h"
#include "Orvane/ui/kit/PTTButton.h"
#include "Orvane/ui/main/views/QuickBoardView.h"
#include "Orvane/ui/sound/views/LiveMicCard.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace orvane;
using namespace orvane::soundtest;

using LiveMicCardTest = SoundAppTest;

// Each click on the card is checked twice, on the engine and on the widget, so a card that only
// changes its looks fails here. The steps build on each other: the notch and feedback checks need
// the switch on from the first click.
TEST_F(LiveMicCardTest, SwitchOnThenNotchesAndFeedback)
{
    LiveMicCard card(*app);
    darken(card);
    shot(card, QStringLiteral("LiveMicCard"), QStringLiteral("off"), {640, 120});
    // shot() has already shown the card. That matters, because isVisible() is false for every
    // child of a window that is not shown, and this check would then pass whatever the body did.
    EXPECT_FALSE(card.body()->isVisible());

    QTest::mouseClick(card.enabledSwitch(), Qt::LeftButton);
    scene->executor.advance(std::chrono::milliseconds(20)); // the input answers
    ASSERT_TRUE(app->engine().micEnabled());
    EXPECT_TRUE(card.body()->isVisible());
    EXPECT_EQ(card.pttButton()->label(), QStringLiteral("Hold to talk"));
    EXPECT_EQ(card.inputText(), QStringLiteral("-60 dBFS"));
    // A fatal check, because the lines below index row 1 of the checks and the sliders.
    ASSERT_EQ(card.notchChecks().size(), 3u);
    // The slider of a notch stays disabled until its own check box is ticked; the same index is
    // checked again after the click.
    EXPECT_FALSE(card.notchSliders()[1]->isEnabled());

    QTest::mouseClick(card.notchChecks()[1], Qt::LeftButton);
    EXPECT_TRUE(app->engine().chain().micEQ.notches[1].enabled);
    EXPECT_TRUE(card.notchSliders()[1]->isEnabled());

    QTest::mouseClick(card.findFeedbackKey(), Qt::LeftButton);
    EXPECT_TRUE(app->engine().feedbackSearch());
    EXPECT_EQ(card.feedbackLine(), QStringLiteral("Listening\u2026 no ringing tone yet"));
    // No sound has been fed in, so there is no tone to notch and the key has to stay away.
    EXPECT_FALSE(card.notchItKey()->isVisibleTo(&card));
    shot(card, QStringLiteral("LiveMicCard"), QStringLiteral("on"), {640, 560});

    QTest::mouseClick(card.enabledSwitch(), Qt::LeftButton);
    // No clock step comes before this check: switching off takes effect within the click, while
    // switching on had to wait for the input.
    EXPECT_FALSE(app->engine().micEnabled());
    EXPECT_FALSE(card.body()->isVisible());
}

// Here the box is gone before the click, so the refusal comes at once and the clock is not
// advanced. An input that is there but fails to start is the next test.
TEST_F(LiveMicCardTest, ARefusedSwitchShowsAToastAndStaysOff)
{
    scene->hw.unplug(scene->hw.idOf("usb-pa"));
    // Delivers the unplugging to the application, so that the card is built with the box already
    // gone.
    scene->executor.runPending();
    LiveMicCard card(*app);
    card.show();
    QTest::mouseClick(card.enabledSwitch(), Qt::LeftButton);
    EXPECT_FALSE(app->engine().micEnabled());
    EXPECT_FALSE(card.enabledSwitch()->isChecked());
    ASSERT_TRUE(app->toast());
    EXPECT_TRUE(app->toast()->starts_with("Push-to-talk: ")) << *app->toast();
}

// The switch shows on while the input opens; an input that then does not start turns it off
// again and the operator reads which input and what to do.
TEST_F(LiveMicCardTest, AnInputThatDoesNotStartTurnsTheSwitchOffAndSaysWhyInWords)
{
    // The pointer is set by the stream factory in the fixture, so this also proves that the engine
    // has already asked for its input stream. The failure has to be set before the click that
    // starts it.
    ASSERT_NE(microphone, nullptr);
    microphone->setStartFailure(audioStatus::notRunning);
    LiveMicCard card(*app);
    card.show();
    QTest::mouseClick(card.enabledSwitch(), Qt::LeftButton);
    EXPECT_TRUE(card.enabledSwitch()->isChecked());
    EXPECT_FALSE(card.body()->isVisible());
    scene->executor.advance(std::chrono::milliseconds(20));
    EXPECT_FALSE(app->engine().micEnabled());
    EXPECT_FALSE(card.enabledSwitch()->isChecked());
    ASSERT_TRUE(app->toast());
    EXPECT_EQ(*app->toast(),
              "The microphone input of USB PA did not start: the sound server did not answer in "
              "time. Check that the computer's sound server runs, then switch push-to-talk on "
              "again (Settings ▸ Speakers).");
}

TEST_F(LiveMicCardTest, AHeldButtonEndsItsTalkOnHideAndOnDestruction)
{
    // The microphone is enabled once, on the engine and without a card, and stays enabled for all
    // three passes; only the button is new in each.
    ASSERT_TRUE(app->engine().enableMic().has_value());
    scene->executor.advance(std::chrono::milliseconds(20));
    for (const char* how : {"release", "hide", "destroy"}) {
        // Held by a unique_ptr so that the "destroy" pass can delete the button in the middle of a
        // press.
        auto button = std::make_unique<PTTButton>(PTTHold::Ports{[this] { return app->engine().micEnabled(); },
                                                                 [this](bool d) { app->pushToTalk(d); },
                                                                 [this] { app->engine().endMicTalk(); }},
                                                  true);
        button->show();
        QTest::mousePress(button.get(), Qt::LeftButton);
        QTest::mouseMove(button.get(), QPoint(400, 300)); // dragged outside: the talk goes on
        scene->executor.advance(std::chrono::milliseconds(20));
        ASSERT_TRUE(app->engine().nowPlaying()) << how;
        EXPECT_TRUE(button->holding()) << how;
        if (std::string_view(how) == "release")
            QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(400, 300));
        else if (std::string_view(how) == "hide")
            button->hide();
        else
            button.reset();
        // The checks follow two seconds of the fake clock, so they pin that the talk ends, not
        // that it ends within the event itself.
        scene->executor.advance(std::chrono::seconds(2));
        EXPECT_FALSE(app->engine().micOpen()) << how;
        EXPECT_FALSE(app->engine().nowPlaying()) << how;
    }
}

TEST(PTTButtonFlow, OneDownPerHoldAndATalkEndsHoweverTheHoldEnds)
{
    bool micEnabled = true;
    std::vector<std::string> calls;
    // The ports capture by reference: the hold sees the later change of micEnabled, and the calls
    // list keeps the order of what it asked for.
    PTTHold hold({[&] { return micEnabled; }, [&](bool down) { calls.push_back(down ? "down" : "up"); },
                  [&] { calls.push_back("end"); }});

    hold.pressed();
    hold.pressed(); // a drag: still one down
    EXPECT_TRUE(hold.holding());
    hold.released();
    // A release arrives as "end", not as "up": the hold finishes a talk through its third port and
    // does not call the second one with false.
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "end"}));

    // Hidden, destroyed or the grab lost while held: the talk ends; when not held, nothing.
    hold.pressed();
    hold.endHold();
    // The second call finds nothing held and must add no further "end" to the list.
    hold.endHold();
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "end", "down", "end"}));
    EXPECT_FALSE(hold.holding());

    // Push-to-talk switched off during the press: the release leaves the engine alone.
    hold.pressed();
    micEnabled = false;
    hold.released();
    // Four calls from the two holds above plus the "down" of this press make five; the release
    // adds none.
    EXPECT_EQ(calls.size(), 5u);

    // With both arguments true the label is "TALK NOW", so the first one outranks the second. The
    // second alone gives "Chime…", and neither gives the resting label.
    EXPECT_EQ(pttLabel(true, true), "TALK NOW");
    EXPECT_EQ(pttLabel(false, true), "Chime\u2026");
    EXPECT_EQ(pttLabel(false, false), "Hold to talk");
}

TEST_F(LiveMicCardTest, TheQuickBoardCarriesTheCompactButtonWhilePushToTalkIsOn)
{
    QuickBoardView board(*app, &app->playback());
    board.resize(700, 560);
    board.show();
    auto* ptt = board.findChild<PTTButton*>();
    ASSERT_NE(ptt, nullptr);
    // The button exists from the start and is only hidden. The board is shown by now, so the
    // result is about the button itself.
    EXPECT_FALSE(ptt->isVisible());
    ASSERT_TRUE(app->engine().enableMic().has_value());
    scene->executor.advance(std::chrono::milliseconds(20));
    EXPECT_TRUE(ptt->isVisible());
    EXPECT_EQ(ptt->size(), QSize(110, 28));

    QTest::mousePress(ptt, Qt::LeftButton);
    scene->executor.advance(std::chrono::milliseconds(20));
    ASSERT_TRUE(app->engine().nowPlaying());
    // Any label but the resting one will do, so the check does not depend on how far the talk has
    // come after 20 ms.
    EXPECT_NE(ptt->label(), QStringLiteral("Hold to talk"));
    darken(board);
    shot(board, QStringLiteral("QuickBoard"), QStringLiteral("push-to-talk"), {700, 560});
    // Only the board is hidden, not the button. Qt passes the hide on to visible children, and
    // that has to be enough to end the hold.
    board.hide(); // a page change while held
    scene->executor.advance(std::chrono::seconds(2));
    EXPECT_FALSE(app->engine().micOpen());
}
