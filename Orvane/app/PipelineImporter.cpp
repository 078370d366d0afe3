/*
 * Adapts the audio import pipeline to the callback the show import expects: the arguments become
 * one pipeline call, and the pipeline's result or error is translated into the show import's own
 * types.
 */
#include "Orvane/app/PipelineImporter.h"

#include "Orvane/content/ImportPipeline.h"

namespace orvane {

transfer::AudioImporter pipelineImporter(const Clock& clock, BackgroundRunner& runner)
{
    // The clock and the runner are captured by reference, so both must outlive the returned
    // importer. A readBytes of kWholeFile is passed on as no value, any other number as it is.
    return [&clock, &runner](const std::filesystem::path& file, std::uintmax_t readBytes, LibraryStore& store,
                             const std::string& title, SourceKind source, const std::string& detail,
                             Completion<transfer::ImportedAudioResult> done) {
        ImportPipeline::importAudio(
            file, store, title, source, detail,
            [done = std::move(done)](std::expected<ImportPipeline::ImportResult, ImportPipeline::ImportError> outcome) {
                if (!outcome)
                    return done(std::unexpected(outcome.error().description));
                // Any kind other than added is reported as matched. A result without an
                // announcement gives a null QUuid as its id.
                const auto kind = outcome->kind == ImportPipeline::ImportResult::Kind::added
                    ? transfer::ImportedAudio::Outcome::added
                    : transfer::ImportedAudio::Outcome::matched;
                done(transfer::ImportedAudio{kind, outcome->announcement ? outcome->announcement->id : QUuid()});
            },
            ImportPipeline::Environment{&runner, &clock,
                                        readBytes == transfer::kWholeFile ? std::nullopt
                                                                          : std::optional<std::uintmax_t>(readBytes)});
    };
}

} // namespace orvane
