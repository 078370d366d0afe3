#pragma once
// Shared by the output pages' widget tests: one QApplication for the process and screenshots
// under <build>/screenshots/<view>/.

#include "app/AppFixture.h"
#include "ui/Screenshots.h"

#include "Orvane/app/Dialogs.h"
#include "Orvane/platform/sim/SimulatedInputStream.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

// Readable test failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace orvane::soundtest {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "orvane_ui_sound_view_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    viewtest::useProgramLook();
    return *instance;
}

class SoundViewTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }
};

// A dark page behind the widget, as in the settings window.
inline void darken(QWidget& widget)
{
    widget.setAutoFillBackground(true);
    QPalette pal = widget.palette();
    pal.setColor(QPalette::Window, QColor(28, 28, 30));
    pal.setColor(QPalette::WindowText, Qt::white);
    widget.setPalette(pal);
}

// Shows the widget at the size and saves its grab() as <build>/screenshots/<folder>/<name>.png.
inline QImage shot(QWidget& widget, const QString& folder, const QString& name, QSize size)
{
    widget.resize(size);
    widget.show();
    QApplication::processEvents();
    return viewtest::saveScreenshot(widget, folder, name);
}

// An application object over a simulated PA box with a microphone input, pinned at start.
class SoundAppTest : public SoundViewTest {
protected:
    void SetUp() override
    {
        SoundViewTest::SetUp();
        scene = std::make_unique<test::AppScene>();
        SimulatedDevice mixer = test::simBox("usb-pa", "USB PA", 2);
        mixer.inputChannels = 1;
        scene->hw.plug(mixer);
        scene->executor.runPending();
        scene->seedProfile([](OutputProfile& p) { p.deviceUID = "usb-pa"; });
        auto services = scene->services();
        services.makeInputStream = [this] {
            auto input = std::make_unique<SimulatedInputStream>(scene->executor, 1);
            microphone = input.get();
            return input;
        };
        app = &scene->make(std::move(services), false);
        scene->executor.runPending();
        app->applyPreset(PresetStore::builtInPresets()[0]); // start from "Flat"
    }
    void TearDown() override { scene.reset(); }

    std::unique_ptr<test::AppScene> scene;
    AppModel* app = nullptr;
    SimulatedInputStream* microphone = nullptr; // the engine's
};

struct ScriptedDialogs final : Dialogs {
    std::vector<Alert> alerts;
    int answer = -1;
    std::optional<std::filesystem::path> openAnswer;
    int alert(const Alert& a) override
    {
        alerts.push_back(a);
        return answer;
    }
    std::optional<std::filesystem::path> open(const OpenPanel&) override { return openAnswer; }
    std::optional<std::filesystem::path> save(const SavePanel&) override { return std::nullopt; }
};

} // namespace orvane::soundtest
