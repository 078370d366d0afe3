// The Speakers pane of the Settings page inside the main window, over a real application object
// (simulated devices, a real store, the fake clock), offscreen: the pinned device's sample rate
// the operator reads under Details follows the device when it changes its rate while pinned.
// PNGs under <build>/screenshots/speakers-window/.

#include "app/AppFixture.h"
#include "ui/shell/ShellWidgetSupport.h"

#include "Orvane/platform/ProcessRunner.h"
#include "Orvane/platform/sim/SimulatedOutputStream.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/views/PageRegistry.h"
#include "Orvane/ui/main/views/RootView.h"
#include "Orvane/ui/settings/views/SettingsServices.h"
#include "Orvane/ui/settings/views/SettingsView.h"
#include "Orvane/ui/sound/views/OutputSettingsView.h"
#include "Orvane/ui/sound/views/SpeakerDetailsCard.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace orvane {
namespace {

using test::AppScene;
using test::simBox;

class NoSettingsProcesses final : public ProcessRunner {
public:
    ProcessResult run(const std::vector<std::string>&, std::chrono::milliseconds, const ProcessOptions&) override
    {
        return ProcessResult{.errorText = "not run in tests"};
    }
};

// The window with the Settings page as the program registers it, the PA pinned to a USB box.
struct SpeakersWindow {
    SpeakersWindow()
    {
        scene.hw.plug(simBox("usb-pa", "USB PA", 2));
        auto services = scene.services();
        // The first stream made is the engine's: the device's side of the pin.
        services.makeOutputStream = [this]() -> std::unique_ptr<AudioOutputStream> {
            auto stream = std::make_unique<SimulatedOutputStream>(
                scene.executor, [this](const std::string& uid) { return scene.hw.idOf(uid) != kAudioNoDevice; });
            if (!output)
                output = stream.get();
            return stream;
        };
        AppModel& model = scene.make(std::move(services), false);
        model.selectPADevice(std::string("usb-pa"));
        settle();
        pages.add(SidebarItem::settings, [this](QWidget* parent) -> QWidget* {
            SettingsServices s{*scene.app, scene.runner, processes};
            s.makeOutputPage = [this](SettingsPane pane, QWidget* parent) -> QWidget* {
                using Part = OutputSettingsView::Part;
                const Part part = pane == SettingsPane::paDevice ? Part::paDevice
                    : pane == SettingsPane::sound                ? Part::sound
                                                                 : Part::isolation;
                return new OutputSettingsView(*scene.app, part, {}, parent);
            };
            return new SettingsView(s, parent);
        });
        root = std::make_unique<RootPageModel>(scene.defaults, model.volunteer(), false);
        view = std::make_unique<RootView>(RootView::Parts{*root, pages, false, {}, &model.scheduler(), nullptr, {}});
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
        }
    }
    // A second on the fake clock: the engine, idle, takes a new rate of its device then.
    void idle()
    {
        scene.executor.advance(Milliseconds{1000});
        settle();
    }
    // Opens Settings from the sidebar and the Speakers pane from its list, as the operator does.
    void openSpeakers()
    {
        QListWidget* sidebar = view->sidebar();
        const auto settings = sidebar->findItems(QStringLiteral("Settings"), Qt::MatchExactly);
        ASSERT_EQ(settings.size(), 1);
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(settings.front()).center());
        settle();
        auto* page = view->findChild<SettingsView*>();
        ASSERT_NE(page, nullptr);
        QListWidget* panes = page->paneList();
        const auto speakers = panes->findItems(QStringLiteral("Speakers"), Qt::MatchExactly);
        ASSERT_EQ(speakers.size(), 1);
        QTest::mouseClick(panes->viewport(), Qt::LeftButton, {}, panes->visualItemRect(speakers.front()).center());
        settle();
    }
    // Both sizes, the page scrolled to `shown`.
    void shot(const QString& name, QWidget* shown)
    {
        const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR "/speakers-window");
        QDir().mkpath(dir);
        for (const QSize size : {QSize(1600, 1000), QSize(1300, 760)}) {
            view->resize(size);
            settle();
            for (auto* area : view->findChildren<QScrollArea*>())
                if (area->isAncestorOf(shown))
                    area->ensureWidgetVisible(shown);
            settle();
            const QString file = QStringLiteral("%1/%2-%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height());
            EXPECT_TRUE(view->grab().toImage().save(file)) << file.toStdString();
        }
    }

    // The widget application first: the scene would otherwise make a core application.
    QApplication& application = shelltest::widgetApp();
    AppScene scene;
    SimulatedOutputStream* output = nullptr; // the engine's
    NoSettingsProcesses processes;
    PageRegistry pages;
    std::unique_ptr<RootPageModel> root;
    std::unique_ptr<RootView> view;
};

TEST(SpeakersInWindow, TheSampleRateFollowsThePinnedDeviceWhenItChangesItsRate)
{
    SpeakersWindow w;
    ASSERT_NE(w.output, nullptr);
    ASSERT_NO_FATAL_FAILURE(w.openSpeakers());
    auto* details = w.view->findChild<SpeakerDetailsCard*>();
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(details->isVisibleTo(w.view.get()));
    QTest::mouseClick(details->toggle(), Qt::LeftButton);
    w.settle();
    ASSERT_TRUE(details->sampleRate()->isVisibleTo(w.view.get()));
    EXPECT_EQ(details->sampleRate()->text(), "48 kHz \u00B7 matches cache");

    // The device resumes at 44.1 kHz, then goes back to 48 kHz: the row follows each change.
    const AudioObjectID box = w.scene.hw.idOf("usb-pa");
    w.scene.hw.setNominalSampleRate(box, 44100);
    w.output->changeRate(44100);
    w.idle();
    EXPECT_EQ(details->sampleRate()->text(), "44 kHz \u00B7 converted from 48 kHz");
    EXPECT_EQ(w.scene.app->engine().pinnedSampleRate(), 44100);
    w.shot("details-44-1-khz", details->sampleRate());

    w.scene.hw.setNominalSampleRate(box, 48000);
    w.output->changeRate(48000);
    w.idle();
    EXPECT_EQ(details->sampleRate()->text(), "48 kHz \u00B7 matches cache");
}

} // namespace
} // namespace orvane
