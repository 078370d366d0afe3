#pragma once
// The Speakers page's monitor card: the switch, the explanation, the device picker (a
// remembered device that is unplugged stays selected as "Not connected"), the Bluetooth note,
// the not-listed hint with "Open Sound Settings", level, mute, dim and remember options, and the status line.
// Everything belongs to the monitor controller; the card passes the operator's changes on. Main thread.

#include "Orvane/platform/SystemSettings.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace orvane {

class AudioDeviceMonitor;
class MonitorController;
class SliderRow;

class MonitorCard : public QWidget {
    Q_OBJECT
public:
    // `openSettings` opens a pane of the desktop's settings (or tells the operator there is none).
    MonitorCard(MonitorController& monitor, AudioDeviceMonitor& devices,
                std::function<void(SystemSettings::Pane)> openSettings = {}, QWidget* parent = nullptr);
    void refresh();

    QCheckBox* onSwitch() const { return on_; }
    QComboBox* devicePicker() const { return picker_; }
    QLabel* bluetoothNote() const { return bluetooth_; }
    QLabel* statusLine() const { return status_; }
    QPushButton* openSoundSettingsButton() const { return openSettings_; }
    SliderRow* levelRow() const { return level_; }

private:
    MonitorController& monitor_;
    QCheckBox* on_;
    QComboBox* picker_;
    QLabel* bluetooth_;
    QPushButton* openSettings_;
    SliderRow* level_;
    QCheckBox* mute_;
    QCheckBox* dim_;
    QCheckBox* remember_;
    QLabel* status_;
};

} // namespace orvane
