#pragma once
// The stored GeoJSON of a site's buildings and streets: writing, reading, and turning it into
// building outlines and the street mask of the coverage grid.

#include "Orvane/coverage/engine/BuildingMasks.h"
#include "Orvane/coverage/model/GeoFeatures.h"
#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/model/GeoPoint.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace orvane::GeoJSON {

// {"type":"FeatureCollection","features":[]}, the map data of a site without any.
const QByteArray& emptyCollection();

struct FeatureToWrite {
    std::string geometryType; // "Polygon", "LineString"
    nlohmann::json coordinates;
    nlohmann::json properties; // an object
};

// Compact JSON, keys of every object in ascending order, features in the given order. Falls
// back to emptyCollection() when the collection cannot be written (a number that is not finite).
QByteArray featureCollectionData(const std::vector<FeatureToWrite>& features);

// The reader's view of one feature: its rings (the outer ring of each polygon, the points of
// each line) and its properties. The stored format is read in one place, by the model's
// readGeoFeatures.
using Feature = GeoFeature;

// The features of stored data; the empty list when it is not a FeatureCollection. Polygons give
// their outer ring, lines their points; other geometry types are skipped.
inline std::vector<Feature> parseFeatures(const QByteArray& data)
{
    return readGeoFeatures(data);
}

// Every ring of three or more points of the stored buildings, in frame metres.
std::vector<Outline> buildingOutlines(const QByteArray& buildings, const GeoFrame& frame);

// The street mask of the frame's grid: each street line stroked at its width.
CellMask rasterizeStreets(const QByteArray& streets, const GeoFrame& frame);

} // namespace orvane::GeoJSON

namespace orvane {

// A copy of the street mask with every cell cleared whose centre lies more than 85 m beyond the
// bounding box of the poles (east-west or north-south); unchanged when there are no poles.
CellMask streetsNearLayout(const CellMask& streetMask, const GeoFrame& frame, const std::vector<GeoPoint>& poles);

} // namespace orvane
