#include "CairnWire/LiveAudio.h"

#include <algorithm>

namespace cairnwire::LiveAudio {

Bytes encode(std::span<const float> samples)
{
    Bytes out;
    out.reserve(samples.size() * 2);
    for (float x : samples) {
        // Written so that NaN, which is not below 1, takes the upper bound.
        // Single-precision arithmetic, as the sending side computes it.
        const float scaled = x < 1.0f ? std::max(x, -1.0f) * 32767.0f : 32767.0f;
        const auto value = static_cast<std::int16_t>(scaled); // truncates toward zero
        const auto bits = static_cast<std::uint16_t>(value);
        out.push_back(std::uint8_t(bits & 0xFF));
        out.push_back(std::uint8_t(bits >> 8));
    }
    return out;
}

std::vector<float> decode(std::span<const std::uint8_t> bytes)
{
    const std::size_t n = bytes.size() / 2;
    std::vector<float> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto bits = std::uint16_t(bytes[2 * i] | (std::uint16_t(bytes[2 * i + 1]) << 8));
        out.push_back(float(static_cast<std::int16_t>(bits)) / 32767.0f);
    }
    return out;
}

} // namespace cairnwire::LiveAudio
