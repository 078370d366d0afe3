#pragma once
// The venue map's background, in square Web Mercator tiles of 256 points: tile (z, x, y) covers
// the world fractions [x, x + 1) / 2^z east and [y, y + 1) / 2^z south. A source that draws
// tiles later (a download) answers a null image now and bumps its revision when it has more.
// Main thread.

#include <QImage>
#include <QString>

#include <cstdint>

namespace orvane {

class MapTileSource {
public:
    static constexpr int kTileSize = 256;

    virtual ~MapTileSource() = default;
    // The tile, or a null image when there is none (yet).
    virtual QImage tile(int z, int x, int y) = 0;
    // Changes whenever tiles already handed out are out of date.
    virtual std::uint64_t revision() const = 0;
    // The line of credit the map shows for what it draws.
    virtual QString attribution() const = 0;
};

} // namespace orvane
