#pragma once
// Sound for the library's sheet tests: tone files, and a stand-in of the speech generator that
// writes a tone file per recipe text (the same text gives the same bytes), fails the external
// engine when told to, and holds a request until release() when told to.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/content/SpeechGenerator.h"
#include "Orvane/model/values/GenerationRecipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace orvane::testing {

inline void writeTone(const std::filesystem::path& file, double hz, double seconds = 1.0)
{
    std::vector<float> tone(std::size_t(48000 * seconds));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.25 * std::sin(2 * std::numbers::pi * hz * double(i) / 48000));
    ASSERT_TRUE(AudioFileWriter::write(AudioBuffer(48000, {tone}), file, AudioFileWriter::FileType::wavFloat32));
}

// The speech generator's stand-in.
class SpeechStandIn {
public:
    explicit SpeechStandIn(std::filesystem::path folder) : folder_(std::move(folder)) { }

    void operator()(const GenerationRecipe& recipe, SpeechGenerator::RecipeDone done)
    {
        asked.push_back(recipe);
        if (recipe.engine == "external" && externalFails) {
            done(std::unexpected(SpeechGenerator::RecipeError(
                ExternalTTS::ExternalError{ExternalTTS::ExternalError::Kind::noOutput, 0, {}})));
            return;
        }
        const auto file = folder_ / ("ld-speech-" + std::to_string(++made) + ".wav");
        // The same text gives the same bytes (a written file's header holds the time of writing).
        const auto key = recipe.text + "/" + std::to_string(seconds);
        if (!firstFiles_.contains(key)) {
            firstFiles_[key] = folder_ / ("first-" + std::to_string(made) + ".wav");
            writeTone(firstFiles_[key], 200 + double(std::hash<std::string>{}(recipe.text) % 800), seconds);
        }
        std::filesystem::copy_file(firstFiles_[key], file);
        if (hold)
            held = [done, file] { done(file); };
        else
            done(file);
    }
    void release() { std::exchange(held, nullptr)(); }

    bool externalFails = false;
    bool hold = false;
    double seconds = 1.0;
    int made = 0;
    std::vector<GenerationRecipe> asked;
    std::function<void()> held;

private:
    std::filesystem::path folder_;
    std::map<std::string, std::filesystem::path> firstFiles_;
};

} // namespace orvane::testing
