#pragma once
// The test-tone controls with the program meter beside them. The pre-show form is one button,
// "Play Test Tone (5 s)", offered while the engine runs, its device is there and nothing plays,
// that asks first and plays the quiet check tone; the first-run form is "Play tone (20 s)" (the
// 1 kHz reference, while the engine runs) and "Stop" (the PA and a preview on this computer,
// while something plays). They follow the engine at once. Main thread.

#include <QWidget>

class QPushButton;

namespace orvane {

class AppModel;
class Dialogs;
class MeterBar;

class TestToneButtons : public QWidget {
    Q_OBJECT
public:
    enum class Kind { quickCheck, reference };

    static constexpr const char* kConfirmTitle = "Play a quiet test tone on the PA?";

    // `confirm` asks before the quick check; without it the tone is never played.
    TestToneButtons(AppModel& app, Kind kind, Dialogs* confirm, QWidget* parent = nullptr);

    QPushButton* playButton() const { return play_; }
    // The first-run form only.
    QPushButton* stopButton() const { return stop_; }
    MeterBar* meter() const { return meter_; }

private:
    void follow();
    void play();

    AppModel& app_;
    Kind kind_;
    Dialogs* confirm_;
    QPushButton* play_;
    QPushButton* stop_ = nullptr;
    MeterBar* meter_;
};

} // namespace orvane
