/*
 * Measures the loudness and sample peak of speech, turns the two into one gain for the whole
 * buffer, and rewrites a file with that gain applied. levelFile decodes the file and passes its
 * buffer to levelled, which asks gainDB.
 */
#include "Orvane/content/SpeechLevel.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/audio/Loudness.h"
#include "Orvane/content/TemporaryFiles.h"

#include <algorithm>
#include <cmath>

namespace orvane::SpeechLevel {

double gainDB(double loudnessLUFS, double peakDBFS)
{
    // Silence has a peak of minus infinity here; headroom 0 then leaves its gain at 0 dB.
    const double headroom = std::isfinite(peakDBFS) ? kCeilingDBFS - peakDBFS : 0;
    if (!std::isfinite(loudnessLUFS))
        return std::min(0.0, headroom);
    // With a peak of -6 dBFS the headroom is 5 dB, so a levelling gain of 8 dB is cut to 5.
    return std::min(levellingGainDB(loudnessLUFS, kTargetLUFS), headroom);
}

AudioBuffer levelled(const AudioBuffer& buffer)
{
    const auto peak = AudioFileLoader::peakAndRMS(buffer).peak;
    const double peakDB = peak > 0 ? 20 * std::log10(double(peak)) : -INFINITY;
    return AudioFileLoader::applyGain(buffer, float(gainDB(integratedLoudness(buffer), peakDB)));
}

std::expected<std::filesystem::path, std::string> levelFile(const std::filesystem::path& generated,
                                                            const std::filesystem::path& folder)
{
    auto loaded = AudioFileLoader::load(generated, kWorkingFormat);
    if (!loaded)
        return generated;
    const auto output = freshTemporaryPath(folder, "ld-speech-", ".caf");
    if (auto written = AudioFileWriter::write(levelled(loaded->buffer), output, AudioFileWriter::FileType::cafFloat32);
        !written)
        return std::unexpected(written.error());
    // A failed removal is ignored, as the levelled file already exists.
    std::error_code ignored;
    std::filesystem::remove(generated, ignored);
    return output;
}

} // namespace orvane::SpeechLevel
