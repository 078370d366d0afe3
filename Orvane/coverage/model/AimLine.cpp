/*
 * Reads a horn's settings from a line placemark, each from the extended data if its key is there,
 * else from the name, the path or a default. The number readers build on one another:
 * parseFloatingText() takes the syntax, finiteNumber() refuses infinities and NaN, and tapNumber()
 * refuses negative values too. In readAimLine() the id is settled before the zone, which may be
 * cut from it.
 */
#include "Orvane/coverage/model/AimLine.h"

#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/model/IcuText.h"
#include "Orvane/coverage/model/TextRules.h"

#include <QList>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <memory>

namespace orvane::CoverageKML {
namespace {

// A tap is a power: a negative one is unreadable too.
std::optional<double> tapNumber(const QString& text)
{
    const std::optional<double> value = finiteNumber(text);
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parseFloatingText(const QString& text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toUtf8();
    // strtod_l would skip leading white space, and for an empty text it would stop at the very end
    // and pass as 0, so both are refused beforehand.
    if (bytes.isEmpty() || bytes.contains('\0') || std::isspace(static_cast<unsigned char>(bytes.front())))
        return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // Anything left over refuses the text: "7,5" stops at the comma in the C locale.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

std::optional<double> finiteNumber(const QString& text)
{
    const std::optional<double> value = parseFloatingText(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

AimLine readAimLine(const QString& name, const std::vector<GeoPoint>& path, const QMap<QString, QString>& data)
{
    AimLine line;

    if (data.contains(QStringLiteral("hornId")))
        line.id = data.value(QStringLiteral("hornId"));
    else
        line.id = firstMatch(u"Z\\d+-\\d+", name);

    std::optional<double> tap;
    if (data.contains(QStringLiteral("tapW")))
        tap = tapNumber(data.value(QStringLiteral("tapW")));
    // Reached when "tapW" is missing and also when it is unreadable or negative. The word boundary
    // keeps "15 West" from matching.
    if (!tap) {
        if (const auto found = firstMatch(u"\\d+(\\.\\d+)?\\s*W\\b", name)) {
            QString kept;
            // Drops the spaces and the "W", which the number reader would refuse as leftovers:
            // "7.5 W" becomes "7.5".
            for (const char32_t c : found->toUcs4()) {
                if (c == U'.' || isNumericCharacter(c))
                    kept += QString::fromUcs4(&c, 1);
            }
            tap = tapNumber(kept);
        }
    }
    line.tapW = tap.value_or(15.0);

    if (data.contains(QStringLiteral("on")))
        line.isOn = data.value(QStringLiteral("on")) == QStringLiteral("true");
    else
        line.isOn = !lowercased(name).contains(QStringLiteral("off"));

    const GeoPoint first = path.empty() ? GeoPoint{} : path[0];
    std::optional<double> aim;
    if (data.contains(QStringLiteral("aimDeg")))
        aim = finiteNumber(data.value(QStringLiteral("aimDeg")));
    if (!aim) {
        double bearing = 0;
        if (path.size() >= 2) {
            // A degree of longitude shrinks with the cosine of the latitude; at 60 degrees it is
            // half as long as one of latitude.
            const double east = std::cos(first.lat * kPi / 180.0) * kMetersPerDegree * (path[1].lon - first.lon);
            const double north = (path[1].lat - first.lat) * kMetersPerDegree;
            // With east as the first argument the angle runs clockwise from north. Due west gives
            // -90, and adding 360 before the remainder makes it 270.
            bearing = std::fmod(std::atan2(east, north) * 180.0 / kPi + 360.0, 360.0);
            if (!std::isfinite(bearing))
                bearing = 0; // coordinates that are not numbers give no direction
        }
        aim = bearing;
    }
    line.aimDeg = std::round(*aim);

    if (data.contains(QStringLiteral("zone"))) {
        line.zoneKey = data.value(QStringLiteral("zone"));
    } else if (line.id) {
        const qsizetype hyphen = line.id->indexOf(u'-');
        // "Z3-12" gives the zone "Z3"; an id without a hyphen is its own zone.
        line.zoneKey = hyphen < 0 ? *line.id : line.id->left(hyphen);
    }

    line.start = first;
    return line;
}

} // namespace orvane::CoverageKML
