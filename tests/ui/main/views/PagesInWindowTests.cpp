// The Quick Board, Log and Pre-Show Check pages inside the main window, as the program registers
// them, over a real application object (simulated devices, a real store, the fake clock): the
// operator presses each page's own buttons and goes on to the next page, as they would at a
// show. PNGs go to <build>/screenshots/pages/.

#include "app/AppFixture.h"
#include "ui/main/views/ViewTestSupport.h"

#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/content/ImportPipeline.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/model/values/StoredSteps.h"
#include "Orvane/ui/kit/ConsolePad.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/main/Clipboard.h"
#include "Orvane/ui/main/LogPageModel.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/views/AppPages.h"
#include "Orvane/ui/main/views/LogView.h"
#include "Orvane/ui/main/views/PageRegistry.h"
#include "Orvane/ui/main/views/PreShowCheckView.h"
#include "Orvane/ui/main/views/QuickBoardView.h"
#include "Orvane/ui/main/views/RootView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace orvane;
using namespace orvane::test;

namespace {

struct WindowClipboard final : Clipboard {
    void setText(const QString& t) override { text = t; }
    QString text;
};

struct NoExportDialogs final : LogExportDialogs {
    std::optional<std::filesystem::path> askSaveFile(const QString&) override { return answer; }
    void showAlert(const QString&, const QString& text) override { alerts << text; }
    std::optional<std::filesystem::path> answer;
    QStringList alerts;
};

struct PagesWindow {
    PagesWindow()
    {
        scene.hw.plug(simBox("usb-pa", "USB PA", 2));
        AppModel& app = scene.make();
        app.selectPADevice(std::string("usb-pa"));
        settle();
        // As the program registers them.
        pages.add(SidebarItem::quickBoard,
                  [&app](QWidget* parent) -> QWidget* { return new QuickBoardView(app, &app.playback(), parent); });
        pages.add(SidebarItem::log, [this, &app](QWidget* parent) -> QWidget* {
            auto* page = new LogPageModel(app.store(), calendar, scene.clock);
            auto* view = new LogView(*page, dialogs, &app.log(), parent);
            page->setParent(view);
            return view;
        });
        pages.add(SidebarItem::preShow, [this, &app](QWidget* parent) -> QWidget* {
            return makePreShowPage(
                app, {clipboard, nullptr, calendar, QStringLiteral("1.0 (1)"), QStringLiteral("FOH")}, parent);
        });
        root = std::make_unique<RootPageModel>(scene.defaults, app.volunteer(), false);
        view = std::make_unique<RootView>(RootView::Parts{*root, pages, false, {}, &app.scheduler(), nullptr, {}});
        view->resize(1300, 760);
        root->appear();
        view->show();
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 2; ++i) {
            scene.runner.runAll();
            scene.executor.runPending();
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void clickSidebar(const QString& title)
    {
        QListWidget* sidebar = view->sidebar();
        const auto found = sidebar->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << title.toStdString();
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(found.front()).center());
        settle();
    }
    template <typename Page> Page* page() { return dynamic_cast<Page*>(view->page()); }
    void shot(const QString& name)
    {
        const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR "/pages");
        QDir().mkpath(dir);
        for (const QSize size : {QSize(1600, 1000), QSize(1300, 760)}) {
            view->resize(size);
            settle();
            const QString file = QStringLiteral("%1/%2-%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height());
            EXPECT_TRUE(view->grab().toImage().save(file)) << file.toStdString();
        }
    }
    // An announcement imported from a short tone, on the pad of the slot.
    void addOnPad(const std::string& title, std::int64_t slot)
    {
        std::vector<float> tone(4800);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(0.25 * std::sin(2 * std::numbers::pi * 440 * double(i) / 48000));
        const auto file = scene.support / (title + ".wav");
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(AudioFileWriter::write(AudioBuffer(48000, {tone}), file, AudioFileWriter::FileType::wavFloat32));
        InlineRunner atOnce;
        LibraryStore& store = scene.app->store();
        ImportPipeline::importAudio(file, store, title, SourceKind::imported, std::nullopt,
                                    [&](auto result) {
                                        ASSERT_TRUE(result);
                                        store.context().modify(result->announcement,
                                                               [&](Announcement& a) { a.quickBoardSlot = slot; });
                                        store.save();
                                    },
                                    {&atOnce, &scene.clock});
    }

    AppScene scene;
    Calendar calendar{"UTC", "en_US"};
    WindowClipboard clipboard;
    NoExportDialogs dialogs;
    PageRegistry pages;
    std::unique_ptr<RootPageModel> root;
    std::unique_ptr<RootView> view;
};

// The Quick Board's pad plays on the PA; the Log then shows the play, and its own field, filter
// and export work on it.
TEST(PagesInWindow, APadPressedOnTheBoardShowsOnTheLogPage)
{
    PagesWindow w;
    w.addOnPad("Doors open", 2);
    w.clickSidebar(QStringLiteral("Quick Board"));
    auto* board = w.page<QuickBoardView>();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->pad(2)->state().title, QStringLiteral("Doors open"));
    QTest::mouseClick(board->pad(2), Qt::LeftButton);
    w.settle();
    w.scene.executor.advance(std::chrono::seconds(5)); // the chime and the announcement play out
    w.settle();
    w.shot(QStringLiteral("board-pressed"));

    w.clickSidebar(QStringLiteral("Log"));
    auto* log = w.page<LogView>();
    ASSERT_NE(log, nullptr);
    const auto titles = [&] {
        QStringList out;
        for (QLabel* label : log->list()->findChildren<QLabel*>())
            out << label->text();
        return out.join(u'|');
    };
    EXPECT_TRUE(titles().contains(QStringLiteral("Doors open"))) << titles().toStdString();
    w.shot(QStringLiteral("log-after-pad"));

    QTest::keyClicks(log->searchField(), QStringLiteral("zzz"));
    w.settle();
    EXPECT_TRUE(log->emptyState()->isVisible());
    log->searchField()->clear();
    w.settle();
    EXPECT_FALSE(log->emptyState()->isVisible());
    w.dialogs.answer = w.scene.support / "log.csv";
    QTest::mouseClick(log->exportButton(), Qt::LeftButton);
    w.settle();
    const auto csv = readWholeFile(*w.dialogs.answer);
    ASSERT_TRUE(csv) << w.dialogs.alerts.join(u'\n').toStdString();
    EXPECT_NE(csv->find("Doors open"), std::string::npos) << *csv;

    // And back to the board: the pad is there as it was.
    w.clickSidebar(QStringLiteral("Quick Board"));
    ASSERT_NE(w.page<QuickBoardView>(), nullptr);
    EXPECT_EQ(w.page<QuickBoardView>()->pad(2)->state().title, QStringLiteral("Doors open"));
}

// A press of a pad that holds a sequence works on typed steps: the steps' stored text is decoded
// at most once (when the press reads the row), not again by the emergency-tone check, the play
// gate or the request builder.
TEST(PagesInWindow, APadHoldingASequenceDecodesItsStepsAtMostOncePerPress)
{
    PagesWindow w;
    w.addOnPad("Doors open", 2);
    LibraryStore& store = w.scene.app->store();
    const auto announcements = store.allAnnouncements();
    ASSERT_EQ(announcements.size(), 1u);
    std::vector<SequenceStep> list;
    for (int i = 0; i < 2; ++i) {
        list.push_back(
            SequenceStep{QUuid::createUuid(), announcements[0]->id, StepStart::afterPrevious(0), std::nullopt, 0});
    }
    store.context().insert(
        PlaySequence::make(QUuid::createUuid(), "Opening", "", std::nullopt, list, 5, w.scene.clock.now()));
    ASSERT_TRUE(store.save());
    w.clickSidebar(QStringLiteral("Quick Board"));
    auto* board = w.page<QuickBoardView>();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->pad(5)->state().title, QStringLiteral("Opening"));

    const auto before = StoredSteps::decodeCount();
    QTest::mouseClick(board->pad(5), Qt::LeftButton);
    w.settle();
    EXPECT_LE(StoredSteps::decodeCount() - before, 1u);
    const auto playing = w.scene.app->engine().playingRequest(5);
    ASSERT_TRUE(playing) << "the press played the sequence";
    EXPECT_EQ(playing->title, "Opening");
}

// The Pre-Show Check copies its report, and a line's fix button takes the window to the page
// that mends it, from inside the page that goes.
TEST(PagesInWindow, PreShowCopiesItsReportAndAFixButtonLeadsToItsPage)
{
    PagesWindow w;
    w.clickSidebar(QStringLiteral("Pre-Show Check"));
    auto* check = w.view->page()->findChild<PreShowCheckView*>();
    if (!check)
        check = qobject_cast<PreShowCheckView*>(w.view->page());
    ASSERT_NE(check, nullptr);
    QTest::mouseClick(check->copyButton(), Qt::LeftButton);
    w.settle();
    EXPECT_TRUE(w.clipboard.text.startsWith(QStringLiteral("Orvane \u00B7 Pre-Show Check report\n")))
        << w.clipboard.text.toStdString();
    EXPECT_TRUE(check->copiedCaption()->isVisible());
    w.shot(QStringLiteral("pre-show-copied"));

    const auto fixes = check->fixButtons();
    ASSERT_FALSE(fixes.isEmpty());
    const QPointer<QWidget> left = w.view->page();
    QTest::mouseClick(fixes.front(), Qt::LeftButton);
    w.settle();
    EXPECT_TRUE(left.isNull()) << "the Pre-Show Check page made way";
    EXPECT_NE(w.view->pageItem(), SidebarItem::preShow);
    EXPECT_EQ(w.root->selection(), w.view->pageItem());

    // Back again: a fresh page, and its copy still works.
    w.clickSidebar(QStringLiteral("Pre-Show Check"));
    check = w.view->page()->findChild<PreShowCheckView*>();
    if (!check)
        check = qobject_cast<PreShowCheckView*>(w.view->page());
    ASSERT_NE(check, nullptr);
    w.clipboard.text.clear();
    QTest::mouseClick(check->copyButton(), Qt::LeftButton);
    EXPECT_FALSE(w.clipboard.text.isEmpty());
}

} // namespace
