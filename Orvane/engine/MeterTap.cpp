/*
 * Turns tap buffers into level readings, combining the peak of the buffers since the last reading
 * with the current buffer's RMS.
 */
#include "Orvane/engine/MeterTap.h"

#include "Orvane/audio/AudioFileLoader.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

float levelDB(float value)
{
    return value > 0 ? 20.0f * std::log10(value) : -160.0f;
}

} // namespace

std::optional<MeterTap::Level> MeterTap::process(const AudioBuffer& buffer)
{
    const AudioFileLoader::PeakAndRMS levels = AudioFileLoader::peakAndRMS(buffer);
    holdPeak_ = std::max(holdPeak_, levels.peak);
    const TimePoint now = clock_.now();
    // Buffers inside the interval still raise holdPeak_, so a short peak is not lost.
    if (lastPublish_ && now - *lastPublish_ < std::chrono::milliseconds(50))
        return std::nullopt;
    const float held = holdPeak_;
    lastPublish_ = now;
    holdPeak_ = 0;
    return Level{levelDB(held), levelDB(levels.rms)};
}

} // namespace orvane
