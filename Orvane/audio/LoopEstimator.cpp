/*
 * Measures how strongly a reference signal comes back in a microphone signal, band by band. Both
 * streams go into rings indexed by a running position. process() lets updateDelay() find the lag
 * between them, then adds half-overlapped frame pairs, the reference taken that lag earlier, to
 * three leaky spectral sums. loopGain() turns the sums into a gain and a validity flag per bin,
 * and bands() keeps the loudest valid bin of each band. Nothing is summed until a delay is known.
 */
#include "Orvane/audio/LoopEstimator.h"

#include "Orvane/audio/AudioBuffer.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr double kThirdOctave = 1.2599210498948732; // 2^(1/3)
constexpr double kSixthOctave = 1.122462048309373;  // 2^(1/6)
constexpr double kQuietRMS = 0.001;

} // namespace

// The ring holds the longest delay plus 49152 samples, which equals kGccSize (32768) and four
// frames of 4096. At 24 kHz with a maxDelay of 0.5 s that is 12000 + 49152 = 61152.
LoopEstimator::LoopEstimator(double rate, double maxDelay, double minProbeSeconds)
    : rate_(rate),
      maxDelay_(maxDelay),
      minProbeSeconds_(minProbeSeconds),
      ringSize_(static_cast<int>(rate * maxDelay) + 49152),
      sRM_(kFrameSize / 2),
      sRR_(kFrameSize / 2),
      sMM_(kFrameSize / 2)
{
}

// The rings and the correlation average hold about 0.75 MB; an estimator that never hears a
// sample (the engine makes its estimators at start, most shows never go live) never fills them.
// Either stream's first sample sizes them all, and nothing reads them sooner.
void LoopEstimator::reserveStorage()
{
    if (!micRing_.empty())
        return;
    const auto size = static_cast<std::size_t>(ringSize_);
    micRing_.resize(size);
    refRing_.resize(size);
    probeRing_.resize(size);
    phat_.resize(kGccSize / 2);
}

void LoopEstimator::appendReference(const std::vector<float>& samples)
{
    reserveStorage();
    for (float s : samples)
        refRing_[static_cast<std::size_t>(refCount_++ % ringSize_)] = s;
}

void LoopEstimator::appendMic(const std::vector<float>& samples, bool probe)
{
    reserveStorage();
    for (float s : samples) {
        const auto at = static_cast<std::size_t>(micCount_++ % ringSize_);
        micRing_[at] = s;
        probeRing_[at] = probe;
    }
}

void LoopEstimator::align()
{
    const long long m = std::max(micCount_, refCount_);
    appendMic(std::vector<float>(static_cast<std::size_t>(m - micCount_)), false);
    appendReference(std::vector<float>(static_cast<std::size_t>(m - refCount_)));
    // Averaging resumes at the common position or later, so no microphone frame overlaps the
    // padding; earlier samples not yet consumed are passed over.
    nextFrame_ = std::max(nextFrame_, m);
}

RealFFT& LoopEstimator::fft(int size)
{
    auto& slot = ffts_[size];
    if (!slot)
        slot = std::make_unique<RealFFT>(static_cast<std::size_t>(size));
    return *slot;
}

const std::vector<float>& LoopEstimator::window(int size)
{
    auto& slot = windows_[size];
    if (slot.empty())
        slot = normalizedHannWindow(static_cast<std::size_t>(size));
    return slot;
}

// The start must not be negative, because the remainder of a negative position would index outside
// the ring.
void LoopEstimator::spectrum(const std::vector<float>& ring, long long start, int size, Spectrum& out)
{
    const auto& w = window(size);
    std::vector<float> frame(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        frame[i] = ring[static_cast<std::size_t>((start + i) % ringSize_)] * w[i];
    out.real.resize(static_cast<std::size_t>(size / 2));
    out.imag.resize(static_cast<std::size_t>(size / 2));
    fft(size).forward(frame.data(), out.real.data(), out.imag.data());
    out.imag[0] = 0; // the packed Nyquist term is not used
}

bool LoopEstimator::allProbe(long long start, int size) const
{
    for (long long n = start; n < start + size; ++n)
        if (!probeRing_[static_cast<std::size_t>(n % ringSize_)])
            return false;
    return true;
}

double LoopEstimator::rms(const std::vector<float>& ring, long long start, int size) const
{
    double sum = 0;
    for (long long n = start; n < start + size; ++n) {
        const double x = ring[static_cast<std::size_t>(n % ringSize_)];
        sum += x * x;
    }
    return std::sqrt(sum / size);
}

void LoopEstimator::process()
{
    const long long e = std::min(micCount_, refCount_);
    // The length test comes first: it keeps e - kGccSize from going negative and stops before the
    // rings are read while they are still unsized. At 24 kHz searches are at least 12000 samples
    // apart.
    if (e >= static_cast<long long>(rate_ * maxDelay_) + kGccSize &&
        e - lastGCCAt_ >= static_cast<long long>(rate_ * 0.5) && allProbe(e - kGccSize, kGccSize) &&
        rms(refRing_, e - kGccSize, kGccSize) > kQuietRMS) {
        lastGCCAt_ = e;
        updateDelay(e);
    }
    if (!delaySamples_)
        return;

    const int d = *delaySamples_;
    // Starting at d + 1 or later keeps the reference position nextFrame_ - d positive. The last
    // term keeps it at least one frame clear of the oldest sample the ring holds behind e; frames
    // skipped by this are never averaged.
    nextFrame_ = std::max({nextFrame_, static_cast<long long>(d) + 1, e - ringSize_ + d + kFrameSize});
    Spectrum mic, ref;
    while (nextFrame_ + kFrameSize <= e) {
        if (allProbe(nextFrame_, kFrameSize) && rms(refRing_, nextFrame_ - d, kFrameSize) > kQuietRMS) {
            spectrum(micRing_, nextFrame_, kFrameSize, mic);
            spectrum(refRing_, nextFrame_ - d, kFrameSize, ref);
            for (int k = 1; k < kFrameSize / 2; ++k) {
                const float rr = ref.real[k], ri = ref.imag[k], mr = mic.real[k], mi = mic.imag[k];
                const std::complex<float> cross(rr * mr + ri * mi, rr * mi - ri * mr);
                sRM_[k] = std::complex<double>(cross) + forgetting_ * sRM_[k];
                sRR_[k] = double(rr * rr + ri * ri) + forgetting_ * sRR_[k];
                sMM_[k] = double(mr * mr + mi * mi) + forgetting_ * sMM_[k];
            }
            weight_ = forgetting_ * weight_ + 1;
        }
        // Frames that are not probe, or whose reference is too quiet, are stepped over without
        // decaying the sums, so a pause does not age the estimate.
        nextFrame_ += kFrameSize / 2;
    }
}

// Each bin of the cross spectrum is divided by its magnitude, so only phase remains and loud
// frequencies do not dominate. The inverse transform then peaks at the lag by which the microphone
// trails the reference. The blended phases are kept even when the peak is rejected.
void LoopEstimator::updateDelay(long long end)
{
    Spectrum mic, ref;
    spectrum(micRing_, end - kGccSize, kGccSize, mic);
    spectrum(refRing_, end - kGccSize, kGccSize, ref);
    // The first search has nothing to blend with. After three searches the newest weighs 0.5 and
    // the two before it 0.25 each.
    const double w = phatUpdates_ == 0 ? 1.0 : 0.5;
    for (int j = 1; j < kGccSize / 2; ++j) {
        const double rr = ref.real[j], ri = ref.imag[j], mr = mic.real[j], mi = mic.imag[j];
        const std::complex<double> c(rr * mr + ri * mi, rr * mi - ri * mr);
        phat_[j] = w * c / std::max(std::abs(c), 1e-20) + (1 - w) * phat_[j];
    }
    phatUpdates_ += 1;

    std::vector<float> re(kGccSize / 2), im(kGccSize / 2), r(kGccSize);
    for (int j = 1; j < kGccSize / 2; ++j) {
        re[j] = static_cast<float>(phat_[j].real());
        im[j] = static_cast<float>(phat_[j].imag());
    }
    fft(kGccSize).inverse(re.data(), im.data(), r.data());

    const int lo = static_cast<int>(0.001 * rate_);
    const int hi = static_cast<int>(maxDelay_ * rate_);
    int lag = lo;
    for (int l = lo + 1; l <= hi; ++l)
        if (r[l] > r[lag])
            lag = l;
    std::vector<float> magnitudes;
    magnitudes.reserve(static_cast<std::size_t>(hi - lo + 1));
    for (int l = lo; l <= hi; ++l)
        magnitudes.push_back(std::abs(r[l]));
    std::sort(magnitudes.begin(), magnitudes.end());
    const float median = magnitudes[static_cast<std::size_t>((hi - lo) / 2)];
    // With a median magnitude of 0.5 the peak must exceed 4. An all-zero correlation fails as
    // well, and any earlier delay stays in force.
    if (!(r[lag] > 8 * median))
        return;
    // Sums gathered more than 2 ms away (48 samples at 24 kHz) belong to another alignment, so
    // they are cleared and probe time counts from zero again. Smaller shifts keep them.
    if (delaySamples_ && std::abs(*delaySamples_ - lag) > static_cast<int>(0.002 * rate_)) {
        std::fill(sRM_.begin(), sRM_.end(), std::complex<double>());
        std::fill(sRR_.begin(), sRR_.end(), 0.0);
        std::fill(sMM_.begin(), sMM_.end(), 0.0);
        weight_ = 0;
    }
    delaySamples_ = lag;
}

std::optional<std::pair<std::vector<double>, std::vector<bool>>> LoopEstimator::loopGain() const
{
    // Each averaged frame advances half a frame, 2048 / 24000 = 0.085 s at 24 kHz. With a
    // forgetting factor of 0.992 the weight approaches 125, about 10.7 s, so a larger minimum
    // would never be reached.
    if (!delaySamples_ || weight_ * (kFrameSize / 2) / rate_ < minProbeSeconds_)
        return std::nullopt;
    constexpr int bins = kFrameSize / 2;
    const double floor = 1e-4 * *std::max_element(sRR_.begin(), sRR_.end());
    std::vector<double> h(bins);
    std::vector<bool> valid(bins);
    for (int k = 1; k < bins; ++k) {
        const double cross = std::abs(sRM_[k]);
        h[k] = cross / std::max(sRR_[k], 1e-20);
        double denominator = sRR_[k] * sMM_[k];
        if (!(denominator > 1e-30))
            denominator = 1e-30;
        // A bin counts when its reference power is within 40 dB of the strongest bin and its
        // coherence, the share of microphone power explained by the reference, is at least one
        // half.
        valid[k] = sRR_[k] > floor && cross * cross / denominator >= 0.5;
    }
    std::vector<double> smoothed = h;
    for (int k = 3; k <= bins - 4; ++k)
        smoothed[k] = (h[k - 2] + h[k - 1] + h[k] + h[k + 1] + h[k + 2]) / 5;
    return std::pair{std::move(smoothed), std::move(valid)};
}

std::optional<std::pair<double, std::vector<LoopEstimator::Band>>>
LoopEstimator::bands(const std::function<double(double)>& correction)
{
    const auto gain = loopGain();
    if (!gain)
        return std::nullopt;
    const auto& [h, valid] = *gain;
    const double binHz = rate_ / kFrameSize;
    const double limit = std::min(0.42 * rate_, 8000.0);
    std::vector<Band> out;
    for (double fc = 125; fc <= limit; fc *= kThirdOctave) {
        // At 24 kHz a bin is 5.86 Hz wide, so the 125 Hz band covers bins 19 to 23. The limits 3
        // and 2044 are the first and last bins loopGain() smooths.
        int first = static_cast<int>(fc / kSixthOctave / binHz);
        if (first < 4)
            first = 3;
        const int last = std::min(2044, static_cast<int>(fc * kSixthOctave / binHz));
        Band band{fc, -99, fc, false};
        for (int k = first; k <= last; ++k) {
            if (!valid[k])
                continue;
            const double value = 20 * std::log10(std::max(h[k], 1e-9)) + correction(k * binHz);
            // The first valid bin is taken even if it lies below the initial -99; later ones must
            // be louder.
            if (!band.measured || value > band.gainDB) {
                band.gainDB = value;
                band.peakHz = k * binHz;
                band.measured = true;
            }
        }
        out.push_back(band);
    }
    return std::pair{*delaySamples_ / rate_, std::move(out)};
}

double LoopEstimator::margin(const std::vector<Band>& bands)
{
    const auto worst = worstBand(bands);
    return worst ? -worst->gainDB : 99;
}

std::optional<LoopEstimator::Band> LoopEstimator::worstBand(const std::vector<Band>& bands)
{
    std::optional<Band> worst;
    for (const Band& band : bands)
        if (band.measured && (!worst || band.gainDB > worst->gainDB))
            worst = band;
    return worst;
}

std::optional<std::vector<float>> loopMonoSamples(const AudioBuffer& buffer)
{
    if (buffer.format().channelCount == 0)
        return std::nullopt;
    const auto samples = buffer.channel(0);
    if (buffer.sampleRate() == 24000)
        return std::vector<float>(samples.begin(), samples.end());
    if (buffer.sampleRate() != 48000)
        return std::nullopt;
    std::vector<float> out(samples.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = (samples[2 * i] + samples[2 * i + 1]) * 0.5f;
    return out;
}

} // namespace orvane
