/*
 * Builds the KML text in one pass by appending to a string: the head-end and poles first, then a
 * line for each horn that has a pole, then the wire runs. Stored text is escaped through
 * kmlEscape, positions go through kmlCoordinate and colours through kmlColorText. The `type` value
 * in each placemark's extended data (ampRack, pole, horn or run) is what KmlImport.cpp sorts the
 * placemarks by, so the keys and values written here have to match the ones read there.
 */
#include "Orvane/coverage/model/KmlExport.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CompassName.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/model/SiteValues.h"
#include "Orvane/coverage/model/TextRules.h"

#include <QList>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace orvane::CoverageKML {
namespace {

constexpr double kAimLineMeters = 18.288;
constexpr const char* kDot = " \u00B7 ";
// The standard mid grey (50 % white).
const CoverageColor kMidGrey{0.5, 0.5, 0.5, 1};

bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
        (c >= 0x10000 && c <= 0x10FFFF);
}

std::string boolText(bool value)
{
    return value ? "true" : "false";
}

// Escapes the values but not the keys, so keys must be plain literals without quotes or markup.
std::string extendedData(const std::vector<std::pair<const char*, std::string>>& pairs)
{
    std::string out = "<ExtendedData>";
    for (const auto& [key, value] : pairs)
        out += fmt::format("<Data name=\"{}\"><value>{}</value></Data>", key, kmlEscape(value));
    out += "</ExtendedData>";
    return out;
}

unsigned component(double value)
{
    // Written as a negation so that NaN also gives 0; converting NaN to an integer would be
    // undefined. Further down, 0.5 gives 127.5, cut to 127.
    if (!(value > 0))
        return 0;
    if (value >= 1)
        return 255;
    return static_cast<unsigned>(value * 255);
}

std::string zoneKey(const std::optional<std::string>& zoneLabel)
{
    if (!zoneLabel)
        return {};
    if (const auto n = zoneNumber(QString::fromStdString(*zoneLabel)))
        return "Z" + std::to_string(*n);
    return *zoneLabel;
}

std::optional<QString> qZone(const std::optional<std::string>& zoneLabel)
{
    if (!zoneLabel)
        return std::nullopt;
    return QString::fromStdString(*zoneLabel);
}

} // namespace

std::string kmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Works on whole code points, so a character stored as a surrogate pair is tested and written
    // as one. Quotes pass unchanged, which suits element text but not attribute values.
    for (const char32_t c : QString::fromStdString(text).toUcs4()) {
        if (!allowedInXml(c))
            continue;
        switch (c) {
        case U'&':
            out += "&amp;";
            break;
        case U'<':
            out += "&lt;";
            break;
        case U'>':
            out += "&gt;";
            break;
        default:
            out += QString::fromUcs4(&c, 1).toStdString();
            break;
        }
    }
    return out;
}

std::string kmlCoordinate(double lat, double lon)
{
    // KML wants longitude before latitude, the reverse of the parameters; the closing 0 is the
    // altitude. Seven decimals keep a step of about a centimetre.
    return fmt::format("{:.7f},{:.7f},0", lon, lat);
}

std::string kmlColorText(const CoverageColor& color, double opacity)
{
    // KML puts alpha first and red last: opaque pure red is "ff0000ff", and kMidGrey at 0.5 is
    // "7f7f7f7f".
    return fmt::format("{:02x}{:02x}{:02x}{:02x}", component(opacity), component(color.blue), component(color.green),
                       component(color.red));
}

std::string exportKML(ModelContext& context, const Site& site)
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    doc += "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n";
    doc += "<name>" + kmlEscape(site.name) + "</name>\n<Folder><name>Poles</name>\n";

    if (const auto headEnd = siteHeadEnd(site))
        doc += "<Placemark><name>Head-end / amp rack</name>" + extendedData({{"type", "ampRack"}}) +
            "<Point><coordinates>" + kmlCoordinate(headEnd->lat, headEnd->lon) + "</coordinates></Point></Placemark>\n";

    for (const auto& pole : orEmpty(sortedPoles(context, site))) {
        const LiveList<Horn> horns = orEmpty(hornsOf(context, pole->id));
        // The first horn stands for the pole's zone. One horn in "Zone 3" gives "Zone 3: 1
        // speaker".
        std::string description = horns.empty() ? std::string() : horns.front()->zoneLabel.value_or(std::string());
        if (pole->isFuture)
            description += ": future, not in this job";
        else
            description += fmt::format(": {} speaker{}", horns.size(), horns.size() == 1 ? "" : "s");
        // The type "pole" makes the import treat the document as its own and take the labels as
        // written.
        doc += "<Placemark><name>" + kmlEscape(pole->label) + "</name><description>" + kmlEscape(description) +
            "</description>\n" +
            extendedData({{"type", "pole"},
                          {"heightFt", fmt::format("{:g}", pole->heightFt)},
                          {"future", boolText(pole->isFuture)}}) +
            "\n<Point><coordinates>" + kmlCoordinate(pole->lat, pole->lon) + "</coordinates></Point></Placemark>\n";
    }

    doc += "</Folder>\n<Folder><name>Horns (aim lines)</name>\n";
    for (const auto& horn : orEmpty(sortedHorns(context, site))) {
        const Live<Pole> pole = poleOf(context, *horn);
        // An aim line starts at the pole, so a horn without one can't be drawn.
        if (!pole)
            continue;
        // The texts and the extended data hold the rounded aim, while the compass names and the
        // line below use the stored one.
        const std::string aim = wholeNumberText(roundHalfAway(horn->aimDeg)).toStdString();
        const std::string tap = numberText(horn->tapW).toStdString();
        std::string name =
            horn->label + kDot + aim + "\u00B0 " + compassPoint(horn->aimDeg).toStdString() + kDot + tap + " W";
        if (!horn->isOn)
            name += std::string(kDot) + "off";
        std::string description = "Horn " + horn->label + " on pole " + pole->label + ", " +
            horn->zoneLabel.value_or("no zone") + ", aimed " + aim + "\u00B0 (" +
            compassName(horn->aimDeg).toStdString() + "), tapped at " + tap + " W";
        if (!horn->isOn)
            description += ", off";
        description += ".";
        const std::string style = horn->isOn
            ? "<LineStyle><color>" + kmlColorText(zoneColor(qZone(horn->zoneLabel)), 1) +
                "</color><width>4</width></LineStyle>"
            : "<LineStyle><color>" + kmlColorText(kMidGrey, 0.5) + "</color><width>2</width></LineStyle>";
        // Aims run clockwise from north, so the cosine moves the end in latitude and the sine in
        // longitude. A degree of longitude shrinks with the cosine of the latitude, hence the
        // division: at 60 degrees north, an aim of 90 adds twice as many degrees of longitude as
        // at the equator.
        const double theta = horn->aimDeg * kPi / 180;
        const double phi = pole->lat * kPi / 180;
        const double endLat = pole->lat + std::cos(theta) * kAimLineMeters / kMetersPerDegree;
        const double endLon = pole->lon + std::sin(theta) * kAimLineMeters / (std::cos(phi) * kMetersPerDegree);
        // The name and description hold raw labels and are escaped here; extendedData escapes its
        // own values. `pole` carries the label by which the import ties the line to its pole.
        doc += "<Placemark><name>" + kmlEscape(name) + "</name><description>" + kmlEscape(description) +
            "</description><Style>" + style + "</Style>\n" +
            extendedData({{"type", "horn"},
                          {"hornId", horn->label},
                          {"pole", pole->label},
                          {"zone", zoneKey(horn->zoneLabel)},
                          {"aimDeg", aim},
                          {"tapW", tap},
                          {"on", boolText(horn->isOn)}}) +
            "\n<LineString><coordinates>" + kmlCoordinate(pole->lat, pole->lon) + " " + kmlCoordinate(endLat, endLon) +
            "</coordinates></LineString></Placemark>\n";
    }

    doc += "</Folder>\n<Folder><name>Wire runs</name>\n";
    LiveList<WireRun> runs = orEmpty(wireRunsOf(context, site.id));
    // The stable sort keeps runs of one zone in the order wireRunsOf gave; a run without a zone is
    // compared as empty text.
    std::stable_sort(runs.begin(), runs.end(), [](const Live<WireRun>& a, const Live<WireRun>& b) {
        return compareScalars(QString::fromStdString(a->zoneLabel.value_or(std::string())),
                              QString::fromStdString(b->zoneLabel.value_or(std::string()))) < 0;
    });
    for (const auto& run : runs) {
        const std::string style = run->isFuture
            ? "<LineStyle><color>" + kmlColorText(kMidGrey, 0.7) + "</color><width>3</width></LineStyle>"
            : "<LineStyle><color>" + kmlColorText(zoneColor(qZone(run->zoneLabel)), 1) +
                "</color><width>4</width></LineStyle>";
        std::string coordinates;
        for (const GeoPoint& p : wireRunPath(*run)) {
            // KML parts the points by spaces and uses commas only inside a point.
            if (!coordinates.empty())
                coordinates += " ";
            coordinates += kmlCoordinate(p.lat, p.lon);
        }
        doc +=
            "<Placemark><name>" + kmlEscape(run->zoneLabel.value_or("Wire run")) + "</name><Style>" + style +
            "</Style>\n" +
            extendedData(
                {{"type", "run"}, {"gaugeAWG", std::to_string(run->gaugeAWG)}, {"future", boolText(run->isFuture)}}) +
            "\n<LineString><coordinates>" + coordinates + "</coordinates></LineString></Placemark>\n";
    }
    doc += "</Folder>\n</Document>\n</kml>\n";
    return doc;
}

} // namespace orvane::CoverageKML
