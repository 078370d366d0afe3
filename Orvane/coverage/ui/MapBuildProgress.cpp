/*
 * Maps the importer's reports onto the stages of a map build, then gives each stage a bar position
 * and a line of text. Reports yield asking, downloading or saving; the finding stage never comes
 * from them.
 */
#include "Orvane/coverage/ui/MapBuildProgress.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace orvane {

MapBuildProgress MapBuildProgress::from(const OSMImport::Progress& report)
{
    using Kind = OSMImport::Progress::Kind;
    switch (report.kind) {
    case Kind::asking:
        return {Stage::asking, report.attempt, 0, std::nullopt};
    case Kind::downloading:
        return {Stage::downloading, 1, report.received, report.expected};
    case Kind::converting:
        break;
    }
    return {Stage::saving, 1, 0, std::nullopt};
}

double MapBuildProgress::fraction(const MapBuildProgress& p)
{
    switch (p.stage) {
    case Stage::finding:
        return 0.05;
    case Stage::asking:
        // Attempts 1, 2 and 3 give 0.10, 0.15 and 0.20, below the 0.3 where downloading starts.
        return 0.1 + 0.05 * (p.attempt - 1);
    case Stage::downloading:
        // A missing or zero total cannot be divided by. The cap holds the bar at 0.9 when more
        // bytes arrive than were expected.
        if (p.expected && *p.expected > 0)
            return 0.3 + 0.6 * std::min(double(p.bytes) / double(*p.expected), 1.0);
        // Without a total the bar nears 0.9 ever more slowly: 400,000 bytes give about 0.68.
        return 0.3 + 0.6 * (1 - std::exp(-double(p.bytes) / 400000.0));
    case Stage::saving:
        break;
    }
    return 0.95;
}

QString MapBuildProgress::stageText(const MapBuildProgress& p)
{
    switch (p.stage) {
    case Stage::finding:
        return QStringLiteral("Step 1 of 4: Finding the place…");
    case Stage::asking: {
        QString text = QStringLiteral("Step 2 of 4: Asking OpenStreetMap for buildings and streets…");
        // The first attempt goes unnumbered; a count appears from the second one on.
        if (p.attempt >= 2)
            text += QStringLiteral(" (try %1 of 3)").arg(p.attempt);
        return text;
    }
    case Stage::downloading: {
        // Decimal units, as a file manager counts a file's bytes.
        const QLocale locale;
        QString text = QStringLiteral("Step 3 of 4: Downloading buildings and streets… ") +
            locale.formattedDataSize(p.bytes, 2, QLocale::DataSizeSIFormat);
        if (p.expected)
            text += QStringLiteral(" of ") + locale.formattedDataSize(*p.expected, 2, QLocale::DataSizeSIFormat);
        return text;
    }
    case Stage::saving:
        break;
    }
    return QStringLiteral("Step 4 of 4: Drawing the map…");
}

} // namespace orvane
