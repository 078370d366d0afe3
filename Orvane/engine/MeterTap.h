#pragma once
// The program level meter: the peak held since the last publication and the RMS of the latest
// 1024-frame buffer, published at most every 0.05 s in dBFS (-160 for silence). Runs on the
// tap thread only (or on the main thread in tests that pump the tap), so it needs no lock.

#include "Orvane/base/Clock.h"

#include <optional>

namespace orvane {

class AudioBuffer;

class MeterTap {
public:
    struct Level {
        float peakDB = -160;
        float rmsDB = -160;
        bool operator==(const Level&) const = default;
    };

    explicit MeterTap(const Clock& clock) : clock_(clock) { }

    // One tap buffer; a level when it is time to publish.
    std::optional<Level> process(const AudioBuffer& buffer);

private:
    const Clock& clock_;
    std::optional<TimePoint> lastPublish_; // none: the distant past
    float holdPeak_ = 0;
};

} // namespace orvane
