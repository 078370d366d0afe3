#pragma once
// Signals, fixture files and measurements for the engine tests.

#include "Orvane/audio/AudioBuffer.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace orvane::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::vector<float> sine(double frequency, double rate, std::size_t frames, float amplitude, double phase = 0);

// Writes planar channels with libsndfile in the given SF_FORMAT_* major|subtype; the error
// text when it cannot.
std::string writeWithSndfile(const std::filesystem::path& file, int format, int rate,
                             const std::vector<std::vector<float>>& channels);

// Encodes planar channels as AAC in an MPEG-4 container with FFmpeg's own encoder.
std::string writeM4A(const std::filesystem::path& file, int rate, const std::vector<std::vector<float>>& channels);

// Root mean square of the samples.
double rmsOf(std::span<const float> samples);

// Mean frequency of a tone from its rising zero crossings, interpolated between samples.
double zeroCrossingFrequency(std::span<const float> samples, double rate);

// Power of the samples at one frequency (Goertzel), normalised so a sine of amplitude a gives a²/4.
double tonePower(std::span<const float> samples, double rate, double frequency);

// The frequency, on a grid from low to high in steps, where tonePower is greatest.
double strongestFrequency(std::span<const float> samples, double rate, double low, double high, double step);

// The first index whose absolute value reaches the threshold; the size when none does.
std::size_t firstReaching(std::span<const float> samples, float threshold);

// Integrated loudness by libebur128 (channels as left, right, centre ...).
double referenceLoudness(const AudioBuffer& buffer);

// Noise shaped like speech: syllables of band-limited noise at about 4 per second, words and
// pauses, with a quieter background between them.
std::vector<float> speechLike(double rate, std::size_t frames, unsigned seed);

} // namespace orvane::test
