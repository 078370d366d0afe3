#pragma once
// The horn that one line placemark of a KML layout stands for: its label, aim, tap, on/off
// state and zone, from the placemark's extended data first and its name as the fallback.

#include "Orvane/coverage/model/GeoPoint.h"

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace orvane::CoverageKML {

struct AimLine {
    std::optional<QString> id; // the horn's label, when one is known
    double aimDeg = 0;         // whole degrees, compass bearing
    double tapW = 15;
    bool isOn = true;
    std::optional<QString> zoneKey;
    GeoPoint start; // where the horn's pole stands
    bool operator==(const AimLine&) const = default;
};

// `path` is the line's coordinates (the reader only yields lines of two or more points);
// `data` is the placemark's extended data.
AimLine readAimLine(const QString& name, const std::vector<GeoPoint>& path, const QMap<QString, QString>& data);

// A whole text in C floating-point syntax (decimal or hexadecimal, sign, exponent, inf, nan),
// independent of the process locale; none when any character is left over or the text starts
// with white space.
std::optional<double> parseFloatingText(const QString& text);

// A number of a file, as parseFloatingText reads it: none when it is not finite either, since
// such a value cannot be a position, a height or an aim.
std::optional<double> finiteNumber(const QString& text);

} // namespace orvane::CoverageKML
