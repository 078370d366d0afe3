/*
 * Turns an Overpass JSON answer into two GeoJSON collections, one of building polygons and one of
 * street lines. convert() checks the answer's outer shape first and fails as a whole if that is
 * wrong; after that, an element it cannot use is skipped without an error. Each element's geometry
 * goes through pointList(), and the outer ways of a building relation also through joinRings(),
 * before coordinates() writes it out. The table in streetWidths() decides both which roads are
 * kept and how wide they are at least.
 */
#include "Orvane/coverage/engine/OSMImport.h"

#include "Orvane/coverage/engine/GeoJSON.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace orvane::OSMImport {
namespace {

using nlohmann::json;

// [longitude, latitude] positions.
struct Position {
    double lon = 0;
    double lat = 0;
    bool operator==(const Position&) const = default;
};
using Points = std::vector<Position>;

// Null stands for a missing key. The pointer refers into the given object, so it is valid only
// while that object lives unchanged.
const json* find(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

Points pointList(const json* geometry)
{
    Points points;
    if (!geometry || !geometry->is_array())
        return points;
    // One entry that is not an object empties the whole list, whereas an object without numeric
    // "lat" and "lon" only loses its own point in the loop below.
    for (const auto& p : *geometry)
        if (!p.is_object())
            return points;
    for (const auto& p : *geometry) {
        const json* lat = find(p, "lat");
        const json* lon = find(p, "lon");
        if (lat && lon && lat->is_number() && lon->is_number())
            points.push_back(Position{lon->get<double>(), lat->get<double>()});
    }
    return points;
}

// Compares the coordinates exactly, with no tolerance; ways that share a node are expected to
// repeat the same numbers.
bool closed(const Points& ring)
{
    return ring.size() >= 2 && ring.front() == ring.back();
}

// Outer ways of a relation, joined where one way ends where another starts (either way round),
// so that a boundary drawn as several ways becomes one ring. Ways that are rings already stay
// as they are; pieces that do not close stay as far as they join up.
std::vector<Points> joinRings(std::vector<Points> ways)
{
    std::vector<Points> rings;
    std::vector<bool> used(ways.size(), false);
    // Example: the ways A-B-C, D-C and D-A. The ring starts as A-B-C, takes D-C reversed to become
    // A-B-C-D, then D-A to become A-B-C-D-A, which is closed and ends the loop.
    for (std::size_t start = 0; start < ways.size(); ++start) {
        if (used[start])
            continue;
        used[start] = true;
        Points ring = std::move(ways[start]);
        if (ring.size() < 2 || closed(ring)) {
            rings.push_back(std::move(ring));
            continue;
        }
        bool grew = true;
        while (grew && !closed(ring)) {
            grew = false;
            // Starts after the current way because every earlier one is already used. The search
            // stops at the first fit and begins again, since the new end may match a piece passed
            // over before.
            for (std::size_t k = start + 1; k < ways.size() && !grew; ++k) {
                Points& piece = ways[k];
                if (used[k] || piece.size() < 2 || closed(piece))
                    continue;
                if (piece.front() == ring.back()) {
                    // In all four cases the shared point is left out of the inserted piece, so it
                    // does not appear twice in the ring.
                    ring.insert(ring.end(), piece.begin() + 1, piece.end());
                } else if (piece.back() == ring.back()) {
                    ring.insert(ring.end(), piece.rbegin() + 1, piece.rend());
                } else if (piece.back() == ring.front()) {
                    ring.insert(ring.begin(), piece.begin(), piece.end() - 1);
                } else if (piece.front() == ring.front()) {
                    ring.insert(ring.begin(), piece.rbegin(), piece.rend() - 1);
                } else {
                    continue;
                }
                used[k] = true;
                grew = true;
            }
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

json coordinates(const Points& points)
{
    json out = json::array();
    for (const Position& p : points)
        out.push_back(json::array({p.lon, p.lat}));
    return out;
}

} // namespace

// The keys are also the filter for streets: convert() drops any "highway" value that is not listed
// here.
const std::map<std::string, double>& streetWidths()
{
    static const std::map<std::string, double> widths{
        {"trunk", 16},       {"primary", 16},      {"secondary", 15},     {"tertiary", 15},
        {"residential", 15}, {"unclassified", 15}, {"living_street", 10}, {"pedestrian", 10},
    };
    return widths;
}

// "12 m" becomes "12" and reads as 12, while "5 mi" becomes "5i" and is refused because a
// character is left over.
std::optional<double> readWidthTag(const std::string& tag)
{
    std::string text;
    text.reserve(tag.size());
    for (std::size_t i = 0; i < tag.size(); ++i) {
        if (tag[i] == ' ' && i + 1 < tag.size() && tag[i + 1] == 'm') {
            ++i;
            continue;
        }
        text.push_back(tag[i]);
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars does not accept a leading plus, so a single one is skipped. In "+-3" it stays and
    // makes the text unreadable.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;
    if (first == last)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", so the finiteness test is needed besides the check
    // for leftover characters.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::expected<Result, ConvertError> convert(const QByteArray& body)
{
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    const json document = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (document.is_discarded())
        return std::unexpected(ConvertError{kCorruptDataMessage});
    const json* elements = document.is_object() ? find(document, "elements") : nullptr;
    if (!elements || !elements->is_array())
        return std::unexpected(ConvertError{kCorruptDataMessage});
    for (const auto& e : *elements)
        if (!e.is_object())
            return std::unexpected(ConvertError{kCorruptDataMessage});

    std::vector<GeoJSON::FeatureToWrite> polygons;
    std::vector<GeoJSON::FeatureToWrite> lines;
    for (const auto& element : *elements) {
        std::map<std::string, std::string> tags;
        if (const json* t = find(element, "tags"); t && t->is_object()) {
            // Tags are taken all or none: a single value that is not text leaves the map empty,
            // and the element then counts as neither building nor street.
            bool texts = true;
            for (const auto& [key, value] : t->items())
                texts = texts && value.is_string();
            if (texts)
                for (const auto& [key, value] : t->items())
                    tags.emplace(key, value.get<std::string>());
        }
        // Stays 0 when the element has no integer "id"; the feature is still written.
        std::int64_t osmID = 0;
        if (const json* id = find(element, "id"); id && id->is_number_integer())
            osmID = id->get<std::int64_t>();

        // Tested before "highway", and the branch ends with continue, so an element with both tags
        // becomes a building only.
        if (tags.contains("building")) {
            std::vector<Points> rings;
            const json* type = find(element, "type");
            if (type && type->is_string() && type->get<std::string>() == "way") {
                rings.push_back(pointList(find(element, "geometry")));
            } else if (const json* members = find(element, "members"); members && members->is_array()) {
                std::vector<Points> outer;
                for (const auto& member : *members) {
                    if (!member.is_object())
                        continue;
                    const json* role = find(member, "role");
                    if (role && role->is_string() && role->get<std::string>() == "outer")
                        outer.push_back(pointList(find(member, "geometry")));
                }
                rings = joinRings(std::move(outer));
            }
            // Rings of fewer than three points enclose no area and are dropped. An open ring gets
            // its first point again at the end, because GeoJSON wants polygon rings closed: A-B-C
            // becomes A-B-C-A.
            for (Points& ring : rings) {
                if (ring.size() < 3)
                    continue;
                if (!closed(ring))
                    ring.push_back(ring.front());
                // The extra array level is GeoJSON's list of rings. It holds just the outer one,
                // as members with other roles were passed over above.
                polygons.push_back({"Polygon", json::array({coordinates(ring)}), json{{"osm_id", osmID}}});
            }
            continue;
        }

        const auto highway = tags.find("highway");
        if (highway == tags.end() || !streetWidths().contains(highway->second))
            continue;
        const double standard = streetWidths().at(highway->second);
        const Points points = pointList(find(element, "geometry"));
        if (points.size() < 2)
            continue;
        json properties{{"osm_id", osmID}, {"highway", highway->second}, {"width", standard}};
        if (const auto width = tags.find("width"); width != tags.end()) {
            if (const auto tagged = readWidthTag(width->second)) {
                // A tag can widen a street but not narrow it: for a residential road (15), a tag
                // of 20 gives 20 and a tag of 6 gives 15. "widthTag" is present only when the tag
                // could be read.
                properties["width"] = std::max(*tagged, standard);
                properties["widthTag"] = std::max(*tagged, standard);
            }
        }
        if (const auto name = tags.find("name"); name != tags.end())
            properties["name"] = name->second;
        if (const auto ref = tags.find("ref"); ref != tags.end())
            properties["ref"] = ref->second;
        lines.push_back({"LineString", coordinates(points), std::move(properties)});
    }

    Result result;
    result.buildings = GeoJSON::featureCollectionData(polygons);
    result.streets = GeoJSON::featureCollectionData(lines);
    result.buildingCount = int(polygons.size());
    result.streetCount = int(lines.size());
    return result;
}

} // namespace orvane::OSMImport
