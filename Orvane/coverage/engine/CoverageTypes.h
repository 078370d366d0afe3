#pragma once
// Plain values of the coverage estimate: the poles and horns it reads, what it produces, and the
// bands a level falls into against the crowd noise.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

// One byte per grid cell, row-major from the north-west corner, holding 0 or 1.
using CellMask = std::vector<std::uint8_t>;
// A mask shared without copying (a pole's shadow is held by the session's cache and by every
// engine built while it stays current).
using SharedMask = std::shared_ptr<const CellMask>;

struct CoveragePole {
    double x = 0; // frame metres east of the west edge
    double y = 0; // frame metres south of the north edge
    double heightMeters = 0;
    bool operator==(const CoveragePole&) const = default;
};

struct CoverageHorn {
    int pole = 0; // index into the engine's poles
    double aimDeg = 0;
    double tiltDeg = 0;
    double tapW = 0;
    double sensitivityDB = 0;
    double hCoverageDeg = 0;
    double vCoverageDeg = 0;
    bool isOn = false;
    bool operator==(const CoverageHorn&) const = default;
};

struct CoverageResult {
    std::vector<float> levels;          // dB SPL per cell
    std::vector<std::int16_t> dominant; // loudest horn per cell, -1 where none
    double streetClear = 0;
    double streetLost = 0;
    std::optional<double> loudestStreetDB;
    double loadW = 0;
    bool operator==(const CoverageResult&) const = default;
};

enum class CoverageBand : int { lost = 0, audible = 1, clear = 2, strong = 3, tooLoud = 4 };

inline constexpr std::array<CoverageBand, 5> kAllCoverageBands{
    CoverageBand::lost, CoverageBand::audible, CoverageBand::clear, CoverageBand::strong, CoverageBand::tooLoud};

std::optional<CoverageBand> coverageBandFromRaw(int raw);
// The band of a level against crowd noise, both in dB.
CoverageBand classifyCoverage(float levelDB, double ambientDB);

struct BandColor {
    std::uint8_t r = 0, g = 0, b = 0, a = 0; // not premultiplied
    bool operator==(const BandColor&) const = default;
};
// The heat-map colour of each band, indexed by its raw value.
const std::array<BandColor, 5>& coverageBandColors();

} // namespace orvane
