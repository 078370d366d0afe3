#include "Orvane/app/PipelineImporter.h"

#include "Orvane/content/ImportPipeline.h"

#include <QEventLoop>

#include <memory>

namespace orvane {

transfer::AudioImporter pipelineImporter(const Clock& clock)
{
    return [&clock](const std::filesystem::path& file, LibraryStore& store, const std::string& title, SourceKind source,
                    const std::string& detail) -> std::expected<transfer::ImportedAudio, std::string> {
        using Outcome = std::expected<ImportPipeline::ImportResult, ImportPipeline::ImportError>;
        auto runner = std::make_shared<InlineRunner>();
        auto result = std::make_shared<std::optional<Outcome>>();
        auto loop = std::make_shared<QEventLoop>();
        ImportPipeline::importAudio(
            file, store, title, source, detail,
            [result, loop](Outcome outcome) {
                *result = std::move(outcome);
                loop->quit();
            },
            ImportPipeline::Environment{runner.get(), &clock});
        if (!result->has_value())
            loop->exec();
        Outcome& outcome = **result;
        if (!outcome)
            return std::unexpected(outcome.error().description);
        const auto kind = outcome->kind == ImportPipeline::ImportResult::Kind::added
            ? transfer::ImportedAudio::Outcome::added
            : transfer::ImportedAudio::Outcome::matched;
        return transfer::ImportedAudio{kind, outcome->announcement ? outcome->announcement->id : QUuid()};
    };
}

} // namespace orvane
