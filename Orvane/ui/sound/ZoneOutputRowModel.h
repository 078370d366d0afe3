#pragma once
// One zone's line in the Speakers page's zone list: its name (taken while typed, trimmed, and
// stored once the typing rests), the box and outputs it plays on, the quiet test tone in this
// zone only, and deletion. While Live (`locked`) only the test tone stays usable. Qt Core; main
// thread.

#include "Orvane/model/entities/ZoneOutput.h"
#include "Orvane/model/zones/ActiveZone.h"
#include "Orvane/model/zones/ZoneSource.h"

#include <optional>
#include <string>
#include <vector>

namespace orvane {

class AppModel;

class ZoneOutputRowModel {
public:
    // One box of the device menu: its name and what it offers.
    struct Section {
        std::string title;
        std::vector<ZoneSource> sources;
        bool operator==(const Section&) const = default;
    };
    static constexpr const char* kNoBoxes =
        "No USB audio boxes. Bluetooth, HDMI and this computer's own output can't be zones.";

    ZoneOutputRowModel(AppModel& app, ZoneOutput zone);

    const ZoneOutput& zone() const { return zone_; }
    // A new value of the same zone (after a reload); the name being typed is kept.
    void setZone(ZoneOutput zone) { zone_ = std::move(zone); }

    const std::string& name() const { return name_; }
    // The text as typed; stored trimmed of spaces and tabs when not empty and not the stored name.
    void setName(std::string text);

    std::optional<std::int64_t> deviceOutputChannels() const;
    std::string deviceMenuTitle() const;
    // The zone candidates box by box, in device order; empty: show kNoBoxes.
    static std::vector<Section> sections(const std::vector<ZoneSource>& candidates);
    std::vector<Section> sections() const;
    void choose(const ZoneSource& source);

    std::optional<ActiveZone> activeZone() const;
    bool testEnabled() const;
    // The quiet test tone can play in a zone: it is active and connected, and the engine runs
    // and plays nothing.
    static bool testEnabled(AppModel& app, const QUuid& zone);
    std::string testToolTip() const;
    void playTest();
    bool showsNotConnected() const;

    std::string deleteTitle() const;
    static constexpr const char* kDeleteMessage = "Schedules and buttons that chose it play to their other zones, "
                                                  "or to all zones. Deleting the last zone goes back to One area.";
    void remove();

private:
    AppModel& app_;
    ZoneOutput zone_;
    std::string name_;
};

} // namespace orvane
