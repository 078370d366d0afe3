#pragma once
// The layout file: the horn layout of one venue map with the site's acoustic settings, as a
// JSON document that moves a layout between sites and machines.
//
// The value and its JSON codec need nothing of the store; building it from a site and merging
// it into one live in HornPlanSite.cpp.

#include "Orvane/base/Json.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class Clock;
class ModelContext;
struct Site;

struct HornPlan {
    struct Settings {
        double crowdNoiseDB = 72;
        double sensitivityDB = 108;
        double mountHeightFt = 20;
        double downtiltDeg = 10;
        double hCoverageDeg = 90;
        double vCoverageDeg = 60;
        double buildingLossDB = 12;
        bool operator==(const Settings&) const = default;
    };

    struct Point {
        double lat = 0;
        double lon = 0;
        bool operator==(const Point&) const = default;
    };

    struct PlanHorn {
        std::string id;   // the horn's label
        std::string pole; // the pole's label; empty for a horn without a pole
        std::string zone; // "Z3", a zone label without a number as written, or empty
        std::optional<std::string> location;
        double lat = 0;
        double lon = 0;
        double aimDeg = 0;
        double tapW = 15;
        bool on = true;
        bool operator==(const PlanHorn&) const = default;
    };

    std::string format;
    std::int64_t version = 0;
    std::string site;
    std::optional<std::string> savedAt;
    std::optional<std::string> source;
    Settings settings;
    std::optional<Point> ampRack;
    std::vector<PlanHorn> horns;

    bool operator==(const HornPlan&) const = default;

    static constexpr const char* kFormat = "kestrelton-horn-plan";
    static constexpr std::int64_t kVersion = 1;

    // The document of a site: its current-job horns in display order, its settings and
    // head-end, stamped with the clock's time. Reads only.
    static HornPlan init(ModelContext& context, const Site& site, const Clock& clock);

    // Pretty-printed UTF-8 JSON with the keys of every object sorted; fails when a number has
    // no JSON form.
    JsonResult<QByteArray> jsonData() const;

    // Strict reading of the declared fields; unknown keys are ignored, `format` and `version`
    // are read but not compared.
    static JsonResult<HornPlan> decode(const QByteArray& data);

    // Merges the document into the site: settings within their ranges (else the defaults),
    // poles and horns found by label (poles also by distance) or made new. Deletes nothing,
    // neither saves nor records undo.
    void apply(ModelContext& context, const std::shared_ptr<const Site>& site) const;
};

// What the planner shows when a layout file cannot be read.
std::string layoutReadFailureText(const JsonError& error);

} // namespace orvane
