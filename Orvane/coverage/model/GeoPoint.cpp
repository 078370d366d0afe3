/*
 * Writes lists of points as JSON bytes and reads them back, through a parser shared with other
 * stored JSON. Neither direction keeps part of a path: one bad point gives an empty one.
 */
#include "Orvane/coverage/model/GeoPoint.h"

#include "Orvane/base/Json.h"

#include <cmath>

namespace orvane {

QByteArray encodeGeoPath(const std::vector<GeoPoint>& path)
{
    Json array = Json::array();
    for (const GeoPoint& point : path)
        array.push_back(Json{{"lat", point.lat}, {"lon", point.lon}});
    const JsonResult<std::string> text = json::dumpCompact(array);
    if (!text)
        return QByteArrayLiteral("[]");
    return QByteArray::fromStdString(*text);
}

std::optional<Json> parseStoredJson(const QByteArray& data)
{
    // The length is passed along, so a zero byte inside the data doesn't cut the text short.
    auto parsed = json::parse(std::string_view(data.constData(), std::size_t(data.size())));
    if (!parsed)
        return std::nullopt;
    return std::move(*parsed);
}

std::vector<GeoPoint> decodeGeoPath(const QByteArray& data)
{
    const std::optional<Json> parsed = parseStoredJson(data);
    if (!parsed || !parsed->is_array())
        return {};
    std::vector<GeoPoint> path;
    path.reserve(parsed->size());
    // Returns at the first unusable element, because skipping it would join its neighbours and
    // change the path's length.
    for (const Json& element : *parsed) {
        if (!element.is_object())
            return {};
        const auto lat = element.find("lat");
        const auto lon = element.find("lon");
        if (lat == element.end() || lon == element.end() || !lat->is_number() || !lon->is_number())
            return {};
        const GeoPoint point{lat->get<double>(), lon->get<double>()};
        if (!std::isfinite(point.lat) || !std::isfinite(point.lon))
            return {};
        path.push_back(point);
    }
    return path;
}

} // namespace orvane
