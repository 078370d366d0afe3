#pragma once
// The KML layout import: a file this system wrote is rebuilt from its extended data; any other
// file is read by rules of thumb on names and descriptions. It only adds poles, horns and runs
// (and may move the head-end); it never saves.

#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/KmlReader.h"

#include <optional>
#include <vector>

namespace orvane::CoverageKML {

struct LayoutReading {
    struct PolePoint {
        PoleRecord record;
        bool future = false;
        std::vector<double> aims; // one bearing per speaker
        bool operator==(const PolePoint&) const = default;
    };
    std::optional<GeoPoint> headEnd;
    std::vector<std::pair<std::optional<std::int64_t>, std::vector<PolePoint>>> polesByZone;
    bool operator==(const LayoutReading&) const = default;
};

// Inserts every new object into the context and attaches it to the site; `model` (may be null)
// goes to every new horn. Nothing fails: records no rule takes are skipped.
void apply(const ParseResult& parsed, const Live<Site>& site, ModelContext& context, const Live<HornModel>& model);

LayoutReading readLayout(const std::vector<PoleRecord>& poles);

// The number of speakers a lower-case label names ("2 speakers", "4-6 horns" gives 6); 1 when
// it names none.
std::int64_t speakerCount(const QString& lowerText);

// The bearings of the compass words in a text, in text order; a longer word claims its letters
// ("northeast" gives 45 only).
std::vector<double> directionAims(const QString& text);

bool isAimLine(const RunRecord& run, const std::vector<GeoPoint>& polePoints);

} // namespace orvane::CoverageKML
