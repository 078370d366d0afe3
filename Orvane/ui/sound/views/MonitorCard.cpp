/*
 * Builds the monitor card's widgets once in the constructor; from then on refresh() copies the
 * controller's state into them. A click, a device choice or a fader move is written straight to
 * the controller, and the controller's change signals lead back to refresh(). The widgets hold no
 * state that counts: whatever they show is read again from the controller each time. A change in
 * the computer's output devices takes the same path, since it can alter the list of candidates.
 */
#include "Orvane/ui/sound/views/MonitorCard.h"

#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/engine/MonitorController.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/SectionLabel.h"
#include "Orvane/ui/sound/MonitorCardModel.h"
#include "Orvane/ui/sound/views/Card.h"
#include "Orvane/ui/sound/views/SliderRow.h"
#include "Orvane/ui/sound/views/SoundViewParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvane {

MonitorCard::MonitorCard(MonitorController& monitor, AudioDeviceMonitor& devices,
                         std::function<void(SystemSettings::Pane)> openSettings, QWidget* parent)
    : QWidget(parent), monitor_(monitor)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card;
    outer->addWidget(card);

    auto* header = new QHBoxLayout;
    header->addWidget(sectionLabel(QStringLiteral("Monitor")));
    header->addStretch(1);
    on_ = new QCheckBox(QStringLiteral("Monitor on this computer"));
    on_->setAccessibleName(on_->text());
    // The signal clicked comes from the operator only. The setChecked() calls in refresh() don't
    // emit it, so showing a state never writes it back to the controller; toggled would. The other
    // check boxes rely on the same thing.
    connect(on_, &QCheckBox::clicked, this, [this](bool on) { monitor_.setOn(on); });
    header->addWidget(on_);
    card->add(header);
    card->add(noteText(QString::fromUtf8(kMonitorExplanation)));

    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(new QLabel(QStringLiteral("Monitor device")));
    picker_ = new QComboBox;
    picker_->setAccessibleName(QStringLiteral("Monitor device"));
    // The entry's label is only for reading; the device's UID travels as the item data. The signal
    // activated, unlike currentIndexChanged, stays silent when refresh() refills the list.
    connect(picker_, &QComboBox::activated, this,
            [this](int index) { monitor_.setDeviceUID(picker_->itemData(index).toString().toStdString()); });
    deviceRow->addWidget(picker_, 1);
    card->add(deviceRow);
    bluetooth_ = noteText(QString::fromUtf8(kMonitorBluetoothNote));
    card->add(bluetooth_);
    // The callback is moved into the hint here, so the parameter must not be used further down.
    const NotListedHint hint = notListedHint(true, std::move(openSettings));
    openSettings_ = hint.openButton;
    card->add(hint.row);

    level_ = new SliderRow(QStringLiteral("Monitor level"),
                           {[this] { return monitor_.levelDB(); },
                            [this](const double& v) {
                                // Uses the same range and step as the fader: -40 to 0 dB in steps
                                // of 1.
                                monitor_.setLevelDB(steppedValue(v, {-40, 0}, 1));
                            }},
                           {-40, 0}, 1, QStringLiteral("%.0f dB"));
    card->add(level_);
    mute_ = new QCheckBox(QStringLiteral("Mute monitor"));
    connect(mute_, &QCheckBox::clicked, this, [this](bool on) { monitor_.setMuted(on); });
    dim_ = new QCheckBox(QStringLiteral("Quieter while the computer's mic is open"));
    dim_->setToolTip(QStringLiteral("Turns the monitor down 18 dB while someone talks through this computer's "
                                    "push-to-talk mic, so it can't feed back at the table"));
    connect(dim_, &QCheckBox::clicked, this, [this](bool on) { monitor_.setDimWhileMicOpen(on); });
    remember_ = new QCheckBox(QStringLiteral("Turn the monitor on when the app opens"));
    connect(remember_, &QCheckBox::clicked, this, [this](bool on) { monitor_.setRememberOn(on); });
    card->add(mute_);
    card->add(dim_);
    card->add(remember_);
    status_ = noteText({});
    card->add(status_);

    // The signals fit in one list because they share one member pointer type. A signal with other
    // arguments would need its own connect.
    for (auto signal :
         {&MonitorController::isOnChanged, &MonitorController::levelDBChanged, &MonitorController::mutedChanged,
          &MonitorController::dimWhileMicOpenChanged, &MonitorController::rememberOnChanged,
          &MonitorController::deviceUIDChanged, &MonitorController::problemChanged})
        connect(&monitor_, signal, this, &MonitorCard::refresh);
    // Plugging or unplugging a device changes the picker's entries, the Bluetooth note and perhaps
    // the status, even when no setting of the controller has changed.
    connect(&devices, &AudioDeviceMonitor::outputDevicesChanged, this, &MonitorCard::refresh);
    // Fills the picker and sets the first states; until here the boxes are unchecked and the list
    // is empty.
    refresh();
}

// Safe to call at any moment and as often as wanted: it only reads the controller and sets
// widgets. Several signals in a row simply repeat the work.
void MonitorCard::refresh()
{
    const auto candidates = monitor_.candidates();
    const std::string& uid = monitor_.deviceUID();
    on_->setChecked(monitor_.isOn());
    {
        // Clearing and refilling moves the current index several times. The blocker keeps those
        // passing states from listeners, and the braces end it as soon as the final choice is set.
        const QSignalBlocker quiet(picker_);
        picker_->clear();
        for (const auto& entry : monitorEntries(candidates, uid))
            picker_->addItem(QString::fromStdString(entry.label), QString::fromStdString(entry.uid));
        // findData() gives -1 when no entry carries the UID, and then the first entry is shown. A
        // UID found in the third entry gives 2 and selects that one.
        const int chosen = picker_->findData(QString::fromStdString(uid));
        picker_->setCurrentIndex(chosen >= 0 ? chosen : 0);
    }
    bluetooth_->setVisible(monitorShowsBluetoothNote(candidates, uid));
    // The row isn't connected to the controller, so it has to be told to read the level again.
    level_->refresh();
    mute_->setChecked(monitor_.muted());
    dim_->setChecked(monitor_.dimWhileMicOpen());
    remember_->setChecked(monitor_.rememberOn());

    // Without a resolved device the status is worked out with no name.
    const auto resolved = monitor_.resolvedDevice();
    const auto status = monitorStatus(monitor_.problem(), monitor_.isOn(),
                                      resolved.device ? std::optional(resolved.device->name) : std::nullopt);
    status_->setVisible(status.has_value());
    // With no status the label keeps its old text, but it is hidden. Both branches set text and
    // style together, so a plain status after a warning clears the orange again. The warning's
    // text is escaped because it is placed inside rich text.
    if (status) {
        const QString text = QString::fromStdString(status->text);
        status_->setText(status->warning ? symbolRichText(QStringLiteral("exclamationmark.triangle.fill"),
                                                          systemOrange(), text.toHtmlEscaped())
                                         : text);
        status_->setStyleSheet(status->warning ? QStringLiteral("color: rgb(255, 149, 0);") : QString());
    }
}

} // namespace orvane
