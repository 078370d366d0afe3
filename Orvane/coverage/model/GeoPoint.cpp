#include "Orvane/coverage/model/GeoPoint.h"

#include "Orvane/base/Json.h"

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

std::vector<GeoPoint> decodeGeoPath(const QByteArray& data)
{
    const JsonResult<Json> parsed = json::parse(std::string_view(data.constData(), size_t(data.size())));
    if (!parsed || !parsed->is_array())
        return {};
    std::vector<GeoPoint> path;
    path.reserve(parsed->size());
    for (const Json& element : *parsed) {
        if (!element.is_object())
            return {};
        const auto lat = element.find("lat");
        const auto lon = element.find("lon");
        if (lat == element.end() || lon == element.end() || !lat->is_number() || !lon->is_number())
            return {};
        path.push_back(GeoPoint{lat->get<double>(), lon->get<double>()});
    }
    return path;
}

} // namespace orvane
