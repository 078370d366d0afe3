#pragma once
// What to do about howls on one live source: narrow notches at their frequencies, deepened or
// moved while they keep ringing, the least recently ringing one released when there are too
// many, the source turned down in steps when notches cannot cope, and muted as a last resort;
// when the room calms down the notches ease away and the level comes back. A low feedback
// margin can also call for a shallow notch before anything rings.
//
// A plain value: time comes in as seconds on a monotonic clock. Owned and changed on the main
// thread. Also the notch bank's response curve and the one-shot ringing scan.

#include "Orvane/audio/HowlDetector.h"

#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane {

// "2.50 kHz" from 1000 Hz up, else "440 Hz".
std::string frequencyText(double hz);

struct FeedbackGuard {
    struct Config {
        int maxLiveNotches = 8;
        double startDepthDB = -6;
        double stepDB = -3;
        double maxDepthDB = -18;
        double bandwidth = 0.1;
        double maxBandwidth = 0.25;
        double matchRatio = 0.03;
        double deepenAfter = 0.15;
        double easeEvery = 10;
        double easeStepDB = 1;
        int burstCount = 3;
        double burstWindow = 5;
        double gainStepDB = -3;
        double minGainDB = -12;
        double gainEvery = 0.5;
        double gainRecoverEvery = 10;
        double muteAfter = 0.5;
        double preemptMarginDB = 3;
        double preemptDepthDB = -3;
        double preemptEvery = 1;
    };

    struct Notch {
        double frequency = 0;
        double depthDB = 0;
        double bandwidth = 0;
        bool fixed = false;
        double lastRing = 0;
        double lastChange = 0;
        bool operator==(const Notch&) const = default;
    };

    struct Action {
        enum class Kind { placed, deepened, followed, eased, released, gainDown, gainUp, muted, preempted, unmuted };
        Kind kind = Kind::placed;
        double frequency = 0; // Hz, where the kind has one
        double value = 0;     // depth or level in dB, or the bandwidth in octaves for followed
        bool operator==(const Action&) const = default;
        std::string message() const;
    };

    Config config;
    std::vector<Notch> notches;
    double gainDB = 0;
    bool muted = false;
    std::vector<double> placements;
    double lastGainChange = -std::numeric_limits<double>::infinity();
    double lastHowl = -std::numeric_limits<double>::infinity();
    std::optional<double> exhaustedSince;

    std::vector<Action> update(const std::vector<HowlDetector::Howl>& howls, double now);
    std::vector<Action> preempt(double frequency, double marginDB, double now);
    bool lowerGain(double now, std::vector<Action>& actions);
    // The notch bank's gain in dB at a frequency (the level included; -96 when muted).
    double responseDB(double frequency) const;

private:
    int liveNotchCount() const;
    Notch* matchingNotch(double frequency);
};

// The frequency of a clear ringing tone in the last 4096 samples, or nothing: its peak must
// stand `prominenceDB` above the median of 150 Hz to 8 kHz and above `floorDB`, and fall by
// more than 20 dB six bins either side.
std::optional<double> ringingFrequency(const float* samples, int count, double sampleRate, double prominenceDB,
                                       double floorDB);

} // namespace orvane
