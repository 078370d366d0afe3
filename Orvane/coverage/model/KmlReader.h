#pragma once
// Reading a KML document into what the layout import needs: the document's name, one record
// per point placemark and one per line placemark of two or more points. Everything else
// (styles, folders, polygons, tracks) is passed over.

#include "Orvane/coverage/model/GeoPoint.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <expected>
#include <optional>
#include <vector>

namespace orvane::CoverageKML {

// One horn of a pole record's "horns" value (a JSON array of these objects).
struct HornRecord {
    QString label;
    std::optional<QString> zoneLabel;
    double aimDeg = 0;
    double tiltDeg = 0;
    double tapW = 0;
    bool isOn = false;
    bool operator==(const HornRecord&) const = default;
};

struct PoleRecord {
    QString label;
    GeoPoint point;
    std::optional<double> heightFt;
    std::vector<HornRecord> horns;
    std::optional<QString> description;
    QMap<QString, QString> data;
    bool operator==(const PoleRecord&) const = default;
};

struct RunRecord {
    QString name;
    std::vector<GeoPoint> path; // two points or more
    std::optional<std::int64_t> gaugeAWG;
    QMap<QString, QString> data;
    bool operator==(const RunRecord&) const = default;
};

struct ParseResult {
    QString documentName;
    std::vector<PoleRecord> poles;
    std::vector<RunRecord> runs;
    bool operator==(const ParseResult&) const = default;
};

struct KmlError {
    QString description;
    bool operator==(const KmlError&) const = default;
};

// Fails with the XML parser's error when the bytes are not a well-formed document; nothing
// read before the fault is returned. Element names are compared as written (no namespace
// processing); no external entity is fetched.
std::expected<ParseResult, KmlError> parse(const QByteArray& bytes);

// The decoded "horns" value of a pole; empty when it is not a valid list of horn records.
std::vector<HornRecord> decodeHornRecords(const QString& text);

// What the planner shows when a KML file cannot be read.
QString readFailureText(const KmlError& error);

} // namespace orvane::CoverageKML
