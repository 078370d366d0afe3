/*
 * Reads stored GeoJSON into features made of point lists and properties. Damage is handled by
 * level: a broken collection gives no features, an unusable geometry drops its feature, and bad
 * coordinates leave the feature with empty rings or none. Callers must therefore expect features
 * without any points.
 */
#include "Orvane/coverage/model/GeoFeatures.h"

namespace orvane {
namespace {

std::vector<GeoPoint> readRing(const Json* value)
{
    if (!value || !value->is_array())
        return {};
    // Checks the whole ring before taking a point, so one wrong value empties it instead of
    // leaving a distorted shape. A short position is merely skipped: [[1,2],[3],[4,5]] gives two
    // points.
    for (const Json& position : *value) {
        if (!position.is_array())
            return {};
        for (const Json& number : position)
            if (!number.is_number())
                return {};
    }
    std::vector<GeoPoint> ring;
    for (const Json& position : *value) {
        // GeoJSON puts longitude first, hence the swapped indexes: [1,2] is latitude 2, longitude
        // 1. Further numbers, such as an altitude, are ignored.
        if (position.size() >= 2)
            ring.push_back(GeoPoint{position[1].get<double>(), position[0].get<double>()});
    }
    return ring;
}

const Json* find(const Json& object, const char* key)
{
    // The pointer leads into the given object, which must outlive it. A key holding JSON null
    // gives a non-null pointer, so callers still check the type.
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace

const QByteArray& emptyFeatureCollection()
{
    static const QByteArray text(R"({"type":"FeatureCollection","features":[]})");
    return text;
}

std::vector<GeoFeature> readGeoFeatures(const QByteArray& data)
{
    const std::optional<Json> parsed = parseStoredJson(data);
    if (!parsed || !parsed->is_object())
        return {};
    const Json* features = find(*parsed, "features");
    if (!features || !features->is_array())
        return {};
    // A separate pass, because a single entry that is not an object rejects the whole collection.
    for (const Json& f : *features)
        if (!f.is_object())
            return {};

    std::vector<GeoFeature> out;
    for (const Json& f : *features) {
        const Json* geometry = find(f, "geometry");
        if (!geometry || !geometry->is_object())
            continue;
        const Json* type = find(*geometry, "type");
        if (!type || !type->is_string())
            continue;
        const Json* coordinates = find(*geometry, "coordinates");

        GeoFeature feature;
        if (const Json* properties = find(f, "properties"); properties && properties->is_object())
            feature.properties = *properties;

        const std::string& kind = type->get_ref<const std::string&>();
        if (kind == "Polygon") {
            // A polygon without usable coordinates still yields one empty ring, unlike the
            // multi-part types, which yield none.
            const bool hasRing = coordinates && coordinates->is_array() && !coordinates->empty();
            feature.rings.push_back(hasRing ? readRing(&(*coordinates)[0]) : std::vector<GeoPoint>{});
        } else if (kind == "MultiPolygon") {
            bool arrays = coordinates && coordinates->is_array();
            // One polygon that is not an array leaves the feature with no rings at all, though it
            // is still returned with its properties.
            if (arrays)
                for (const Json& polygon : *coordinates)
                    arrays = arrays && polygon.is_array();
            if (arrays)
                for (const Json& polygon : *coordinates)
                    feature.rings.push_back(polygon.empty() ? std::vector<GeoPoint>{} : readRing(&polygon[0]));
        } else if (kind == "LineString") {
            feature.rings.push_back(readRing(coordinates));
        } else if (kind == "MultiLineString") {
            if (coordinates && coordinates->is_array())
                for (const Json& line : *coordinates)
                    feature.rings.push_back(readRing(&line));
        } else {
            continue;
        }
        out.push_back(std::move(feature));
    }
    return out;
}

} // namespace orvane
