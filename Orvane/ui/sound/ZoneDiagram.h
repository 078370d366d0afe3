#pragma once
// The wiring diagram's content: one row per zone (box, outputs, amplifier, speakers), or one
// row for the single PA device; the jack texts, the numbered wiring guide, the spoken label
// and the lighting rule of a row. Pure functions over plain values; main thread or any.

#include <QUuid>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {

struct ZoneDiagramRow {
    std::optional<QUuid> id; // none: the one-area row
    std::string zone;
    std::string source;
    bool keepsTime = false;
    bool missing = false;
    std::int64_t amp = 1;
    std::string jacks;

    bool operator==(const ZoneDiagramRow&) const = default;
};

// One zone as the diagram needs it.
struct ZoneDiagramEntry {
    QUuid id;
    std::string name;
    std::string deviceName;
    std::vector<std::int64_t> channels;        // empty: the whole box
    std::optional<std::int64_t> deviceOutputs; // none: the box is not connected
    std::string deviceUID;
};

// The label of the one-area row.
inline constexpr const char* kAllSpeakersLabel = "All speakers";

// Channels counted from 0: "left output (L)", "outputs 3 and 4", ...
std::string zoneJackText(const std::vector<std::int64_t>& channels, std::int64_t deviceChannels);
// The jack column's label: "L", "R", "L+R", "3+4", "5".
std::string zoneJackShortText(const std::string& jacks);

std::vector<ZoneDiagramRow> zoneDiagramRows(const std::vector<ZoneDiagramEntry>& entries,
                                            const std::optional<std::string>& paDeviceName);
std::string wiringGuideLine(const ZoneDiagramRow& row);
// `paDeviceName` names the device of the one-area line.
std::vector<std::string> wiringGuideLines(const std::vector<ZoneDiagramRow>& rows,
                                          const std::optional<std::string>& paDeviceName);
// "Orvane wiring guide", then the numbered lines, one a line, no final line break.
std::string wiringGuideText(const std::vector<std::string>& lines);

using ZoneLight = std::optional<std::set<QUuid>>;
std::string wiringAccessibilityLabel(const std::vector<ZoneDiagramRow>& rows, const ZoneLight& lit);

// How a row is drawn under the lighting rule.
struct ZoneRowLook {
    enum class Colour { missing, chosen, dimmed };
    Colour colour = Colour::chosen;
    bool chosen = true;
    double opacity = 1.0;
    bool operator==(const ZoneRowLook&) const = default;
};
ZoneRowLook zoneRowLook(const ZoneDiagramRow& row, const ZoneLight& lit);

} // namespace orvane
