#pragma once
// A map background drawn here from the site's own stored map data: the buildings as filled
// outlines and the streets as lines on a plain ground, at any zoom. Needs no network; imagery
// tiles from a service can take its place behind the same interface. Main thread.

#include "Orvane/coverage/ui/views/MapTileSource.h"

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace orvane {

class LocalMapTiles final : public MapTileSource {
public:
    // Reads the stored GeoJSON of the buildings and the streets; unreadable data draws nothing.
    void setMapData(const QByteArray& buildings, const QByteArray& streets);

    QImage tile(int z, int x, int y) override;
    std::uint64_t revision() const override { return revision_; }
    QString attribution() const override;

    // The plain ground the tiles are drawn on; a map shows it where no tile has come yet.
    static QColor groundColor();

private:
    struct Shape {
        std::vector<QPointF> points; // world fractions
        QRectF bounds;
        double widthMeters = 0; // streets
    };
    QByteArray buildingsData_;
    QByteArray streetsData_;
    std::vector<Shape> buildings_;
    std::vector<Shape> streets_;
    double metersPerFraction_ = 0; // at the data's latitude, east-west
    std::uint64_t revision_ = 0;
};

} // namespace orvane
