#pragma once
// The "Plays in" choice of one schedule or Quick Board button: loaded from the item's zone
// target, and every change stored at once (all zones deletes the target). Qt Core; main thread.

#include "Orvane/model/zones/ZoneTarget.h"

#include <QUuid>

#include <string>
#include <vector>

namespace orvane {

class AppModel;

class ZonePickerModel {
public:
    ZonePickerModel(AppModel& app, ZoneTargetKind kind, std::string key);

    // Shown only with zones (one area: nothing).
    bool shown() const;
    const std::vector<QUuid>& ids() const { return ids_; }
    std::string summary() const;
    // Another item: its choice is loaded, the old one is not written again.
    void setKey(std::string key);
    const std::string& key() const { return key_; }
    void load();
    void setIds(std::vector<QUuid> ids);
    void setZone(const QUuid& zone, bool on);

private:
    AppModel& app_;
    ZoneTargetKind kind_;
    std::string key_;
    std::vector<QUuid> ids_;
};

} // namespace orvane
