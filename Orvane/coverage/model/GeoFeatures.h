#pragma once
// Reading the stored GeoJSON of a site's buildings and streets: a FeatureCollection whose
// features are polygons or lines with their properties. Unreadable data reads as no features.

#include "Orvane/base/Json.h"
#include "Orvane/coverage/model/GeoPoint.h"

#include <QByteArray>

#include <vector>

namespace orvane {

struct GeoFeature {
    // Polygons give their outer ring (one per polygon of a MultiPolygon), lines their points.
    std::vector<std::vector<GeoPoint>> rings;
    Json properties = Json::object();
    bool operator==(const GeoFeature&) const = default;
};

// The exact 42-byte text of an empty FeatureCollection: a map without map data.
const QByteArray& emptyFeatureCollection();

// The features of stored GeoJSON, in stored order; empty when the data is not a JSON object
// whose "features" is an array of objects. Features without a geometry object with a text
// "type", or of a type other than Polygon, MultiPolygon, LineString and MultiLineString, are
// skipped. A ring that is not an array of arrays of numbers is empty; positions with fewer than
// two numbers are skipped.
std::vector<GeoFeature> readGeoFeatures(const QByteArray& data);

} // namespace orvane
