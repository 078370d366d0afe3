#pragma once
// How much of the PA's sound comes back into one live microphone, as a loop gain per
// third-octave band: the feedback margin is minus the largest band gain. Open loop: only probe
// samples count (microphone samples taken while that microphone was not sent to the PA), and
// they are compared with the reference, what the PA plays, at the loop's delay, which a
// phase-transform cross-correlation finds.
//
// No locking: the owner runs every call on one worker queue. Samples are 24 kHz mono in this
// system; streams are counted from creation, equal positions being the same moment.

#include "Orvane/audio/RealFFT.h"

#include <complex>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

class AudioBuffer;

class LoopEstimator {
public:
    struct Band {
        double centerHz = 0;
        double gainDB = -99;
        double peakHz = 0;
        bool measured = false;
        bool operator==(const Band&) const = default;
    };

    LoopEstimator(double rate, double maxDelay, double minProbeSeconds);

    void appendReference(const std::vector<float>& samples);
    void appendMic(const std::vector<float>& samples, bool probe);
    // Pads the shorter stream with silence (not probe) so both reach the same position.
    void align();
    // Consumes what was appended: at most one delay search, then the spectral averages.
    void process();

    std::optional<int> delaySamples() const { return delaySamples_; }
    double weight() const { return weight_; }
    // The loop delay in seconds and the bands, once enough probe time has been averaged.
    std::optional<std::pair<double, std::vector<Band>>> bands(const std::function<double(double)>& correction);

    static double margin(const std::vector<Band>& bands);
    static std::optional<Band> worstBand(const std::vector<Band>& bands);

    static constexpr int kFrameSize = 4096;
    static constexpr int kGccSize = 32768;

private:
    struct Spectrum {
        std::vector<float> real, imag;
    };
    // Sizes the rings and the correlation average on the first sample.
    void reserveStorage();
    RealFFT& fft(int size);
    const std::vector<float>& window(int size);
    // The windowed spectrum of `size` samples of a ring from position `start`, Nyquist cleared.
    void spectrum(const std::vector<float>& ring, long long start, int size, Spectrum& out);
    bool allProbe(long long start, int size) const;
    double rms(const std::vector<float>& ring, long long start, int size) const;
    void updateDelay(long long end);
    std::optional<std::pair<std::vector<double>, std::vector<bool>>> loopGain() const;

    double rate_;
    double maxDelay_;
    double minProbeSeconds_;
    int ringSize_;
    std::vector<float> micRing_, refRing_;
    std::vector<bool> probeRing_;
    long long micCount_ = 0, refCount_ = 0;
    std::vector<std::complex<double>> phat_;
    int phatUpdates_ = 0;
    long long lastGCCAt_ = -1;
    std::optional<int> delaySamples_;
    std::vector<std::complex<double>> sRM_;
    std::vector<double> sRR_, sMM_;
    double weight_ = 0;
    long long nextFrame_ = 0;
    double forgetting_ = 0.992;
    std::map<int, std::unique_ptr<RealFFT>> ffts_;
    std::map<int, std::vector<float>> windows_;
};

// A buffer of the engine in the estimator's rate: 48 kHz pair-averaged from channel 0 (a
// trailing odd sample dropped), 24 kHz copied; nothing for any other rate.
std::optional<std::vector<float>> loopMonoSamples(const AudioBuffer& buffer);

} // namespace orvane
