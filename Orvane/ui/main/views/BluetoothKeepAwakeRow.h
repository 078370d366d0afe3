#pragma once
// "Keep the Bluetooth speaker awake": shown only while the engine's PA device is listed and
// connected by Bluetooth. The switch lives under "keepBluetoothSpeakerAwake" (default on); a
// change sets the engine's keep-awake noise at once (on only while the device is there). Follows
// the engine and the device list. Main thread.

#include <QWidget>

class QCheckBox;

namespace orvane {

class AppModel;

class BluetoothKeepAwakeRow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kKey = "keepBluetoothSpeakerAwake";

    explicit BluetoothKeepAwakeRow(AppModel& app, QWidget* parent = nullptr);
    QCheckBox* toggle() const { return toggle_; }
    // The switch's change handler: stores the value and sets the noise volume.
    void applyKeepAwake(bool on);

private:
    void follow();

    AppModel& app_;
    QCheckBox* toggle_;
};

} // namespace orvane
