/*
 * Imports batches of audio files one file at a time and reports how the batch went. importFiles
 * wraps its files in a shared Run and puts it on the serial queue; importNext hands one file to
 * the pipeline and is called again from the pipeline's answer until the Run is used up. It then
 * calls the queue's finished callback, which lets the next Run begin. The lambdas share the Run,
 * so its position and lines survive between answers.
 */
#include "Orvane/content/LibraryImports.h"

#include "Orvane/base/Async.h"
#include "Orvane/base/DurationText.h"
#include "Orvane/model/store/LibraryStore.h"

#include <fmt/format.h>

#include <QPointer>

#include <utility>

namespace orvane {

// Silence needs no special case: a loudness of -infinity prints as "-inf LUFS" and a peak of -160
// as "-160.0 dBFS".
std::string importLogLine(const Announcement& a)
{
    return fmt::format("Imported {}: {}, {:.1f} LUFS, peak {:.1f} dBFS", a.title, formatMinutesSeconds(a.duration),
                       a.loudnessLUFS, a.peakDBFS);
}

struct LibraryImports::Run {
    std::vector<std::filesystem::path> files;
    std::size_t next = 0;
    std::optional<ChimeChoice> chime;
    std::vector<ImportRunLine> lines;
    // The queue's callback that ends this run; until it is called, later runs wait.
    std::function<void()> finished;
};

LibraryImports::LibraryImports(LibraryStore& store, Log log, ImportPipeline::Environment environment, QObject* parent)
    : QObject(parent),
      store_(store),
      log_(std::move(log)),
      environment_(environment),
      queue_(std::make_unique<SerialQueue>())
{
}

LibraryImports::~LibraryImports() = default;

bool LibraryImports::busy() const
{
    return !queue_->idle();
}

void LibraryImports::importFiles(std::vector<std::filesystem::path> files, std::optional<ChimeChoice> chime)
{
    auto run = std::make_shared<Run>();
    run->files = std::move(files);
    run->chime = std::move(chime);
    // The queue is this object's: it runs the operation only while this object exists.
    queue_->enqueue([this, run](std::function<void()> finished) {
        run->finished = std::move(finished);
        importNext(run);
    });
}

void LibraryImports::importNext(const std::shared_ptr<Run>& run)
{
    // Reached at once for an empty list of files, which still emits runFinished, with no lines.
    if (run->next >= run->files.size()) {
        progress_.reset();
        emit progressChanged();
        const auto lines = std::exchange(run->lines, {});
        auto finished = std::exchange(run->finished, {});
        emit runFinished(lines);
        if (finished)
            finished(); // the next run starts
        return;
    }
    // With 3 files, the first pass takes index 0 and leaves next at 1, so the progress reads 1 of
    // 3.
    const std::filesystem::path file = run->files[run->next++];
    progress_ = Progress{run->next, run->files.size()};
    emit progressChanged();
    ImportPipeline::importAudio(
        file, store_, std::nullopt, SourceKind::imported, std::nullopt,
        [self = QPointer<LibraryImports>(this), run,
         file](std::expected<ImportPipeline::ImportResult, ImportPipeline::ImportError> result) {
            if (!self)
                return; // the owner is gone; the pipeline has kept what it stored
            const std::string name = file.filename().string();
            std::optional<QUuid> settled;
            if (!result) {
                run->lines.push_back({ImportRunLine::Kind::failed, name, name + ": " + result.error().description});
                if (self->log_)
                    self->log_("Couldn't import " + name + ": " + result.error().description);
            } else if (result->kind == ImportPipeline::ImportResult::Kind::added && result->announcement) {
                const auto& added = result->announcement;
                settled = added->id;
                // The pipeline has already saved the row, so the chime is a separate change with
                // its own save. A matched row does not come through here and keeps the chime it
                // had.
                if (run->chime) {
                    self->store_.context().modify(added,
                                                  [&](Announcement& a) { a.chimeOverrideRaw = run->chime->raw(); });
                    self->store_.save();
                }
                if (self->log_)
                    self->log_(importLogLine(*added));
            } else if (result->announcement) {
                settled = result->announcement->id;
                run->lines.push_back({ImportRunLine::Kind::alreadyThere, name,
                                      name + " is already in the library as \"" + result->announcement->title + "\"."});
            }
            if (settled)
                emit self->fileSettled(*settled);
            self->importNext(run);
        },
        environment_);
}

} // namespace orvane
