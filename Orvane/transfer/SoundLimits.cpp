/*
 * Clamps imported sound settings and hands back the adjusted copy. The chain and the zone sound
 * come in by value, so the caller's original stays as it was, and their fields go through one
 * shared helper that changes and reports a number only when the clamp moved it.
 */
#include "Orvane/transfer/SoundLimits.h"

#include <fmt/format.h>

#include <algorithm>

namespace orvane::transfer {

namespace {

void hold(double& value, double low, double high, std::string_view what, const LimitReport& report)
{
    const double held = std::clamp(value, low, high);
    if (held == value)
        return;
    // The message needs the old value, so it goes out before the assignment. An empty report is
    // allowed and only drops the message. A master gain of 12 with bounds -30 and 6 is reported as
    // 12 limited to 6, then stored as 6.
    if (report)
        report(fmt::format("Imported {} {} limited to {}", what, value, held));
    value = held;
}

} // namespace

ProcessingChain limitedChain(ProcessingChain chain, const LimitReport& report)
{
    // In practice only the upper bound bites: a ceiling of 3 becomes 0, while -6 stays.
    hold(chain.limiterCeilingDB, -1e9, 0, "limiter ceiling (dBFS)", report);
    hold(chain.masterGainDB, -30, 6, "master gain (dB)", report);
    for (auto& band : chain.eqBands) {
        const std::string name = fmt::format("EQ band {}", band.id);
        hold(band.gainDB, -15, 15, name + " gain (dB)", report);
        hold(band.frequency, 20, 20000, name + " frequency (Hz)", report);
        hold(band.q, 0.3, 8, name + " Q", report);
    }
    auto& c = chain.compressor;
    hold(c.thresholdDB, -40, 0, "compressor threshold (dB)", report);
    hold(c.headroomDB, 0.1, 40, "compressor headroom (dB)", report);
    hold(c.attackSeconds, 0.001, 0.2, "compressor attack (s)", report);
    hold(c.releaseSeconds, 0.01, 3, "compressor release (s)", report);
    hold(c.makeupGainDB, -12, 12, "compressor make-up gain (dB)", report);
    hold(chain.micEQ.highPassHz, 60, 250, "microphone high-pass (Hz)", report);
    hold(chain.micEQ.presenceGainDB, 0, 8, "microphone presence (dB)", report);
    return chain;
}

ZoneSound limitedZoneSound(ZoneSound sound, const std::string& zoneName, const LimitReport& report)
{
    const std::string zone = fmt::format("zone \"{}\"", zoneName);
    hold(sound.levelDB, -20, 10, zone + " level (dB)", report);
    for (auto& gain : sound.eqGains)
        hold(gain, -12, 12, zone + " EQ gain (dB)", report);
    hold(sound.compressorThresholdDB, -40, 0, zone + " compressor threshold (dB)", report);
    return sound;
}

std::int64_t limitedGap(std::int64_t milliseconds, const LimitReport& report)
{
    if (milliseconds >= 0)
        return milliseconds;
    if (report)
        report(fmt::format("Imported pre-roll gap (ms) {} limited to 0", milliseconds));
    return 0;
}

} // namespace orvane::transfer
