#pragma once
// Finds acoustic feedback (howl) in one live source while it happens: a windowed FFT every hop,
// spectral peaks followed over time as tracks, and a verdict on each steady track (narrow, not
// part of a harmonic voice or music spectrum, growing, sustained or loud). The result is the
// current howl list, loudest first.
//
// No locking: one thread at a time (the microphone's tap thread, or the main thread for the
// phone). Every buffer is made in the constructor; process() allocates nothing unless more
// than 16 howls are found at once.

#include "Orvane/audio/RealFFT.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

class HowlDetector {
public:
    struct Config {
        int fftSize = 4096;
        int hop = 1024;
        double minHz = 100;
        double maxHz = 10000;
        float floorDB = -65;
        float narrowDB = 12;
        double stableRatio = 0.006;
        double stableMinHz = 4;
        float harmonicWindowDB = 30;
        int minFrames = 10;
        int sustainFrames = 47;
        float growthDBPerSecond = 6;
        float loudDB = -4;
        float dominanceDB = 10;
        int pinnedFrames = 45;
    };

    struct Howl {
        double frequency = 0;
        float levelDB = 0;
        int frames = 0;
        bool operator==(const Howl&) const = default;
    };

    HowlDetector(Config config, double sampleRate);

    // Feeds samples of one channel; true when the howl signature changed at any hop completed
    // during this call. The list is then read from howls().
    bool process(const float* samples, int count);
    // Forgets all input and every track, and empties the list.
    void reset();
    const std::vector<Howl>& howls() const { return howls_; }

    // The identity of a howl list: its count and each frequency to 10 Hz.
    static std::uint64_t signature(const std::vector<Howl>& howls);

    static constexpr int kMaxPeaks = 24;
    static constexpr int kMaxTracks = 32;
    static constexpr int kHistory = 12;

private:
    struct Peak {
        int bin = 0;
        double freq = 0;
        float level = 0;
        bool narrow = false;
    };
    struct Track {
        bool live = false;
        double freq = 0;
        int frames = 0;
        int misses = 0;
        int historyCount = 0;
        int head = 0;
    };

    void analyse();
    void spectrum();
    void findPeaks();
    void addPeak(const Peak& peak);
    void followTracks();
    bool decide();
    bool isSteady(int t);
    // The history entry `back` hops before the newest of track t (0 = newest).
    std::size_t slot(int t, int back) const;
    void clearTrack(Track& track) { track = Track{}; }

    double sampleRate_;
    Config config_;
    std::vector<Howl> howls_;
    RealFFT fft_;
    std::vector<float> window_, frame_, real_, imag_, power_, db_;
    double binHz_ = 0;
    float powerScale_ = 0;
    int lo_ = 0, hi_ = 0;
    std::vector<float> ring_;
    int writeIndex_ = 0, sinceHop_ = 0, filled_ = 0;
    std::array<Peak, kMaxPeaks> peaks_{};
    int peakCount_ = 0;
    std::array<Track, kMaxTracks> tracks_{};
    std::array<double, kMaxTracks * kHistory> freqHistory_{};
    std::array<float, kMaxTracks * kHistory> levelHistory_{};
    std::array<bool, kMaxTracks * kHistory> narrowHistory_{};
    std::array<bool, kMaxTracks> steadyNow_{};
    std::array<double, kHistory> scratch_{};
};

} // namespace orvane
