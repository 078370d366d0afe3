#include "Orvane/coverage/engine/GeoJSON.h"

#include "Orvane/coverage/engine/OSMImport.h"

#include <algorithm>
#include <cmath>

namespace orvane::GeoJSON {
namespace {

using nlohmann::json;

bool allFinite(const json& value)
{
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    if (value.is_array() || value.is_object()) {
        for (const auto& element : value)
            if (!allFinite(element))
                return false;
    }
    return true;
}

// A ring: an array of positions, each an array whose first two numbers are longitude and
// latitude. Anything else reads as an empty ring.
std::vector<GeoPoint> readRing(const json* value)
{
    std::vector<GeoPoint> ring;
    if (!value || !value->is_array())
        return ring;
    for (const auto& position : *value) {
        if (!position.is_array())
            return {};
        for (const auto& n : position)
            if (!n.is_number())
                return {};
    }
    for (const auto& position : *value) {
        if (position.size() < 2)
            continue;
        ring.push_back(GeoPoint{position[1].get<double>(), position[0].get<double>()});
    }
    return ring;
}

const json* find(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::vector<FramePoint> inFrame(const std::vector<GeoPoint>& ring, const GeoFrame& frame)
{
    std::vector<FramePoint> out;
    out.reserve(ring.size());
    for (const GeoPoint& p : ring)
        out.push_back(frame.point(p.lat, p.lon));
    return out;
}

} // namespace

const QByteArray& emptyCollection()
{
    static const QByteArray text(R"({"type":"FeatureCollection","features":[]})");
    return text;
}

QByteArray featureCollectionData(const std::vector<FeatureToWrite>& features)
{
    json list = json::array();
    for (const FeatureToWrite& f : features) {
        json feature = json::object();
        feature["type"] = "Feature";
        feature["geometry"] = json{{"type", f.geometryType}, {"coordinates", f.coordinates}};
        feature["properties"] = f.properties.is_object() ? f.properties : json::object();
        list.push_back(std::move(feature));
    }
    const json document{{"type", "FeatureCollection"}, {"features", std::move(list)}};
    if (!allFinite(document))
        return emptyCollection();
    try {
        const std::string text = document.dump(-1, ' ', false, json::error_handler_t::strict);
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const json::exception&) {
        return emptyCollection();
    }
}

std::vector<Feature> parseFeatures(const QByteArray& data)
{
    std::vector<Feature> out;
    const json document = json::parse(data.constData(), data.constData() + data.size(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return out;
    const json* features = find(document, "features");
    if (!features || !features->is_array())
        return out;
    for (const auto& f : *features)
        if (!f.is_object())
            return out;
    for (const auto& f : *features) {
        const json* geometry = find(f, "geometry");
        if (!geometry || !geometry->is_object())
            continue;
        const json* type = find(*geometry, "type");
        if (!type || !type->is_string())
            continue;
        Feature feature;
        if (const json* properties = find(f, "properties"); properties && properties->is_object())
            feature.properties = *properties;
        const json* coordinates = find(*geometry, "coordinates");
        const std::string kind = type->get<std::string>();
        if (kind == "Polygon") {
            const json* outer = coordinates && coordinates->is_array() && !coordinates->empty() ? &(*coordinates)[0] : nullptr;
            feature.rings.push_back(readRing(outer));
        } else if (kind == "MultiPolygon") {
            bool arrays = coordinates && coordinates->is_array();
            if (arrays)
                for (const auto& polygon : *coordinates)
                    arrays = arrays && polygon.is_array();
            if (arrays)
                for (const auto& polygon : *coordinates)
                    feature.rings.push_back(readRing(polygon.empty() ? nullptr : &polygon[0]));
        } else if (kind == "LineString") {
            feature.rings.push_back(readRing(coordinates));
        } else if (kind == "MultiLineString") {
            if (coordinates && coordinates->is_array())
                for (const auto& line : *coordinates)
                    feature.rings.push_back(readRing(&line));
        } else {
            continue;
        }
        out.push_back(std::move(feature));
    }
    return out;
}

std::vector<Outline> buildingOutlines(const QByteArray& buildings, const GeoFrame& frame)
{
    std::vector<Outline> outlines;
    for (const Feature& feature : parseFeatures(buildings))
        for (const auto& ring : feature.rings)
            if (ring.size() >= 3)
                outlines.push_back(inFrame(ring, frame));
    return outlines;
}

CellMask rasterizeStreets(const QByteArray& streets, const GeoFrame& frame)
{
    const CoverageGrid grid = frame.grid();
    CellMask mask(grid.width > 0 && grid.height > 0 ? std::size_t(grid.width) * std::size_t(grid.height) : 0, 0);
    if (mask.empty())
        return mask;
    // Strokes wider than the map behave like ones as wide as it; keeps absurd tags in range.
    const double widest = 2.0 * (frame.spanEastWest + frame.spanNorthSouth) + 2.0 * grid.cellMeters;
    const auto& defaults = OSMImport::streetWidths();
    for (const Feature& feature : parseFeatures(streets)) {
        const json& props = feature.properties;
        double width = 10;
        const json* widthTag = find(props, "widthTag");
        const json* highway = find(props, "highway");
        const json* plain = find(props, "width");
        if (widthTag && widthTag->is_number()) {
            width = widthTag->get<double>();
        } else if (highway && highway->is_string() && defaults.contains(highway->get<std::string>())) {
            width = defaults.at(highway->get<std::string>());
        } else if (plain && plain->is_number()) {
            width = plain->get<double>();
        }
        if (std::isnan(width))
            continue;
        width = std::min(width, widest);
        for (const auto& ring : feature.rings)
            rasterizeStroke(inFrame(ring, frame), mask, grid.width, grid.height, width / 2, grid.cellMeters);
    }
    return mask;
}

} // namespace orvane::GeoJSON

namespace orvane {

CellMask streetsNearLayout(const CellMask& streetMask, const GeoFrame& frame, const std::vector<GeoPoint>& poles)
{
    CellMask out = streetMask;
    if (poles.empty())
        return out;
    const CoverageGrid grid = frame.grid();
    if (grid.width <= 0 || grid.height <= 0 || out.size() != std::size_t(grid.width) * std::size_t(grid.height))
        return out;
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const GeoPoint& p : poles) {
        const FramePoint f = frame.point(p.lat, p.lon);
        minX = std::min(minX, f.x);
        maxX = std::max(maxX, f.x);
        minY = std::min(minY, f.y);
        maxY = std::max(maxY, f.y);
    }
    const double s = grid.cellMeters;
    for (int row = 0; row < grid.height; ++row) {
        const double y = (row + 0.5) * s;
        const bool rowOut = y < minY - 85 || y > maxY + 85;
        std::uint8_t* cells = out.data() + std::size_t(row) * std::size_t(grid.width);
        for (int col = 0; col < grid.width; ++col) {
            const double x = (col + 0.5) * s;
            if (rowOut || x < minX - 85 || x > maxX + 85)
                cells[col] = 0;
        }
    }
    return out;
}

} // namespace orvane
