#pragma once
// Integrated loudness (LUFS) of a whole buffer: K-weighting, 400 ms blocks every 100 ms, an
// absolute gate at -70 LUFS and a relative gate 10 LU below the mean of the blocks that pass
// it. Every channel counts with weight 1. Pure; callable from any thread, never the render one.

#include "Orvane/audio/AudioBuffer.h"

namespace orvane {

// -infinity when nothing can be measured: no samples or channels, a rate other than exactly
// 48000 Hz, silence, or every block at or below -70 LUFS.
double integratedLoudness(const AudioBuffer& buffer);

// The gain in dB that brings a buffer of the measured loudness to the target. A loudness that
// could not be measured (-infinity, NaN) gets 0 dB: the buffer stays as it is.
double levellingGainDB(double measuredLUFS, double targetLUFS);

} // namespace orvane
