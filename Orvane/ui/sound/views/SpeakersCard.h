#pragma once
// The Speakers page's PA card: where announcements play (one area or zones), the PA device
// picker with its Channels pair, note, keep-awake switch and no-device warning, or the zone list
// with Add Zone; the last error, the wiring diagram with its guide, "Speaker not listed?" and,
// while Live, the line saying to go to Standby. Locked while Live. Main thread.

#include "Orvane/platform/SystemSettings.h"
#include "Orvane/ui/sound/views/Card.h"

#include <QUuid>

#include <functional>
#include <map>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class AppModel;
class Clipboard;
class LiveZoneDiagram;
class SpeakersPageModel;
class ZoneOutputRow;

class SpeakersCard : public Card {
    Q_OBJECT
public:
    // `clipboard` none: the desktop's. `notListed` (may be null) goes into "Speaker not listed?"
    // below the hint: the Bluetooth speaker and silent output rows of the shell. `openSettings`
    // opens a pane of the desktop's settings (the hint's "Open Sound Settings").
    SpeakersCard(AppModel& app, Clipboard* clipboard = nullptr, QWidget* notListed = nullptr,
                 std::function<void(SystemSettings::Pane)> openSettings = {}, QWidget* parent = nullptr);
    ~SpeakersCard() override;

    SpeakersPageModel& model() { return *model_; }
    QComboBox* devicePicker() const { return device_; }
    QComboBox* channelPicker() const { return channels_; }
    QPushButton* oneAreaButton() const { return oneArea_; }
    QPushButton* zonesButton() const { return zones_; }
    QPushButton* addZoneButton() const { return addZone_; }
    QToolButton* helpButton() const { return help_; }
    QPushButton* openSoundSettingsButton() const { return openSettings_; }
    QToolButton* notListedToggle() const { return notListedToggle_; }
    std::vector<ZoneOutputRow*> zoneRows() const;
    LiveZoneDiagram* diagram() const { return diagram_; }
    QLabel* standbyLine() const { return standby_; }

signals:
    // The help button: open the help book at this page.
    void helpRequested(const QString& anchor);

private:
    QPushButton* openSettings_ = nullptr;
    void refresh();
    void refreshZoneRows();

    AppModel& app_;
    std::unique_ptr<SpeakersPageModel> model_;
    QToolButton* help_ = nullptr;
    QPushButton* oneArea_ = nullptr;
    QPushButton* zones_ = nullptr;
    QLabel* explanation_ = nullptr;
    QWidget* oneAreaBlock_ = nullptr;
    QComboBox* device_ = nullptr;
    QWidget* channelRow_ = nullptr;
    QComboBox* channels_ = nullptr;
    QLabel* note_ = nullptr;
    QCheckBox* keepAwake_ = nullptr;
    QLabel* keepAwakeNote_ = nullptr;
    QLabel* noDevice_ = nullptr;
    QWidget* zoneBlock_ = nullptr;
    QVBoxLayout* zoneList_ = nullptr;
    std::map<QUuid, ZoneOutputRow*> rows_;
    QPushButton* addZone_ = nullptr;
    QLabel* clockNote_ = nullptr;
    QLabel* error_ = nullptr;
    LiveZoneDiagram* diagram_ = nullptr;
    QToolButton* notListedToggle_ = nullptr;
    QWidget* notListedBody_ = nullptr;
    QLabel* standby_ = nullptr;
    bool filling_ = false;
};

} // namespace orvane
