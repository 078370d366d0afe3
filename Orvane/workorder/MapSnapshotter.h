#pragma once
// Where the work order's map images get their background: a snapshot of a region at a size in
// points, with the conversion from a coordinate to the snapshot's point (measured from its
// lower-left corner) and the credit of what it shows. Two kinds here: the local renderer of a
// site's stored buildings and streets, and a simulated one that delivers scripted images or
// fails. Main thread; a snapshot is delivered before snapshot() returns.

#include "Orvane/coverage/model/GeoFeatures.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

struct SnapshotRequest {
    double centerLat = 0;
    double centerLon = 0;
    double spanLatDeg = 0;
    double spanLonDeg = 0;
    double widthPoints = 0;
    double heightPoints = 0;
    bool operator==(const SnapshotRequest&) const = default;
};

struct MapSnapshot {
    // Null when the snapshot could not be turned into a bitmap.
    QImage image;
    std::function<QPointF(double lat, double lon)> pointFor;
    QString credit;
};

// The linear conversion of a request's region onto its size (points from the lower-left).
std::function<QPointF(double, double)> linearPointFor(const SnapshotRequest& request);

class MapSnapshotter {
public:
    virtual ~MapSnapshotter() = default;
    // None when no snapshot can be had.
    virtual std::optional<MapSnapshot> snapshot(const SnapshotRequest& request) = 0;
};

// Draws the stored buildings (filled outlines) and streets (lines) of a site at `density` pixels
// per point; fails when there are neither.
class LocalMapSnapshotter final : public MapSnapshotter {
public:
    LocalMapSnapshotter(const QByteArray& buildings, const QByteArray& streets, double density = 1);
    std::optional<MapSnapshot> snapshot(const SnapshotRequest& request) override;

    static QString credit();

private:
    std::vector<GeoFeature> buildings_;
    std::vector<GeoFeature> streets_;
    double density_;
};

// Delivers one scripted answer per request (the last one repeats) and records the requests.
class SimMapSnapshotter final : public MapSnapshotter {
public:
    enum class Outcome { deliver, deliverWithoutBitmap, fail };
    struct Answer {
        Outcome outcome = Outcome::deliver;
        double density = 1;
        QColor fill = QColor(40, 90, 40);
        QString credit = QStringLiteral("Simulated imagery");
    };

    SimMapSnapshotter();
    explicit SimMapSnapshotter(std::vector<Answer> script);
    std::optional<MapSnapshot> snapshot(const SnapshotRequest& request) override;

    const std::vector<SnapshotRequest>& requests() const { return requests_; }

private:
    std::vector<Answer> script_;
    std::vector<SnapshotRequest> requests_;
};

} // namespace orvane
