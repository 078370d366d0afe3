#pragma once
// The Speakers page's monitor card: the switch, the explanation, the device picker (a
// remembered device that is unplugged stays selected as "Not connected"), the Bluetooth note,
// the not-listed hint, level, mute, dim and remember options, and the status line. Everything
// belongs to the monitor controller; the card passes the operator's changes on. Main thread.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

namespace orvane {

class AudioDeviceMonitor;
class MonitorController;
class SliderRow;

class MonitorCard : public QWidget {
    Q_OBJECT
public:
    MonitorCard(MonitorController& monitor, AudioDeviceMonitor& devices, QWidget* parent = nullptr);
    void refresh();

    QCheckBox* onSwitch() const { return on_; }
    QComboBox* devicePicker() const { return picker_; }
    QLabel* bluetoothNote() const { return bluetooth_; }
    QLabel* statusLine() const { return status_; }
    SliderRow* levelRow() const { return level_; }

private:
    MonitorController& monitor_;
    QCheckBox* on_;
    QComboBox* picker_;
    QLabel* bluetooth_;
    SliderRow* level_;
    QCheckBox* mute_;
    QCheckBox* dim_;
    QCheckBox* remember_;
    QLabel* status_;
};

} // namespace orvane
