#pragma once
// The Controllers pane over MIDI control: the switch, the source picker, the "Heard" line with
// its activity light, and the Pads rows with Learn, Cancel and Clear. Rebuilt from the page
// model on every change MIDI control publishes; the light redraws every 0.1 s. Main thread.

#include "Orvane/base/Clock.h"

#include <QWidget>

class QTimer;
class QVBoxLayout;

namespace orvane {

class MIDIControl;
class MIDIPageModel;

// The 9 x 9 activity light: amber while lit, else the secondary colour at 30 %.
class ActivityLightWidget : public QWidget {
    Q_OBJECT
public:
    explicit ActivityLightWidget(QWidget* parent = nullptr);
    void setLit(bool lit);
    bool lit() const { return lit_; }
    QSize sizeHint() const override { return {9, 9}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool lit_ = false;
};

class MIDISettingsView : public QWidget {
    Q_OBJECT
public:
    MIDISettingsView(MIDIControl& midi, const Clock& clock, QWidget* parent = nullptr);

    MIDIPageModel& model() { return *model_; }
    ActivityLightWidget* light() const { return light_; }
    // The light at the clock's time (the timer calls it every 0.1 s).
    void tick();

private:
    void rebuild();

    MIDIPageModel* model_;
    QVBoxLayout* body_ = nullptr;
    QWidget* content_ = nullptr;
    ActivityLightWidget* light_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace orvane
