/*
 * Turns a stream of samples into a list of howls. process() fills a ring buffer and, at each
 * completed hop once the ring is full, runs spectrum(), findPeaks(), followTracks() and decide()
 * in that order, each relying on member arrays filled before it. Tracks carry frequency, level and
 * narrowness from hop to hop, and decide() judges a track by that history, not by one spectrum.
 */
#include "Orvane/audio/HowlDetector.h"

#include <algorithm>
#include <cmath>

namespace orvane {

HowlDetector::HowlDetector(Config config, double sampleRate)
    : sampleRate_(sampleRate),
      config_(config),
      fft_(static_cast<std::size_t>(config.fftSize)),
      window_(normalizedHannWindow(static_cast<std::size_t>(config.fftSize))),
      frame_(static_cast<std::size_t>(config.fftSize)),
      real_(static_cast<std::size_t>(config.fftSize / 2)),
      imag_(static_cast<std::size_t>(config.fftSize / 2)),
      power_(static_cast<std::size_t>(config.fftSize / 2)),
      db_(static_cast<std::size_t>(config.fftSize / 2), -200.0f),
      ring_(static_cast<std::size_t>(config.fftSize))
{
    howls_.reserve(16);
    const int n = config_.fftSize;
    binHz_ = sampleRate_ / n;
    double windowSum = 0;
    for (float w : window_)
        windowSum += w;
    powerScale_ = static_cast<float>(1.0 / (windowSum * windowSum));
    const int minBin = static_cast<int>(config_.minHz / binHz_);
    // Ten bins stay free at both ends, so reads two bins either side of a peak remain inside the
    // arrays. At 48 kHz and with the default size, 100 Hz falls in bin 8, so the search starts at
    // bin 10, about 117 Hz.
    lo_ = minBin >= 11 ? minBin : 10;
    hi_ = std::min(n / 2 - 10, static_cast<int>(config_.maxHz / binHz_));
}

void HowlDetector::reset()
{
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    writeIndex_ = sinceHop_ = filled_ = 0;
    // The history arrays keep their old values; a cleared track has historyCount 0, so they are
    // not read before being rewritten.
    for (Track& track : tracks_)
        clearTrack(track);
    howls_.clear();
}

// Order counts but level does not, so two howls trading places can change the result. One howl at
// 1004 Hz gives 1 * 31 + 100 = 131, one at 1006 Hz gives 132.
std::uint64_t HowlDetector::signature(const std::vector<Howl>& howls)
{
    std::uint64_t h = howls.size();
    for (const Howl& howl : howls)
        h = h * 31 + static_cast<std::uint64_t>(std::llround(howl.frequency / 10));
    return h;
}

bool HowlDetector::process(const float* samples, int count)
{
    bool changed = false;
    const int n = config_.fftSize;
    while (count > 0) {
        // A chunk stops at the end of the input, the hop or the ring, whichever comes first, so a
        // copy never wraps and no hop end is passed over.
        const int chunk = std::min({count, config_.hop - sinceHop_, n - writeIndex_});
        std::copy(samples, samples + chunk, ring_.begin() + writeIndex_);
        samples += chunk;
        count -= chunk;
        writeIndex_ = (writeIndex_ + chunk) % n;
        sinceHop_ += chunk;
        const int seen = filled_ + chunk;
        filled_ = std::min(seen, n);
        if (sinceHop_ == config_.hop) {
            sinceHop_ = 0;
            // No analysis until the ring holds a full frame: with the defaults the fourth hop is
            // the first.
            if (seen >= n) {
                analyse();
                // decide() stands first so that it runs at every analysed hop; the other way
                // round, an earlier change would skip it.
                changed = decide() || changed;
            }
        }
    }
    return changed;
}

void HowlDetector::analyse()
{
    spectrum();
    findPeaks();
    followTracks();
}

void HowlDetector::spectrum()
{
    const int n = config_.fftSize;
    // Oldest first: the ring from the write position on, then its start.
    std::copy(ring_.begin() + writeIndex_, ring_.end(), frame_.begin());
    std::copy(ring_.begin(), ring_.begin() + writeIndex_, frame_.begin() + (n - writeIndex_));
    // Only the copy is windowed: the ring's samples are used again by later, overlapping frames.
    for (int i = 0; i < n; ++i)
        frame_[i] *= window_[i];
    fft_.forward(frame_.data(), real_.data(), imag_.data());
    for (int k = 0; k < n / 2; ++k) {
        power_[k] = std::max((real_[k] * real_[k] + imag_[k] * imag_[k]) * powerScale_, 1e-20f);
        db_[k] = 10 * std::log10(power_[k]);
    }
}

void HowlDetector::findPeaks()
{
    peakCount_ = 0;
    int k = lo_;
    while (k <= hi_) {
        const float c = db_[k];
        // Strict on the left and loose on the right, so two equal top bins count once, at the
        // lower. Neither of the next two bins can then be a peak, which is why the search moves on
        // by three.
        if (c > config_.floorDB && c > db_[k - 1] && c >= db_[k + 1] && c > db_[k - 2] && c >= db_[k + 2]) {
            const float d = db_[k - 1] - 2 * c + db_[k + 1];
            double delta = 0;
            if (d != 0)
                delta = std::clamp(0.5 * (db_[k - 1] - db_[k + 1]) / d, -0.5, 0.5);
            // The louder of the bins two away is compared, so both sides must drop by narrowDB.
            addPeak(Peak{k, (k + delta) * binHz_, c, c - std::max(db_[k - 2], db_[k + 2]) >= config_.narrowDB});
            k += 3;
        } else {
            k += 1;
        }
    }
}

void HowlDetector::addPeak(const Peak& peak)
{
    if (peakCount_ < kMaxPeaks) {
        peaks_[peakCount_++] = peak;
        return;
    }
    // A full table gives up its weakest peak, and only to a louder one.
    int weakest = 0;
    for (int i = 1; i < kMaxPeaks; ++i)
        if (peaks_[i].level < peaks_[weakest].level)
            weakest = i;
    if (peak.level > peaks_[weakest].level)
        peaks_[weakest] = peak;
}

void HowlDetector::followTracks()
{
    // Live tracks start the hop with a miss and taking a peak sets it to 0, so misses == 0 below
    // means the track is already served.
    for (Track& track : tracks_)
        if (track.live)
            track.misses += 1;

    for (int p = 0; p < peakCount_; ++p) {
        const Peak& peak = peaks_[p];
        int chosen = -1;
        // A peak joins a track at most two bins away, 23.4 Hz at 48 kHz with the default size.
        double best = 2 * binHz_;
        for (int t = 0; t < kMaxTracks; ++t) {
            const double distance = std::abs(tracks_[t].freq - peak.freq);
            if (tracks_[t].live && distance <= best) { // of equal distances the later track wins
                best = distance;
                chosen = t;
            }
        }
        if (chosen < 0) {
            for (int t = 0; t < kMaxTracks && chosen < 0; ++t)
                if (!tracks_[t].live)
                    chosen = t;
            if (chosen < 0) {
                int most = 0;
                for (int t = 1; t < kMaxTracks; ++t)
                    if (tracks_[t].misses > tracks_[most].misses)
                        most = t;
                if (tracks_[most].misses == 0)
                    continue; // every track took a peak this hop
                chosen = most;
            }
            // misses starts at 1 so that the check below lets the new track take this peak.
            tracks_[chosen] = Track{true, peak.freq, 0, 1, 0, 0};
        }
        Track& track = tracks_[chosen];
        if (track.misses == 0)
            continue; // a track takes at most one peak per hop
        const std::size_t index = static_cast<std::size_t>(chosen * kHistory + track.head);
        freqHistory_[index] = peak.freq;
        levelHistory_[index] = peak.level;
        narrowHistory_[index] = peak.narrow;
        track.head = (track.head + 1) % kHistory;
        track.historyCount = std::min(track.historyCount + 1, kHistory);
        track.freq = peak.freq;
        track.frames += 1;
        track.misses = 0;
    }

    // A track survives four missed hops in a row and goes at the fifth. Its frames and history
    // last over the gap and count only hops with a peak.
    for (Track& track : tracks_)
        if (track.live && track.misses > 4)
            clearTrack(track);
}

std::size_t HowlDetector::slot(int t, int back) const
{
    // head is the next slot to write, so the newest entry is one before it. In C++ % keeps the
    // sign, hence the second wrap: head 0 and back 0 give -1, then 11.
    const int s = ((tracks_[t].head - 1 - back) % kHistory + kHistory) % kHistory;
    return static_cast<std::size_t>(t * kHistory + s);
}

bool HowlDetector::isSteady(int t)
{
    const Track& track = tracks_[t];
    if (!track.live || track.misses != 0 || track.historyCount < 10)
        return false;
    const int n = track.historyCount;
    for (int k = 0; k < n; ++k)
        scratch_[k] = freqHistory_[slot(t, k)];
    std::sort(scratch_.begin(), scratch_.begin() + n);
    const double median = scratch_[n / 2];
    const double tolerance = std::max(config_.stableMinHz, config_.stableRatio * median);
    // Two outliers at each end are ignored. At a median of 1000 Hz the rest may spread over 6 Hz;
    // below about 667 Hz the 4 Hz minimum applies.
    const double spread = scratch_[n - 3] - scratch_[2];
    return tolerance >= spread;
}

bool HowlDetector::decide()
{
    const std::uint64_t before = signature(howls_);
    howls_.clear();
    const double hopsPerSecond = sampleRate_ / config_.hop;

    for (int t = 0; t < kMaxTracks; ++t)
        steadyNow_[t] = isSteady(t);

    for (int t = 0; t < kMaxTracks; ++t) {
        const Track& track = tracks_[t];
        if (!steadyNow_[t] || track.frames < config_.minFrames)
            continue;
        const int n = track.historyCount;
        // Levels oldest to newest.
        std::array<float, kHistory> y{};
        int narrowCount = 0;
        for (int j = 0; j < n; ++j) {
            const std::size_t s = slot(t, n - 1 - j);
            y[j] = levelHistory_[s];
            narrowCount += narrowHistory_[s] ? 1 : 0;
        }
        const float level = y[n - 1];
        const double f = track.freq;
        const double narrowShare = double(narrowCount) / n;

        float sumJ = 0, sumY = 0, sumJY = 0, sumJJ = 0;
        for (int j = 0; j < n; ++j) {
            sumJ += float(j);
            sumY += y[j];
            sumJY += float(j) * y[j];
            sumJJ += float(j) * float(j);
        }
        const float fn = float(n);
        // Least-squares slope in dB per hop, times hops per second: at 48 kHz, 0.2 dB per hop is
        // about 9.4 dB per second.
        const float slope =
            (fn * sumJY - sumY * sumJ) / std::max(1e-6f, fn * sumJJ - sumJ * sumJ) * float(hopsPerSecond);

        bool hasPartner = false, loudOctave = false;
        // Stands for no partner: with the default settings a track alone then counts as dominant.
        float loudestPartner = -200;
        for (int u = 0; u < kMaxTracks; ++u) {
            const Track& other = tracks_[u];
            if (u == t || !other.live || other.misses != 0 || other.historyCount < 6)
                continue;
            const float otherLevel = levelHistory_[slot(u, 0)];
            if (otherLevel < level - config_.harmonicWindowDB)
                continue;
            const bool trackHigher = f >= other.freq;
            const double w = trackHigher ? f / other.freq : other.freq / f;
            double ratio = 0;
            // Looks for a ratio of small whole numbers: 1500 to 1000 Hz is 1.5, which fails at
            // factor 1 and matches 3/2 at factor 2.
            for (int factor = 1; factor <= 4; ++factor) {
                const double e = std::round(w * factor);
                if (e >= 2 && e <= 16 && std::abs(w * factor - e) / e < 0.004) {
                    ratio = e / factor;
                    break;
                }
            }
            if (ratio == 0)
                continue;
            const int m = std::min(n, 6);
            int held = 0;
            for (int k = 0; k < m; ++k) {
                const double a = freqHistory_[slot(t, k)];
                const double b = freqHistory_[slot(u, k)];
                const double r = trackHigher ? a / b : b / a;
                if (std::abs(r - ratio) / ratio < 0.006)
                    ++held;
            }
            // The ratio must hold in at least five of the last six entries, so one brief match
            // makes no partner.
            if (held < m - 1)
                continue;
            hasPartner = true;
            loudestPartner = std::max(loudestPartner, otherLevel);
            if (ratio == 2 && otherLevel >= level - 25)
                loudOctave = true;
        }

        const float oldest = y[0];
        const float mid = y[n / 2];
        float rise = 0, fall = 0, highest = y[0];
        // rise is the largest jump between neighbouring entries, fall the largest drop below an
        // earlier maximum: -40, -38, -41, -37 give 4 and 3.
        for (int j = 0; j < n; ++j) {
            if (j > 0)
                rise = std::max(rise, y[j] - y[j - 1]);
            highest = std::max(highest, y[j]);
            fall = std::max(fall, highest - y[j]);
        }
        const double perHop = config_.growthDBPerSecond / hopsPerSecond;
        // Both halves of the history must grow, so one jump followed by a flat stretch fails. At
        // 48 kHz with 12 entries they need 0.77 dB, then 0.64 dB.
        const bool buildUp = slope >= config_.growthDBPerSecond && mid - oldest >= (n / 2) * perHop &&
            level - mid >= (n - 1 - n / 2) * perHop && fall < 6 && rise <= 4;
        const bool sustained = track.frames >= config_.sustainFrames && std::abs(slope) < 3 && fall < 3;
        const bool ringing = (buildUp && oldest >= config_.floorDB + 6) || (sustained && rise <= 2);

        const bool narrow = narrowShare >= 0.5;
        const bool dominant = level - loudestPartner >= config_.dominanceDB;
        bool howl;
        // The first matching case decides, and each requires narrow. A dominant track at loudDB
        // needs nothing more; one held for pinnedFrames must also ring without a partner or have
        // fallen less than 3 dB; the rest must ring without a partner.
        if (dominant && !loudOctave && level >= config_.loudDB)
            howl = narrow;
        else if (dominant && !loudOctave && track.frames >= config_.pinnedFrames && std::abs(slope) < 6)
            howl = narrow && ((!hasPartner && ringing) || fall < 3);
        else
            howl = narrow && !hasPartner && ringing;
        if (howl)
            howls_.push_back(Howl{f, level, track.frames});
    }

    // Loudest first; equal levels keep track order (an insertion sort: stable, no allocation).
    for (std::size_t i = 1; i < howls_.size(); ++i)
        for (std::size_t j = i; j > 0 && howls_[j - 1].levelDB < howls_[j].levelDB; --j)
            std::swap(howls_[j - 1], howls_[j]);
    // Compared after sorting, because the signature depends on order.
    return signature(howls_) != before;
}

} // namespace orvane
