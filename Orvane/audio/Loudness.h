#pragma once
// Integrated loudness (LUFS) of a whole buffer: K-weighting, 400 ms blocks every 100 ms, an
// absolute gate at -70 LUFS and a relative gate 10 LU below the mean of the blocks that pass
// it. Every channel counts with weight 1. Pure; callable from any thread, never the render one.

#include "Orvane/audio/AudioBuffer.h"

#include <cstddef>
#include <vector>

namespace orvane {

// -infinity when nothing can be measured: no samples or channels, a rate other than exactly
// 48000 Hz, silence, or every block at or below -70 LUFS.
double integratedLoudness(const AudioBuffer& buffer);

// The same measurement over audio that arrives in pieces, in a memory that grows by two
// numbers per channel and second (so a long file need not be held whole). Feeding a buffer in
// pieces of any size gives exactly what integratedLoudness() gives for the whole buffer.
class LoudnessMeter {
public:
    explicit LoudnessMeter(AudioFormat format);
    // Pieces of another format than the meter's are ignored.
    void add(const AudioBuffer& piece);
    double integrated() const;

private:
    struct Channel {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0; // shelf state
        double u1 = 0, u2 = 0, v1 = 0, v2 = 0; // high-pass state
        double span = 0;                       // weighted squares of the 100 ms span under way
        double all = 0;                        // of every frame so far (a buffer under 400 ms)
        std::vector<double> spans;             // of each whole 100 ms span
    };
    AudioFormat format_;
    std::vector<Channel> channels_;
    std::size_t frames_ = 0;
};

// The gain in dB that brings a buffer of the measured loudness to the target. A loudness that
// could not be measured (-infinity, NaN) gets 0 dB: the buffer stays as it is.
double levellingGainDB(double measuredLUFS, double targetLUFS);

} // namespace orvane
