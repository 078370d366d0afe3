// The status header inside the main window, with every page the program registers, over a real
// application object (simulated devices, a real store, the fake clock), offscreen: the keys and
// sections keep their places on every page and in every state, and at rest the header neither
// refills its strip nor repaints anything. PNGs of the window on each page, at 1300 × 760 and
// 1600 × 1000, under <build>/screenshots/status-header-window/.

#include "app/AppFixture.h"
#include "app/ToneAnnouncement.h"
#include "ui/Screenshots.h"
#include "ui/shell/ShellWidgetSupport.h"

#include "Orvane/base/UndoManager.h"
#include "Orvane/coverage/ui/views/CoverageScreen.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/platform/ProcessRunner.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/ui/kit/ConsolePad.h"
#include "Orvane/ui/kit/LCD.h"
#include "Orvane/ui/kit/LEDMeter.h"
#include "Orvane/ui/kit/Lamps.h"
#include "Orvane/ui/library/views/LibraryPage.h"
#include "Orvane/ui/main/LogPageModel.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/views/AppPages.h"
#include "Orvane/ui/main/views/ConsoleStrip.h"
#include "Orvane/ui/main/views/LogView.h"
#include "Orvane/ui/main/views/PageRegistry.h"
#include "Orvane/ui/main/views/QuickBoardView.h"
#include "Orvane/ui/main/views/RootView.h"
#include "Orvane/ui/main/views/ShellServices.h"
#include "Orvane/ui/main/views/StatusHeaderView.h"
#include "Orvane/ui/schedule/views/SchedulePage.h"
#include "Orvane/ui/settings/views/SettingsServices.h"
#include "Orvane/ui/settings/views/SettingsView.h"
#include "Orvane/ui/sound/views/OutputSettingsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

namespace orvane {
namespace {

using test::AppScene;
using test::simBox;

class NoProcesses final : public ProcessRunner {
public:
    ProcessResult run(const std::vector<std::string>&, std::chrono::milliseconds, const ProcessOptions&) override
    {
        return ProcessResult{.errorText = "not run in tests"};
    }
};

// Every paint event under a widget: which widget and the rectangle, in the header's coordinates.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget& root) : root_(root)
    {
        root.installEventFilter(this);
        for (auto* w : root.findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    std::vector<std::pair<QWidget*, QRect>> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(watched);
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            paints.emplace_back(w, QRect(w->mapTo(&root_, r.topLeft()), r.size()));
        }
        return false;
    }

private:
    QWidget& root_;
};

class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The window as the program assembles it: the root view, the status header and the pages.
struct Window {
    Window()
    {
        scene.hw.plug(simBox("usb-pa", "USB PA", 2));
        AppModel& model = scene.make(false);
        model.selectPADevice(std::string("usb-pa"));
        settle();
        addSchedulePage(pages, model, calendar);
        addLibraryPage(pages, model, &undo);
        pages.add(SidebarItem::coverage,
                  [this](QWidget* parent) -> QWidget* { return new CoverageScreen(app(), &undo, {}, parent); });
        pages.add(SidebarItem::log, [this](QWidget* parent) -> QWidget* {
            auto* page = new LogPageModel(app().store(), calendar, scene.clock);
            auto* view = new LogView(*page, logDialogs, &app().log(), parent);
            page->setParent(view);
            return view;
        });
        pages.add(SidebarItem::preShow, [this](QWidget* parent) -> QWidget* {
            return makePreShowPage(app(), {clipboard, nullptr, calendar, "1.0", "front-of-house"}, parent);
        });
        pages.add(SidebarItem::quickBoard,
                  [this](QWidget* parent) -> QWidget* { return new QuickBoardView(app(), &app().playback(), parent); });
        pages.add(SidebarItem::settings, [this](QWidget* parent) -> QWidget* {
            SettingsServices s{app(), scene.runner, processes};
            s.clipboard = &clipboard;
            s.makeOutputPage = [this](SettingsPane pane, QWidget* parent) -> QWidget* {
                using Part = OutputSettingsView::Part;
                const Part part = pane == SettingsPane::paDevice ? Part::paDevice
                    : pane == SettingsPane::sound                ? Part::sound
                                                                 : Part::isolation;
                return new OutputSettingsView(app(), part, {}, parent);
            };
            return new SettingsView(s, parent);
        });
        root = std::make_unique<RootPageModel>(scene.defaults, model.volunteer(), false);
        view = std::make_unique<RootView>(
            RootView::Parts{*root, pages, false, {}, &model.scheduler(), &model.audition(), {}});
        header = new StatusHeaderView(model, StatusHeaderView::Extras{&model.paMonitor(), &model.audition()});
        view->setStatusHeader(header);
        view->resize(1300, 760);
        root->appear();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
    }
    AppModel& app() { return *scene.app; }
    // Lets the window paint what is due: a one-pixel update of the sidebar is painted in the
    // same pass as every other dirty region of the window, so once it shows, the header has
    // painted whatever it had to.
    void flushPaints()
    {
        QWidget* sentinel = view->sidebar()->viewport();
        PaintCount count(*sentinel);
        sentinel->update(QRect(0, 0, 1, 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return count.paints > 0; }));
    }
    void settle()
    {
        scene.runner.runAll();
        scene.executor.runPending();
        QApplication::processEvents();
        QApplication::processEvents();
    }
    void open(SidebarItem item)
    {
        root->choose(item);
        settle();
    }
    // Where the header's keys and sections stand, in the window's coordinates.
    std::map<QString, int> places()
    {
        std::map<QString, int> out;
        ConsoleStrip& strip = header->strip();
        for (const char* key : {"GO", "NEXT", "HOLD", "GO TO STANDBY", "GO LIVE", "MON", "STOP"})
            if (auto* k = strip.key(key))
                out[key] = k->mapTo(view.get(), QPoint(0, 0)).x();
        auto visible = [&](auto* w) { return w && w->isVisibleTo(view.get()); };
        for (auto* lamp : strip.findChildren<StateLamp*>())
            if (visible(lamp))
                out["state lamp"] = lamp->mapTo(view.get(), QPoint(0, 0)).x();
        for (auto* light : strip.findChildren<OnAirLight*>())
            if (visible(light))
                out["on-air light"] = light->mapTo(view.get(), QPoint(0, 0)).x();
        out["lcd"] = strip.lcd()->mapTo(view.get(), QPoint(0, 0)).x();
        out["lcd width"] = strip.lcd()->width();
        out["header height"] = header->height();
        return out;
    }

    // The widget application first: the scene would otherwise make a core application.
    QApplication& application = shelltest::widgetApp();
    AppScene scene;
    Calendar calendar{"UTC", "en_US"};
    UndoManager undo;
    QtClipboard clipboard;
    NoProcesses processes;
    WidgetLogExportDialogs logDialogs{nullptr};
    PageRegistry pages;
    std::unique_ptr<RootPageModel> root;
    std::unique_ptr<RootView> view;
    StatusHeaderView* header = nullptr;
};

void finishedPlay(AppModel& app, TimePoint at, const std::string& title)
{
    PlaybackEvent row;
    row.id = QUuid::createUuid();
    row.at = at;
    row.endedAt = at + std::chrono::seconds(20);
    row.announcementTitle = title;
    row.triggerRaw = "operator";
    row.outcomeRaw = "played";
    app.store().context().insert(row);
    app.store().save();
}

TEST(HeaderInWindow, KeysAndSectionsKeepTheirPlacesOnEveryPageAndInEveryState)
{
    Window w;
    const std::vector<SidebarItem> pages{SidebarItem::quickBoard, SidebarItem::schedule, SidebarItem::library,
                                         SidebarItem::log,        SidebarItem::preShow,  SidebarItem::coverage,
                                         SidebarItem::settings};
    struct State {
        const char* name;
        std::function<void()> enter;
    };
    const std::vector<State> states{
        {"standby", [] {}},
        {"live", [&] { w.app().toggleLive("Operator"); }},
        {"held", [&] { w.app().setScheduleHeld(true); }},
        {"held-last-line", [&] { finishedPlay(w.app(), w.scene.clock.now(), "Welcome"); }},
    };
    const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR "/status-header-window");
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1300, 760), QSize(1600, 1000)}) {
        w.view->resize(size);
        w.open(SidebarItem::quickBoard);
        if (w.app().isLiveNow()) {
            w.app().setScheduleHeld(false);
            w.app().toggleLive("Operator");
        }
        w.settle();
        // Each place in every state and on every page; the places of one state's keys are
        // compared across pages, and those shown in every state across states.
        std::map<QString, std::map<QString, int>> firstSeen; // state -> place -> x
        std::map<QString, int> always;                       // place -> x, the first state's
        std::optional<ConsoleStrip::Variant> variant;
        for (const auto& state : states) {
            state.enter();
            w.settle();
            ASSERT_EQ(w.app().isLiveNow(), std::string(state.name) != "standby") << state.name;
            for (SidebarItem page : pages) {
                w.open(page);
                ASSERT_EQ(w.view->pageItem(), page);
                const QString where = QStringLiteral("%1 on %2 at %3x%4")
                                          .arg(state.name)
                                          .arg(static_cast<int>(page))
                                          .arg(size.width())
                                          .arg(size.height());
                if (!variant)
                    variant = w.header->strip().variant();
                EXPECT_EQ(w.header->strip().variant(), *variant) << where.toStdString();
                const auto places = w.places();
                EXPECT_TRUE(places.contains("STOP")) << where.toStdString();
                auto& seen = firstSeen[state.name];
                for (const auto& [place, x] : places) {
                    if (auto it = seen.find(place); it != seen.end())
                        EXPECT_EQ(x, it->second) << place.toStdString() << ", " << where.toStdString();
                    else
                        seen[place] = x;
                    if (place == "STOP" || place == "MON" || place == "state lamp" || place == "on-air light" ||
                        place == "lcd" || place == "lcd width" || place == "header height") {
                        if (auto it = always.find(place); it != always.end())
                            EXPECT_EQ(x, it->second) << place.toStdString() << ", " << where.toStdString();
                        else
                            always[place] = x;
                    }
                }
                if (std::string(state.name) == "held-last-line" || page == SidebarItem::quickBoard) {
                    QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                       .arg(dir, QString::fromStdString(std::string(sidebarTitle(page))))
                                       .arg(state.name)
                                       .arg(size.width())
                                       .arg(size.height());
                    EXPECT_TRUE(w.view->grab().toImage().save(file.replace(' ', '-'))) << file.toStdString();
                }
            }
        }
    }
}

TEST(HeaderInWindow, AtRestTheHeaderNeitherRefillsNorRepaints)
{
    Window w;
    ConsoleStrip& strip = w.header->strip();
    const int made = strip.rowsMade();
    for (bool live : {false, true}) {
        if (live) {
            w.app().toggleLive("Operator");
            w.settle();
            ASSERT_TRUE(w.app().isLiveNow());
        }
        // Nothing plays and nothing is scheduled: nothing follows the clock.
        EXPECT_FALSE(w.header->ticking()) << live;
        PaintLog log(*w.header);
        w.scene.executor.advance(std::chrono::seconds(60));
        w.settle();
        // Values published again without a change reach the header and show nothing new.
        emit w.app().engine().playingChanged();
        emit w.app().scheduler().nextFireChanged();
        w.header->refresh();
        w.settle();
        w.flushPaints();
        EXPECT_TRUE(log.paints.empty()) << live << ": " << log.paints.size() << " paints, the first of "
                                        << log.paints.front().first->metaObject()->className();
        EXPECT_EQ(strip.rowsMade(), made);
        // And no timer of its own runs.
        for (auto* timer : w.header->findChildren<QTimer*>())
            EXPECT_FALSE(timer->isActive() && timer->interval() > 0) << timer->interval();
    }
}

TEST(HeaderInWindow, TheCountdownRepaintsOnlyTheLCDsLine)
{
    Window w;
    Announcement a;
    a.id = QUuid::createUuid();
    a.title = "Doors";
    a.duration = 20;
    a.createdAt = w.scene.clock.now();
    w.app().store().context().insert(a);
    w.app().store().context().insert(Cue::make(a.id, Recurrence::once(w.scene.clock.now() + std::chrono::hours(1)),
                                               std::nullopt, w.scene.clock.now()));
    w.app().store().save();
    w.app().toggleLive("Operator");
    w.scene.executor.advance(std::chrono::milliseconds(300));
    w.settle();
    ASSERT_TRUE(w.app().scheduler().nextFire());
    EXPECT_TRUE(w.header->ticking());
    LCD* lcd = w.header->strip().lcd();
    const QString before = lcd->shownText();
    EXPECT_TRUE(before.contains("T-")) << before.toStdString();

    PaintLog log(*w.header);
    w.scene.executor.advance(std::chrono::seconds(1));
    w.settle();

    EXPECT_NE(lcd->shownText(), before);
    ASSERT_FALSE(log.paints.empty());
    const QRect lcdRect(lcd->mapTo(w.header, QPoint(0, 0)), lcd->size());
    for (const auto& [widget, rect] : log.paints)
        EXPECT_TRUE(lcdRect.contains(rect)) << widget->metaObject()->className() << " painted outside the LCD";

    // Standby: the line no longer counts down, and the tick stops.
    w.app().toggleLive("Operator");
    w.settle();
    EXPECT_FALSE(w.header->ticking());
}

// While one pad plays, the board refreshes every pad's face on its tick: the playing pad's
// progress repaints it, and the pads whose faces stay the same do not repaint.
TEST(BoardInWindow, WhileAPadPlaysOnlyThatPadRepaints)
{
    Window w;
    w.open(SidebarItem::quickBoard);
    auto* board = w.view->findChild<QuickBoardView*>();
    ASSERT_NE(board, nullptr);
    const LibraryItem tone = test::toneAnnouncement(w.app().store(), "Tone", 1000, 20.0);
    w.app().store().context().modify(tone.announcement(), [](Announcement& a) { a.duration = 20; });
    w.app().store().save();
    board->model().assign(tone, 1);
    w.settle();
    QTest::mouseClick(board->pad(1), Qt::LeftButton);
    w.scene.executor.advance(std::chrono::milliseconds(300));
    w.settle();
    ASSERT_TRUE(w.app().engine().isPlaying());
    ASSERT_TRUE(board->pad(1)->state().playing);

    std::vector<std::unique_ptr<PaintCount>> counts;
    for (std::int64_t slot = 1; slot <= 9; ++slot)
        counts.push_back(std::make_unique<PaintCount>(*board->pad(slot)));
    // The play moves on and the board's tick draws it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        w.scene.executor.advance(std::chrono::milliseconds(100));
        w.settle();
        return counts[0]->paints >= 3;
    }));
    w.flushPaints();
    for (std::size_t i = 1; i < counts.size(); ++i)
        EXPECT_EQ(counts[i]->paints, 0) << "pad " << i + 1 << " repainted without a change";
    counts.clear();
    for (const QSize size : {QSize(1300, 760), QSize(1600, 1000)}) {
        w.view->resize(size);
        w.settle();
        viewtest::saveScreenshot(*w.view, "status-header-window",
                                 QStringLiteral("Quick-Board-pad-playing-%1x%2").arg(size.width()).arg(size.height()));
    }

    // The operator leaves the board while the pad plays and comes back: the new board shows
    // the play; a press of the playing pad stops it (after its fade), the next plays it again
    // and the next stops it.
    w.open(SidebarItem::log);
    w.scene.executor.advance(std::chrono::seconds(1));
    w.settle();
    w.open(SidebarItem::quickBoard);
    board = w.view->findChild<QuickBoardView*>();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(w.app().engine().isPlaying());
    EXPECT_TRUE(board->pad(1)->state().playing);
    QTest::mouseClick(board->pad(1), Qt::LeftButton);
    w.scene.executor.advance(std::chrono::milliseconds(300));
    w.settle();
    EXPECT_FALSE(board->pad(1)->state().playing);
    QTest::mouseClick(board->pad(1), Qt::LeftButton);
    w.scene.executor.advance(std::chrono::milliseconds(300));
    w.settle();
    EXPECT_TRUE(board->pad(1)->state().playing);
    QTest::mouseClick(board->pad(1), Qt::LeftButton);
    w.scene.executor.advance(std::chrono::milliseconds(300));
    w.settle();
    EXPECT_FALSE(board->pad(1)->state().playing);
    EXPECT_FALSE(w.app().engine().isPlaying());
}

// The LCD's second line names the last finished play, through the clock's ticks while the next
// one plays, and the next one once it has finished.
TEST(HeaderInWindow, TheLastLineNamesEachFinishedPlayInTurn)
{
    Window w;
    w.view->resize(1900, 1000); // the full row: the minimal one has no second line
    w.settle();
    ASSERT_EQ(w.header->strip().variant(), ConsoleStrip::Variant::full);
    auto lastLine = [&] {
        auto* line = w.header->strip().lcd()->secondLine();
        return line ? line->text() : QString();
    };
    auto playToTheEnd = [&](const char* title) {
        w.app().play(test::toneAnnouncement(w.app().store(), title, 1000, 2.0));
        w.scene.executor.advance(std::chrono::milliseconds(600));
        w.settle();
        ASSERT_TRUE(w.app().engine().isPlaying());
        for (int i = 0; i < 100 && w.app().engine().isPlaying(); ++i) {
            w.scene.executor.advance(std::chrono::milliseconds(100));
            w.settle();
        }
        ASSERT_FALSE(w.app().engine().isPlaying());
        w.scene.executor.advance(std::chrono::seconds(1));
        w.settle();
    };
    playToTheEnd("Doors");
    EXPECT_TRUE(lastLine().contains(QStringLiteral("DOORS \u00B7 PLAYED"))) << lastLine().toStdString();

    w.app().play(test::toneAnnouncement(w.app().store(), "Raffle", 1000, 2.0));
    for (int i = 0; i < 3; ++i) {
        w.scene.executor.advance(std::chrono::milliseconds(400));
        w.settle();
        ASSERT_TRUE(w.app().engine().isPlaying());
        EXPECT_TRUE(lastLine().contains(QStringLiteral("DOORS"))) << lastLine().toStdString();
    }
    for (int i = 0; i < 100 && w.app().engine().isPlaying(); ++i) {
        w.scene.executor.advance(std::chrono::milliseconds(100));
        w.settle();
    }
    w.scene.executor.advance(std::chrono::seconds(1));
    w.settle();
    EXPECT_TRUE(lastLine().contains(QStringLiteral("RAFFLE \u00B7 PLAYED"))) << lastLine().toStdString();
}

TEST(HeaderInWindow, TheProgramMeterFollowsThePlayAndReadsSilenceOnceItEnds)
{
    Window w;
    w.view->resize(1900, 1000); // the full row, with the meter
    w.settle();
    ASSERT_EQ(w.header->strip().variant(), ConsoleStrip::Variant::full);
    LEDMeter* meter = nullptr;
    for (auto* m : w.header->strip().findChildren<LEDMeter*>())
        if (m->isVisibleTo(w.view.get()))
            meter = m;
    ASSERT_NE(meter, nullptr);
    EXPECT_LE(meter->level(), -160);

    w.app().play(test::toneAnnouncement(w.app().store(), "Tone", 1000, 2.0));
    w.scene.executor.advance(std::chrono::milliseconds(600));
    w.settle();
    ASSERT_TRUE(w.app().engine().isPlaying());
    EXPECT_GT(meter->level(), -40) << "the meter follows the program while it plays";
    EXPECT_TRUE(w.header->followingMeter());
    // A row without the meter follows nothing.
    w.view->resize(1300, 760);
    w.settle();
    EXPECT_FALSE(w.header->followingMeter());
    w.view->resize(1900, 1000);
    w.settle();
    EXPECT_TRUE(w.header->followingMeter());

    for (int i = 0; i < 100 && w.app().engine().isPlaying(); ++i) {
        w.scene.executor.advance(std::chrono::milliseconds(100));
        w.settle();
    }
    ASSERT_FALSE(w.app().engine().isPlaying());
    // Nothing goes to the PA: silence, whatever level the engine published last (its last
    // reading of the program stays where the play left it while the output rests).
    EXPECT_LE(meter->level(), -160);
    EXPECT_LE(w.header->strip().fields().meterDB, -160);
}

} // namespace
} // namespace orvane
