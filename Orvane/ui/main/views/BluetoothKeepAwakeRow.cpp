/*
 * Offers the keep-awake setting and ties it to the engine and the stored defaults. Changes of the
 * pinned device or of the device list run follow(), which only shows or hides the row; the
 * operator's click runs applyKeepAwake(), which stores the choice and sets the engine's volume.
 * Hiding the row thus leaves the setting as it was.
 */
#include "Orvane/ui/main/views/BluetoothKeepAwakeRow.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/ui/main/DeviceHints.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

BluetoothKeepAwakeRow::BluetoothKeepAwakeRow(AppModel& app, QWidget* parent) : QWidget(parent), app_(app)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    toggle_ = new QCheckBox(QStringLiteral("Keep the Bluetooth speaker awake"));
    toggle_->setObjectName(QStringLiteral("keepAwake"));
    toggle_->setStyleSheet(QStringLiteral("color: white"));
    // With nothing stored yet the box starts checked.
    toggle_->setChecked(app_.defaults().boolValue(kKey).value_or(true));
    column->addWidget(toggle_);
    auto* note = new QLabel(QStringLiteral("Adds a hiss too quiet to hear (\u221270 dBFS), so the speaker doesn't "
                                           "switch itself off between announcements."));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: rgba(255,255,255,140); font-size: 9pt"));
    column->addWidget(note);
    // Only an operator's change applies: not the value shown when the row appears.
    connect(toggle_, &QCheckBox::toggled, this, &BluetoothKeepAwakeRow::applyKeepAwake);
    connect(&app_.engine(), &PAEngine::pinnedDeviceChanged, this, &BluetoothKeepAwakeRow::follow);
    connect(&app_.monitor(), &AudioDeviceMonitor::outputDevicesChanged, this, &BluetoothKeepAwakeRow::follow);
    // Sets the first visibility, as neither signal need arrive soon.
    follow();
}

void BluetoothKeepAwakeRow::follow()
{
    // Shown only once placed: a row shown before it has a parent would open as a window.
    if (!DeviceHints::keepAwakeRowVisible(app_.monitor().outputDevices(), app_.engine().pinnedDeviceUID()))
        hide();
    else if (parentWidget())
        show();
}

void BluetoothKeepAwakeRow::applyKeepAwake(bool on)
{
    app_.defaults().set(kKey, on);
    // The volume depends on the device's state as well as on the choice, so it is worked out from
    // whether the device is missing at this moment.
    app_.engine().setKeepAwakeVolume(DeviceHints::keepAwakeVolume(on, app_.engine().deviceMissing()));
}

} // namespace orvane
