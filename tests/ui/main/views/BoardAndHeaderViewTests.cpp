// The status header and the Quick Board offscreen on a real application object (simulated
// devices, a real store, the fake clock), driven with QTest, with a PNG of each state under
// <build>/screenshots/status-header/ and <build>/screenshots/quick-board/.

#include "app/AppFixture.h"
#include "ui/main/views/ViewTestSupport.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/ui/kit/ConsolePad.h"
#include "Orvane/ui/kit/LCD.h"
#include "Orvane/ui/main/TrayMenuModel.h"
#include "Orvane/ui/main/views/AssignSheet.h"
#include "Orvane/ui/main/views/ConsoleStrip.h"
#include "Orvane/ui/main/views/QuickBoardView.h"
#include "Orvane/ui/main/views/StatusHeaderView.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace orvane;
using namespace orvane::test;
using orvane::viewtest::answerNextBox;
using orvane::viewtest::shot;

namespace {

// Fixture for the tests below: each test gets a fresh scene whose app has one simulated
// two-channel box picked as the PA. The box is plugged in before the app is made, so it is already
// there when its uid "usb-pa" is selected.
class ViewScene : public ::testing::Test {
protected:
    AppScene scene;
    AppModel* app = nullptr;
    void SetUp() override
    {
        scene.hw.plug(simBox("usb-pa", "USB PA", 2));
        app = &scene.make();
        app->selectPADevice(std::string("usb-pa"));
        settle();
    }
    // One pass in a fixed order: the runner's work, then what is pending on the executor, then
    // Qt's own events. Tests call it again after each action whose result they check, because
    // nothing here runs by itself between two calls.
    void settle()
    {
        scene.runner.runAll();
        scene.executor.runPending();
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(ViewScene, HeaderGoesLiveAndBackToStandbyThroughItsKeys)
{
    StatusHeaderView header(*app, {});
    header.resize(1400, 120);
    shot(header, "status-header", "standby");
    // key() gives null for a key the current row does not have, so each lookup is asserted before
    // the pointer is clicked.
    ASSERT_NE(header.strip().key("GO LIVE"), nullptr);

    QTest::mouseClick(header.strip().key("GO LIVE"), Qt::LeftButton);
    settle();
    // The rest of the test needs a live app, so this stops it at once and prints the log lines
    // that tell why going live failed.
    ASSERT_TRUE(app->isLiveNow()) << ::testing::PrintToString(scene.logLines());
    // The header is brought up to date by hand, so that the strip has swapped its keys before GO
    // TO STANDBY is looked up.
    header.refresh();
    shot(header, "status-header", "live");
    ASSERT_NE(header.strip().key("GO TO STANDBY"), nullptr);

    // The answer is arranged before the click: the question is a modal box, and without an answer
    // waiting nobody would press its button. This first round cancels and must leave the app live;
    // the second one confirms.
    answerNextBox("Cancel");
    QTest::mouseClick(header.strip().key("GO TO STANDBY"), Qt::LeftButton);
    QApplication::processEvents();
    settle();
    EXPECT_TRUE(app->isLiveNow());

    QString title;
    answerNextBox("Go to Standby", &title);
    QTest::mouseClick(header.strip().key("GO TO STANDBY"), Qt::LeftButton);
    QApplication::processEvents();
    settle();
    EXPECT_EQ(title, "Go to Standby?");
    EXPECT_FALSE(app->isLiveNow());
}

// The header's "Go to Standby?" asks its question once and says what Standby does, as the
// tray's question does.
TEST_F(ViewScene, HeaderStandbyQuestionSaysWhatStandbyDoes)
{
    StatusHeaderView header(*app, {});
    header.resize(1400, 120);
    app->toggleLive("Operator");
    settle();
    header.refresh();
    ASSERT_TRUE(app->isLiveNow());
    QString windowTitle, text, informative;
    // answerNextBox hands back only a title, so this test polls for the box itself. The timer
    // keeps firing inside the modal box's event loop, and a tick that finds no message box just
    // waits for the next one, 5 ms later.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The timer stops before the screenshot and the click, so a later tick cannot handle the
        // same box twice. It is deleted later, not now, because this code still runs inside its
        // own signal.
        poll->stop();
        poll->deleteLater();
        // The texts are copied out before Cancel is clicked, as the box must not be read once it
        // has closed.
        windowTitle = box->windowTitle();
        text = box->text();
        informative = box->informativeText();
        shot(*box, "status-header", "standby-question");
        for (auto* b : box->buttons())
            if (b->text() == "Cancel")
                b->click();
    });
    poll->start();
    QTest::mouseClick(header.strip().key("GO TO STANDBY"), Qt::LeftButton);
    QApplication::processEvents();
    settle();
    EXPECT_EQ(text, "Go to Standby?");
    // The question stands in the box's text, so the window title has to hold something else.
    EXPECT_NE(windowTitle, text) << "the question is not said twice";
    EXPECT_EQ(informative.toStdString(), kStandbyExplanation);
    EXPECT_TRUE(app->isLiveNow());
}

TEST_F(ViewScene, StripTakesTheWidestLayoutThatFits)
{
    StripFields fields;
    fields.live = true;
    fields.lcdTitle = "Next up";
    fields.lcd = "2:30 PM WELCOME · T-04:59";
    fields.margin = 8;
    fields.monitorOn = false;
    fields.sequence = PAEngine::SequenceProgress{.step = 1, .count = 3, .title = "Doors", .waitingForGo = false};
    ConsoleStrip strip({});
    strip.setFields(fields, QString("LAST 2:00 PM DOORS · PLAYED"));
    using V = ConsoleStrip::Variant;
    // The widths are measured, not written as pixels, so the test holds for whatever font the
    // machine uses.
    const int full = strip.rowMinimumWidth(V::full);
    const int compact = strip.rowMinimumWidth(V::compact);
    const int minimal = strip.rowMinimumWidth(V::minimal);
    // The steps below rely on this order: since full is greater than compact, a width of full - 1
    // is still at least compact, so the compact row must fit there. The same goes for compact - 1
    // and the minimal row.
    ASSERT_GT(full, compact);
    ASSERT_GT(compact, minimal);
    struct Width {
        int width;
        V variant;
        const char* name;
    };
    // The two narrower cases sit one pixel under the next larger row's minimum, which tests the
    // exact point where the strip must change its row.
    for (const auto& w : {Width{full + 40, V::full, "full"}, Width{full - 1, V::compact, "compact"},
                          Width{compact - 1, V::minimal, "minimal"}}) {
        strip.resize(w.width, 90);
        shot(strip, "status-header", QString("strip-") + w.name);
        EXPECT_EQ(strip.variant(), w.variant) << w.width;
        // The minimal row gives up NEXT and MON, while STOP has to be present in all three rows.
        EXPECT_EQ(strip.key("NEXT") != nullptr, w.variant != V::minimal) << w.name;
        EXPECT_EQ(strip.key("MON") != nullptr, w.variant != V::minimal) << w.name;
        EXPECT_NE(strip.key("STOP"), nullptr) << w.name;
        for (const char* name : {"GO", "NEXT", "HOLD", "GO TO STANDBY", "MON", "STOP"}) {
            // Keys that a row leaves out are skipped. Those present must be at least as wide as
            // their size hint, or the label would be cut.
            if (const auto* key = strip.key(name)) {
                EXPECT_GE(key->width(), key->sizeHint().width()) << name << " is cut in the " << w.name << " row";
            }
        }
    }
    // The row that just fits without a sequence has no room for GO and NEXT: a sequence that
    // starts moves the strip to the compact row, and its end back.
    const auto withSequence = fields.sequence;
    fields.sequence.reset();
    strip.setFields(fields, QString("LAST 2:00 PM DOORS · PLAYED"));
    // The minimum is taken after the sequence is cleared, so it is the exact fit without GO and
    // NEXT. The width stays the same from here on, so the strip has to choose its row again when
    // its fields change, not only when it is resized.
    strip.resize(strip.rowMinimumWidth(V::full), 90);
    EXPECT_EQ(strip.variant(), V::full);
    fields.sequence = withSequence;
    strip.setFields(fields, QString("LAST 2:00 PM DOORS · PLAYED"));
    EXPECT_EQ(strip.variant(), V::compact);
    fields.sequence.reset();
    strip.setFields(fields, QString("LAST 2:00 PM DOORS · PLAYED"));
    EXPECT_EQ(strip.variant(), V::full);
}

TEST_F(ViewScene, ReturnPressesGoOnlyWhileAStepWaits)
{
    int go = 0, stop = 0;
    ConsoleStrip strip({.go = [&] { ++go; }, .stop = [&] { ++stop; }});
    StripFields fields;
    // The sequence is running but no step waits, so Return must do nothing and GO is there but
    // disabled.
    fields.sequence = PAEngine::SequenceProgress{.step = 0, .count = 2, .title = "A", .waitingForGo = false};
    strip.setFields(fields, std::nullopt);
    strip.resize(1400, 90);
    strip.show();
    QTest::keyClick(&strip, Qt::Key_Return);
    EXPECT_EQ(go, 0);
    EXPECT_FALSE(strip.key("GO")->isEnabled());

    // The test changes its own copy of the fields, so the strip has to be given them again before
    // the new state counts.
    fields.sequence->waitingForGo = true;
    strip.setFields(fields, std::nullopt);
    shot(strip, "status-header", "waiting-for-go");
    QTest::keyClick(&strip, Qt::Key_Return);
    EXPECT_EQ(go, 1);
    // Escape presses STOP. It is sent while a step waits for GO, so the waiting step must not get
    // in its way.
    QTest::keyClick(&strip, Qt::Key_Escape);
    EXPECT_EQ(stop, 1);
}

TEST_F(ViewScene, BoardPressesOncePerPhysicalPressAndOpensEmptyPads)
{
    Announcement a;
    a.id = QUuid::createUuid();
    // The duration and slot give the pad's subtitle checked below: 42 seconds is shown as "0:42"
    // and slot 3 as "Ctrl+3".
    a.title = "Doors open";
    a.duration = 42;
    a.quickBoardSlot = 3;
    a.createdAt = scene.clock.now();
    app->store().context().insert(a);
    app->store().save();

    int presses = 0;
    auto ports = QuickBoardModel::portsFor(*app, nullptr, [](std::string_view) { return std::string("megaphone"); });
    // The real press is replaced by a counter, so only the board's handling of keys is tested. The
    // fixed answer, queued, is what the notice "Queued behind what's playing." comes from.
    ports.pressBoardButton = [&](std::int64_t) {
        ++presses;
        return BoardPressResult::queued;
    };
    QuickBoardView board(*app, ports);
    board.resize(900, 640);
    shot(board, "quick-board", "board");
    EXPECT_EQ(board.pad(3)->state().title, QString("Doors open"));
    EXPECT_EQ(board.pad(3)->state().subtitle, QString("0:42 · Ctrl+3"));

    // Held Ctrl+3: one press, then the key's repeats.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_3, Qt::ControlModifier, "3");
    QApplication::sendEvent(&board, &down);
    for (int i = 0; i < 5; ++i) {
        // The last argument marks the event as an auto-repeat, as a held key sends it. One real
        // press and five repeats make six events, and only the first may count.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_3, Qt::ControlModifier, "3", true);
        QApplication::sendEvent(&board, &repeat);
    }
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(board.model().notice(), std::optional<std::string>("Queued behind what's playing."));
    shot(board, "quick-board", "held-ctrl-3");
    EXPECT_TRUE(board.noticeLabel()->isVisible());

    // Pad 5 has no announcement, so a click opens the assign sheet for slot 5 instead of pressing
    // the pad.
    QTest::mouseClick(board.pad(5), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_NE(board.sheet(), nullptr);
    EXPECT_EQ(board.model().assigningSlot(), 5);
    shot(*board.sheet(), "quick-board", "assign-sheet");
    auto* list = board.sheet()->list();
    ASSERT_GE(list->count(), 1);
    ASSERT_NE(board.sheet()->cells(0).onSlot, nullptr);
    EXPECT_EQ(board.sheet()->cells(0).onSlot->text(), QString("on 3"));
    // An item view takes mouse input on its viewport, so the click goes there, at the centre of
    // the first row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QApplication::processEvents();
    EXPECT_FALSE(board.model().assigningSlot());
    // The announcement was on slot 3 and is moved, not copied: pad 5 now shows it and pad 3 is
    // empty.
    EXPECT_EQ(board.pad(5)->state().title, QString("Doors open"));
    EXPECT_FALSE(board.pad(3)->state().title);

    QTest::mouseClick(board.editButton(), Qt::LeftButton);
    EXPECT_EQ(board.editButton()->text(), QString("Done"));
    shot(board, "quick-board", "editing");
}

TEST_F(ViewScene, HeaderAsksForTheCodeBeforeStandbyWhileLocked)
{
    // With a code set, going live leaves the app locked, which the asserts below confirm before
    // the header is tried.
    ASSERT_TRUE(app->volunteer().setCode("2468"));
    app->toggleLive("Operator");
    settle();
    ASSERT_TRUE(app->isLiveNow());
    ASSERT_TRUE(app->volunteer().isLocked());

    // One wrong code, then the right one. Each request takes the next entry, so the test may ask
    // for a code twice at most.
    std::vector<std::string> typed{"1111", "2468"};
    int asked = 0;
    StatusHeaderView::Extras extras;
    extras.askCode = [&](QWidget*, std::function<void(bool)> done) {
        done(app->volunteer().unlock(typed[static_cast<std::size_t>(asked++)]));
    };
    StatusHeaderView header(*app, extras);
    header.resize(1400, 120);
    shot(header, "status-header", "locked");

    QTest::mouseClick(header.strip().key("GO TO STANDBY"), Qt::LeftButton);
    QApplication::processEvents();
    // Fake time moves on after the wrong code, so the check below does not pass merely because the
    // clock stood still.
    scene.executor.advance(std::chrono::seconds(1));
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(header.model().confirmDisarm()) << "a wrong code never reaches the confirmation";
    EXPECT_TRUE(app->isLiveNow());

    QString title;
    answerNextBox("Go to Standby", &title);
    QTest::mouseClick(header.strip().key("GO TO STANDBY"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(asked, 2);
    // The confirmation comes a set delay after the right code. The clock is fake, so that delay
    // passes only when the test advances it.
    scene.executor.advance(StatusHeaderModel::kConfirmDelay);
    QApplication::processEvents();
    settle();
    EXPECT_EQ(title, "Go to Standby?");
    EXPECT_FALSE(app->isLiveNow());
}

// Going Live swaps GO LIVE for HOLD and GO TO STANDBY: in every row the keys stay 8 apart and
// no other section moves.
TEST_F(ViewScene, GoingLiveKeepsTheKeysTogetherAndMovesNoSection)
{
    StripFields fields;
    fields.lcdTitle = "Next up";
    fields.lcd = "NOTHING SCHEDULED";
    fields.monitorOn = false;
    ConsoleStrip strip({});
    strip.setFields(fields, std::nullopt);
    using V = ConsoleStrip::Variant;
    for (const V variant : {V::full, V::compact, V::minimal}) {
        // Each row starts from standby again, so the LCD position taken below is the standby one
        // that the live strip is compared with.
        fields.live = false;
        strip.setFields(fields, std::nullopt);
        // The minimum depends on the fields, so it is read after they are set. The 30 spare pixels
        // leave slack in the row, where a section could move if the keys changed their total
        // width.
        strip.resize(strip.rowMinimumWidth(variant) + 30, 90);
        strip.show();
        QApplication::processEvents();
        ASSERT_EQ(strip.variant(), variant);
        const QRect lcd = strip.lcd()->geometry();
        // Going live, back to standby and live again covers the swap in both directions.
        for (const bool live : {true, false, true}) {
            fields.live = live;
            strip.setFields(fields, std::nullopt);
            QApplication::processEvents();
            EXPECT_EQ(strip.lcd()->geometry(), lcd) << int(variant) << " live " << live;
            QAbstractButton* before = nullptr;
            for (const char* name : {"GO LIVE", "HOLD", "GO TO STANDBY", "MON", "STOP"}) {
                QAbstractButton* key = strip.key(name);
                // Missing keys are skipped, so each key is compared with the nearest one really
                // present. In standby that makes MON follow GO LIVE directly.
                if (!key)
                    continue;
                if (before) {
                    // QRect::right() is the last pixel inside the key, so 1 is added to step past
                    // it and 8 for the gap. A key at x 100 that is 60 wide has its right at 159,
                    // and the next one must start at 168.
                    EXPECT_EQ(key->x(), before->geometry().right() + 1 + 8)
                        << name << " in row " << int(variant) << ", live " << live;
                }
                before = key;
            }
        }
    }
}
