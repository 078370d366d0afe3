#pragma once
// Where the making or refreshing of a venue map's buildings and streets is: the bar's fraction
// and the line under it. The New Venue Map sheet, the grow-to-fit action and the inspector's
// refresh show it. Plain value.

#include "Orvane/coverage/engine/MapDataFetch.h"

#include <QString>

#include <optional>

namespace orvane {

struct MapBuildProgress {
    enum class Stage { finding = 1, asking = 2, downloading = 3, saving = 4 };
    Stage stage = Stage::finding;
    int attempt = 1;
    qint64 bytes = 0;
    std::optional<qint64> expected;
    bool operator==(const MapBuildProgress&) const = default;

    // The progress a fetch report stands for.
    static MapBuildProgress from(const OSMImport::Progress& report);

    // 0 to 1, for a bar whose total is 1.
    static double fraction(const MapBuildProgress& progress);
    // The line under the bar; byte counts in the locale's file style.
    static QString stageText(const MapBuildProgress& progress);
};

} // namespace orvane
