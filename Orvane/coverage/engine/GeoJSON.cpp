/*
 * Writes features as GeoJSON text and turns stored GeoJSON into shapes in frame metres. Writing
 * builds one document, checks its numbers and dumps it, with the empty collection as the result of
 * a failure. Both readers parse the features first and project their rings through the frame,
 * buildings to outlines and streets to strokes on the grid's mask. Such a mask can then be trimmed
 * to the surroundings of the poles, given the same frame.
 */
#include "Orvane/coverage/engine/GeoJSON.h"

#include "Orvane/coverage/engine/OSMImport.h"

#include <algorithm>
#include <cmath>

namespace orvane::GeoJSON {
namespace {

using nlohmann::json;

// Walks the document recursively, because the JSON library writes a NaN or an infinity as null
// without raising an error. Integers, strings and booleans pass.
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

const Json* find(const Json& object, const char* key)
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
    return emptyFeatureCollection();
}

QByteArray featureCollectionData(const std::vector<FeatureToWrite>& features)
{
    json list = json::array();
    for (const FeatureToWrite& f : features) {
        json feature = json::object();
        feature["type"] = "Feature";
        feature["geometry"] = json{{"type", f.geometryType}, {"coordinates", f.coordinates}};
        // Properties that are not an object, such as a default-constructed null, are written as
        // {}.
        feature["properties"] = f.properties.is_object() ? f.properties : json::object();
        list.push_back(std::move(feature));
    }
    const json document{{"type", "FeatureCollection"}, {"features", std::move(list)}};
    if (!allFinite(document))
        return emptyCollection();
    try {
        // The strict handler throws on text that is not valid UTF-8, which the catch below turns
        // into the empty collection.
        const std::string text = document.dump(-1, ' ', false, json::error_handler_t::strict);
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const json::exception&) {
        return emptyCollection();
    }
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
    // A grid without width or height gives an empty mask, and the multiplication is done in size_t
    // so that it cannot overflow int.
    CellMask mask(grid.width > 0 && grid.height > 0 ? std::size_t(grid.width) * std::size_t(grid.height) : 0, 0);
    if (mask.empty())
        return mask;
    // Strokes wider than the map behave like ones as wide as it; keeps absurd tags in range.
    const double widest = 2.0 * (frame.spanEastWest + frame.spanNorthSouth) + 2.0 * grid.cellMeters;
    const auto& defaults = OSMImport::streetWidths();
    for (const Feature& feature : parseFeatures(streets)) {
        const Json& props = feature.properties;
        // The first usable source wins: a numeric widthTag, then the default for a known highway
        // class, then a numeric width, then 10 m. A known class therefore overrides a plain width.
        double width = 10;
        const Json* widthTag = find(props, "widthTag");
        const Json* highway = find(props, "highway");
        const Json* plain = find(props, "width");
        if (widthTag && widthTag->is_number()) {
            width = widthTag->get<double>();
        } else if (highway && highway->is_string() && defaults.contains(highway->get<std::string>())) {
            width = defaults.at(highway->get<std::string>());
        } else if (plain && plain->is_number()) {
            width = plain->get<double>();
        }
        // std::min would hand a NaN on unchanged, so the clamp below cannot catch it; the feature
        // is left out instead.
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
    // The row pointers below rely on the mask having the grid's exact size; a mask of another size
    // comes back unchanged.
    if (grid.width <= 0 || grid.height <= 0 || out.size() != std::size_t(grid.width) * std::size_t(grid.height))
        return out;
    // The box starts inverted, so the first pole sets all four sides and a single pole gives a box
    // of no size.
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
        // Cell centres decide, and one exactly 85 m out is kept. With 5 m cells and one pole at y
        // = 200, row 22 (centre 112.5) is cleared and row 23 (centre 117.5) stays.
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
