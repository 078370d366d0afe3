#pragma once
// Sound values that come in from an export folder are held to the ranges the sound pages
// offer, so a damaged or hostile file cannot set a limiter ceiling above full scale, a
// negative gap or extreme gains. Each value that had to change is reported. Pure; any thread.

#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/model/sound/ZoneSound.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orvane::transfer {

using LimitReport = std::function<void(const std::string&)>;

// Limiter ceiling <= 0 dBFS, master gain -30..+6 dB, band gains -15..+15 dB, band frequency
// 20..20000 Hz, band Q 0.3..8, compressor threshold -40..0, headroom 0.1..40 dB, attack
// 1..200 ms, release 10..3000 ms, make-up -12..+12 dB, microphone high-pass 60..250 Hz and
// presence 0..8 dB.
ProcessingChain limitedChain(ProcessingChain chain, const LimitReport& report);
// Level -20..+10 dB, graphic gains -12..+12 dB, compressor threshold -40..0 dB.
ZoneSound limitedZoneSound(ZoneSound sound, const std::string& zoneName, const LimitReport& report);
// At least 0 ms.
std::int64_t limitedGap(std::int64_t milliseconds, const LimitReport& report);

} // namespace orvane::transfer
