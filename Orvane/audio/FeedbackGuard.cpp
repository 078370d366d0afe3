/*
 * Answers feedback on one source by editing a notch bank, a level and a mute flag, and returns
 * Action values that describe the changes. update() handles the current howls first, then muting,
 * then the easing of quiet notches and the recovery of the level. preempt() edits the same bank,
 * and both stamp lastRing and lastChange, which pace later steps, so they need times from one
 * clock. responseDB() only reads that state; ringingFrequency() works on raw samples and shares
 * nothing with the guard.
 */
#include "Orvane/audio/FeedbackGuard.h"

#include "Orvane/audio/RealFFT.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace orvane {

namespace {

// dB values print truncated toward zero: -4.5 reads "-4".
std::string dbText(double db)
{
    return fmt::format("{}", static_cast<long long>(std::trunc(db)));
}

// The magnitude in dB at `frequency` of a peaking filter of the cookbook form at 48 kHz.
double peakingResponseDB(const FeedbackGuard::Notch& notch, double frequency)
{
    constexpr double kRate = 48000;
    // Dividing by 40 makes a the square root of the linear gain: at the centre the response is a
    // squared, so a depth of -6 dB reads -6 dB there.
    const double a = std::pow(10.0, notch.depthDB / 40);
    const double w0 = 2 * std::numbers::pi * notch.frequency / kRate;
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * notch.bandwidth * w0 / std::sin(w0));
    const double b0 = 1 + alpha * a, b1 = -2 * std::cos(w0), b2 = 1 - alpha * a;
    const double a0 = 1 + alpha / a, a1 = -2 * std::cos(w0), a2 = 1 - alpha / a;
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * frequency / kRate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> numerator = b0 + b1 * z1 + b2 * z2;
    const std::complex<double> denominator = a0 + a1 * z1 + a2 * z2;
    return 10 * std::log10(std::norm(numerator) / std::norm(denominator));
}

} // namespace

std::string frequencyText(double hz)
{
    return hz >= 1000 ? fmt::format("{:.2f} kHz", hz / 1000) : fmt::format("{:.0f} Hz", hz);
}

std::string FeedbackGuard::Action::message() const
{
    const std::string f = frequencyText(frequency);
    switch (kind) {
    case Kind::placed:
        return "Feedback at " + f + ": notch " + dbText(value) + " dB";
    case Kind::deepened:
        return "Still ringing at " + f + ": notch " + dbText(value) + " dB";
    case Kind::followed:
        return fmt::format("Feedback moved: notch now {}, {:.2f} oct wide", f, value);
    case Kind::eased:
        return "Easing notch at " + f + " to " + dbText(value) + " dB";
    case Kind::released:
        return "Notch at " + f + " released";
    case Kind::gainDown:
        return "Too many feedback points: level " + dbText(value) + " dB";
    case Kind::gainUp:
        return "Level back to " + dbText(value) + " dB";
    case Kind::muted:
        return "Muted: feedback at " + f + " kept growing";
    case Kind::preempted:
        return "Close to feedback at " + f + ": notch " + dbText(value) + " dB before it rings";
    case Kind::unmuted:
        return "Unmuted after the talk ended";
    }
    return {};
}

int FeedbackGuard::liveNotchCount() const
{
    return static_cast<int>(std::ranges::count_if(notches, [](const Notch& n) { return !n.fixed; }));
}

// Returns the first notch in bank order within matchRatio: one at 1000 Hz covers 970 to 1030 Hz.
// The pointer must not be kept once a notch is added or erased.
FeedbackGuard::Notch* FeedbackGuard::matchingNotch(double frequency)
{
    for (Notch& notch : notches)
        if (notch.frequency * config.matchRatio >= std::abs(frequency - notch.frequency))
            return &notch;
    return nullptr;
}

// Returns whether the level was above its minimum on entry, not whether it moved: true also while
// gainEvery holds back the next step. With the defaults the level goes 0, -3, -6, -9, -12 dB, and
// calls made at -12 return false.
bool FeedbackGuard::lowerGain(double now, std::vector<Action>& actions)
{
    const bool wasAbove = gainDB > config.minGainDB;
    if (wasAbove && now - lastGainChange >= config.gainEvery) {
        gainDB = std::max(gainDB + config.gainStepDB, config.minGainDB);
        lastGainChange = now;
        actions.push_back({Action::Kind::gainDown, 0, gainDB});
    }
    return wasAbove;
}

std::vector<FeedbackGuard::Action> FeedbackGuard::update(const std::vector<HowlDetector::Howl>& howls, double now)
{
    std::vector<Action> actions;
    std::erase_if(placements, [&](double p) { return now - p > config.burstWindow; });

    std::optional<double> unhandled;
    for (const HowlDetector::Howl& howl : howls) {
        lastHowl = now;
        if (Notch* notch = matchingNotch(howl.frequency)) {
            notch->lastRing = now;
            // The last change gets time to work first; meanwhile the howl does not count as
            // unhandled.
            if (now - notch->lastChange < config.deepenAfter)
                continue;
            // Drift beyond 1% moves the notch halfway and widens it: 1000 Hz with a howl at 1020
            // becomes 1010 Hz, 0.15 octaves wide. The howl is then under 1% away, so the next step
            // deepens instead.
            if (std::abs(howl.frequency - notch->frequency) / notch->frequency > 0.01 && !notch->fixed) {
                notch->frequency = (howl.frequency + notch->frequency) / 2;
                notch->bandwidth = std::min(notch->bandwidth + 0.05, config.maxBandwidth);
                notch->lastChange = now;
                actions.push_back({Action::Kind::followed, notch->frequency, notch->bandwidth});
            } else if (notch->depthDB > config.maxDepthDB) {
                notch->depthDB = std::max(notch->depthDB + config.stepDB, config.maxDepthDB);
                notch->lastChange = now;
                actions.push_back({Action::Kind::deepened, notch->frequency, notch->depthDB});
            } else if (!lowerGain(now, actions)) {
                // The notch is at full depth and the level at its minimum, which leaves only
                // muting.
                unhandled = howl.frequency;
            }
            continue;
        }
        // With the defaults, a fourth new howl within 5 s lowers the level instead of placing a
        // notch.
        if (static_cast<int>(placements.size()) < config.burstCount) {
            placements.push_back(now);
            if (liveNotchCount() >= config.maxLiveNotches) {
                // Finds the live notch that rang longest ago; on a tie the earlier one in the bank
                // goes. Fixed notches are passed over.
                auto oldest = notches.end();
                for (auto it = notches.begin(); it != notches.end(); ++it)
                    if (!it->fixed && (oldest == notches.end() || it->lastRing < oldest->lastRing))
                        oldest = it;
                actions.push_back({Action::Kind::released, oldest->frequency, 0});
                notches.erase(oldest);
            }
            notches.push_back({howl.frequency, config.startDepthDB, config.bandwidth, false, now, now});
            actions.push_back({Action::Kind::placed, howl.frequency, config.startDepthDB});
        } else if (!lowerGain(now, actions) && gainDB <= config.minGainDB) {
            unhandled = howl.frequency;
        }
    }

    if (unhandled) {
        // The clock starts at the first update with an unhandled howl; a single update without one
        // resets it.
        if (!exhaustedSince)
            exhaustedSince = now;
        if (!muted && now - *exhaustedSince >= config.muteAfter) {
            muted = true;
            actions.push_back({Action::Kind::muted, *unhandled, 0});
        }
    } else {
        exhaustedSince.reset();
    }

    for (auto it = notches.begin(); it != notches.end();) {
        // Both waits must pass, and each step restamps lastChange, so a quiet notch loses 1 dB
        // every 10 s: from -6 dB it is gone after about a minute.
        if (!it->fixed && now - it->lastRing >= config.easeEvery && now - it->lastChange >= config.easeEvery) {
            it->depthDB = std::min(it->depthDB + config.easeStepDB, 0.0);
            it->lastChange = now;
            if (it->depthDB >= 0) {
                actions.push_back({Action::Kind::released, it->frequency, 0});
                it = notches.erase(it);
                continue;
            }
            actions.push_back({Action::Kind::eased, it->frequency, it->depthDB});
        }
        ++it;
    }

    // Any howl restarts the wait, even one that a notch dealt with. The level climbs 1 dB at a
    // time, so it recovers more slowly than it fell.
    if (gainDB < 0 && now - lastHowl >= config.gainRecoverEvery && now - lastGainChange >= config.gainRecoverEvery) {
        gainDB = std::min(gainDB + 1, 0.0);
        lastGainChange = now;
        actions.push_back({Action::Kind::gainUp, 0, gainDB});
    }
    return actions;
}

std::vector<FeedbackGuard::Action> FeedbackGuard::preempt(double frequency, double marginDB, double now)
{
    if (!(marginDB < config.preemptMarginDB) || muted)
        return {};
    if (Notch* notch = matchingNotch(frequency)) {
        if (now - notch->lastChange < config.preemptEvery || notch->depthDB <= config.maxDepthDB)
            return {};
        notch->depthDB = std::max(notch->depthDB + config.preemptDepthDB, config.maxDepthDB);
        notch->lastChange = now;
        // Counts as a ring, which puts off easing although no howl was reported.
        notch->lastRing = now;
        return {{Action::Kind::preempted, notch->frequency, notch->depthDB}};
    }
    // A low margin never pushes out an existing notch, and notches placed here do not count
    // towards burstCount.
    if (liveNotchCount() >= config.maxLiveNotches)
        return {};
    notches.push_back({frequency, config.preemptDepthDB, config.bandwidth, false, now, now});
    return {{Action::Kind::preempted, frequency, config.preemptDepthDB}};
}

double FeedbackGuard::responseDB(double frequency) const
{
    if (muted)
        return -96;
    double total = gainDB;
    for (const Notch& notch : notches)
        total += peakingResponseDB(notch, frequency);
    return total;
}

std::optional<double> ringingFrequency(const float* samples, int count, double sampleRate, double prominenceDB,
                                       double floorDB)
{
    constexpr int kSize = 4096;
    if (count < kSize)
        return std::nullopt;
    const double binHz = sampleRate / kSize;
    const int first = static_cast<int>(150 / binHz);
    // At 48 kHz a bin is 11.72 Hz, so the scan covers bins 12 to 682. The cap of 2046 keeps low
    // sample rates inside the 2048-entry arrays.
    const int last = std::min(static_cast<int>(8000 / binHz), 2046);
    if (!(first + 8 < last))
        return std::nullopt;

    const std::vector<float> window = normalizedHannWindow(kSize);
    std::vector<float> frame(kSize), real(kSize / 2), imag(kSize / 2);
    const float* tail = samples + (count - kSize);
    for (int i = 0; i < kSize; ++i)
        frame[i] = tail[i] * window[i];
    RealFFT fft(kSize);
    fft.forward(frame.data(), real.data(), imag.data());

    std::vector<double> level;
    level.reserve(static_cast<std::size_t>(last - first + 1));
    // 2^-24 is 1/4096 squared, the FFT size taken out of the power; the 1e-20 floor turns silence
    // into -200 dB instead of minus infinity.
    for (int k = first; k <= last; ++k)
        level.push_back(10 *
                        std::log10(std::max(
                            1e-20, (double(real[k]) * real[k] + double(imag[k]) * imag[k]) * std::ldexp(1.0, -24))));
    const int n = static_cast<int>(level.size());
    const int peak = static_cast<int>(std::max_element(level.begin(), level.end()) - level.begin());
    // nth_element reorders its input, so it gets a copy: level must stay in bin order for the
    // steps below.
    std::vector<double> sorted = level;
    std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.end());
    const double median = sorted[n / 2];
    if (!(level[peak] > floorDB && level[peak] - median > prominenceDB))
        return std::nullopt;

    std::optional<double> neighbour;
    // The louder of the two bins decides; near an end of the range the one inside stands alone,
    // and with neither inside the scan gives nothing.
    for (int at : {peak - 6, peak + 6})
        if (at >= 0 && at < n)
            neighbour = std::max(neighbour.value_or(-1e300), level[at]);
    if (!neighbour || !(*neighbour < level[peak] - 20))
        return std::nullopt;

    const double l = level[std::max(peak - 1, 0)], c = level[peak], r = level[std::min(peak + 1, n - 1)];
    // Vertex of the parabola through the peak and its neighbours: -12, -10 and -11 dB give +0.17
    // bins, towards the louder side. Three equal levels give 0/0, which the next check turns into
    // 0.
    double delta = (l - r) / (2 * (l - 2 * c + r));
    if (!std::isfinite(delta))
        delta = 0;
    return binHz * (first + peak + delta);
}

} // namespace orvane
