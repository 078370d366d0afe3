#pragma once
// OpenStreetMap data of a map's area: the road classes kept, with their default widths, and
// the conversion of an Overpass API answer into the stored building and street GeoJSON.

#include <QByteArray>

#include <expected>
#include <map>
#include <optional>
#include <string>

namespace orvane::OSMImport {

// Road class ("highway" value) to its default street width in metres.
const std::map<std::string, double>& streetWidths();

struct Result {
    QByteArray buildings;
    QByteArray streets;
    int buildingCount = 0;
    int streetCount = 0;
    bool operator==(const Result&) const = default;
};

struct ConvertError {
    std::string description;
    bool operator==(const ConvertError&) const = default;
};

// The message of an answer that is not JSON, or not an object with an "elements" array of
// objects.
inline constexpr const char* kCorruptDataMessage = "The data couldn't be read because it isn't in the correct format.";

// Buildings (ways and relations tagged "building") become one polygon per outer ring; ways of a
// kept road class become street lines with their width, name and reference. Outer ways of a
// relation that together form one ring are joined end to end before the ring is closed.
std::expected<Result, ConvertError> convert(const QByteArray& body);

// Reads a "width" tag: every " m" removed, then a whole decimal number; none when it does not
// read or is not finite.
std::optional<double> readWidthTag(const std::string& tag);

} // namespace orvane::OSMImport
