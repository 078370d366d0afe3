#pragma once
// The matrix mixer's crosspoints as the render thread applies them: only the ones that pass
// sound, each the product of the master, input, output and crosspoint volumes. Made on the
// main thread, handed over whole.

#include <array>
#include <cstdint>

namespace orvane {

struct MatrixGains {
    static constexpr std::size_t kMaxPoints = 256;
    struct Point {
        std::uint16_t row = 0;    // matrix input channel: 2 × branch + side
        std::uint16_t column = 0; // output channel
        float gain = 0;
    };
    std::array<Point, kMaxPoints> points{};
    std::size_t count = 0;
};

} // namespace orvane
