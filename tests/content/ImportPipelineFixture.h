#pragma once
// A library on a real folder and store (the store tests' fixture), sound files written by the
// test, and the asynchronous operations run on a ManualRunner the test drives.

#include "audio/AudioTestSupport.h"
#include "model/LibraryFixture.h"

#include "Orvane/base/Async.h"
#include "Orvane/content/ImportPipeline.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {

class ImportPipelineFixture : public LibraryFixture {
protected:
    using Outcome = std::expected<ImportPipeline::ImportResult, ImportPipeline::ImportError>;
    using Replaced = std::expected<void, ImportPipeline::ImportError>;

    std::filesystem::path sources() const { return folder.path() / "Sources"; }

    // A tone of `seconds` at `rate`, every channel the same, written with libsndfile.
    std::filesystem::path writeTone(const std::string& name, double seconds, float amplitude = 0.5f,
                                    double frequency = 440, int rate = 48000, int channels = 2,
                                    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
    {
        std::filesystem::create_directories(sources());
        const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
        const std::vector<std::vector<float>> data(channels, test::sine(frequency, rate, frames, amplitude));
        const auto file = sources() / name;
        EXPECT_EQ(test::writeWithSndfile(file, format, rate, data), "") << name;
        return file;
    }
    std::filesystem::path writeBytes(const std::string& name, const std::string& bytes)
    {
        const auto file = sources() / name;
        EXPECT_TRUE(writeFileAtomically(file, bytes));
        return file;
    }

    // The names in a folder of the library's Audio folder, sorted.
    std::vector<std::string> filesIn(const std::string& audioSubfolder) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(audio() / audioSubfolder, ec))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }

    ImportPipeline::Environment environment() { return {&runner, &clock}; }

    // Starts an import; the result lands in the optional once the runner has run it.
    void startImport(std::optional<Outcome>& into, const std::filesystem::path& source,
                     std::optional<std::string> title = std::nullopt, SourceKind kind = SourceKind::imported,
                     std::optional<std::string> detail = std::nullopt)
    {
        ImportPipeline::importAudio(
            source, *store, std::move(title), kind, std::move(detail),
            [&into](Outcome outcome) { into = std::move(outcome); }, environment());
    }
    Outcome importNow(const std::filesystem::path& source, std::optional<std::string> title = std::nullopt,
                      SourceKind kind = SourceKind::imported, std::optional<std::string> detail = std::nullopt)
    {
        std::optional<Outcome> outcome;
        startImport(outcome, source, std::move(title), kind, std::move(detail));
        runner.runAll();
        EXPECT_TRUE(outcome.has_value()) << "the import never finished";
        return outcome.value_or(std::unexpected(ImportPipeline::ImportError{}));
    }
    Live<Announcement> importedRow(const std::filesystem::path& source)
    {
        auto outcome = importNow(source);
        EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error().description);
        return outcome ? outcome->announcement : nullptr;
    }

    ManualRunner runner;
};

} // namespace orvane::testing
