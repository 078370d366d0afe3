#pragma once
// The flat metric frame of a venue map and its grid of square cells.
//
// x grows east from the west edge (0) to spanEastWest, y grows south from the north edge (0)
// to spanNorthSouth; the site's centre lies at the middle of the rectangle. Latitude and
// longitude convert with an equirectangular approximation about the centre, using the cosine
// of the centre latitude across the whole frame.

#include <cstddef>

namespace orvane {

// Metres per degree of latitude (mean earth radius 6 371 008.8 m times pi / 180).
inline constexpr double kMetersPerDegree = 111195.08023353292;
inline constexpr double kPi = 3.141592653589793;

struct CoverageGrid {
    int width = 0;  // cell columns, west to east
    int height = 0; // cell rows, north to south
    double cellMeters = 1.0;
    bool operator==(const CoverageGrid&) const = default;
};

// The number of cells of a grid of width by height; none when either is not positive.
inline std::size_t cellsOf(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return std::size_t(width) * std::size_t(height);
}

inline std::size_t cellsOf(const CoverageGrid& grid)
{
    return cellsOf(grid.width, grid.height);
}

struct FramePoint {
    double x = 0;
    double y = 0;
    bool operator==(const FramePoint&) const = default;
};

struct GeoBounds {
    double south = 0;
    double west = 0;
    double north = 0;
    double east = 0;
    bool operator==(const GeoBounds&) const = default;
};

struct GeoFrame {
    double centerLat = 0;
    double centerLon = 0;
    double spanEastWest = 0;
    double spanNorthSouth = 0;
    double cellMeters = 1.0;

    bool operator==(const GeoFrame&) const = default;

    // Cells needed to cover the spans, rounded up. A span or cell size that is not finite and
    // positive gives no cells in that direction; counts beyond the range of int are clamped.
    CoverageGrid grid() const;

    // Latitude and longitude (degrees) to frame metres.
    FramePoint point(double lat, double lon) const;
    // Frame metres to latitude and longitude; the inverse of point().
    struct LatLon {
        double lat = 0;
        double lon = 0;
        bool operator==(const LatLon&) const = default;
    };
    LatLon coordinate(double x, double y) const;
    // Inside the rectangle, edges included.
    bool contains(double x, double y) const;
    // The edges of the rectangle in degrees.
    GeoBounds bounds() const;

    double metersPerDegreeLon() const;
};

} // namespace orvane
