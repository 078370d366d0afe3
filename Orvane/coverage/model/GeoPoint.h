#pragma once
// A position on the earth in degrees, and the stored JSON form of a list of them (a wire run's
// path).

#include <QByteArray>

#include <vector>

#include "Orvane/base/Json.h"

#include <optional>

namespace orvane {

// Parses stored JSON bytes without throwing: none for text that is not JSON, and also for a
// number beyond the range of a double.
std::optional<Json> parseStoredJson(const QByteArray& data);

struct GeoPoint {
    double lat = 0;
    double lon = 0;
    bool operator==(const GeoPoint&) const = default;
};

// Compact JSON array of {"lat":..,"lon":..} objects in list order; "[]" when any coordinate
// is not a finite number, so stored data always reads back.
QByteArray encodeGeoPath(const std::vector<GeoPoint>& path);

// The points of a stored path; the empty list when the bytes are not a JSON array of objects
// that all carry numeric "lat" and "lon" (either key order, extra keys ignored).
std::vector<GeoPoint> decodeGeoPath(const QByteArray& data);

} // namespace orvane
