#pragma once
// The library's runs of audio file imports, kept by an owner that outlives every page that
// starts them (the application object), so a run goes on when the operator leaves the page.
//
// A run is the files of one call of importFiles; runs queue and never interleave, and the files
// of a run import one after another through ImportPipeline::importAudio. Each new announcement
// gets the run's chime and one operator log line. Whoever shows the runs (the library page, while
// it exists) follows them through the signals: the progress, each file that came in or matched,
// and the lines the operator must read at the end of a run.
//
// Main thread. The store and the log outlive this object; a pipeline answer that arrives after
// this object is gone is dropped.

#include "Orvane/content/ImportPipeline.h"
#include "Orvane/model/values/ChimeChoice.h"

#include <QObject>
#include <QUuid>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class LibraryStore;
class SerialQueue;

// A file of a run that did not come in as a new announcement, for the operator to read.
struct ImportRunLine {
    enum class Kind { alreadyThere, failed };
    Kind kind = Kind::alreadyThere;
    std::string file; // the file's name, with its extension
    std::string text; // "a.wav is already in the library as "A".", "b.txt: <reason>"
};

class LibraryImports : public QObject {
    Q_OBJECT

public:
    using Log = std::function<void(const std::string& line)>;
    // The file being imported (from 1) and the files of its run.
    struct Progress {
        std::size_t current = 0;
        std::size_t count = 0;
        bool operator==(const Progress&) const = default;
    };

    LibraryImports(LibraryStore& store, Log log, ImportPipeline::Environment environment = {},
                   QObject* parent = nullptr);
    ~LibraryImports() override;

    // Queues a run of the files; a new announcement gets `chime` as its override when set.
    void importFiles(std::vector<std::filesystem::path> files, std::optional<ChimeChoice> chime);
    // A run imports or waits.
    bool busy() const;
    // The file of the run importing now; none between runs.
    std::optional<Progress> progress() const { return progress_; }

signals:
    void progressChanged();
    // A file of a run came in as a new announcement or matched an existing one: its id.
    void fileSettled(const QUuid& announcement);
    // A run ended (progress already cleared): the lines for the operator, one a file that
    // matched or failed; empty when every file was new.
    void runFinished(const std::vector<ImportRunLine>& lines);

private:
    struct Run;
    void importNext(const std::shared_ptr<Run>& run);

    LibraryStore& store_;
    Log log_;
    ImportPipeline::Environment environment_;
    std::unique_ptr<SerialQueue> queue_;
    std::optional<Progress> progress_;
};

// The log line of a new import: "Imported <title>: m:ss, -16.0 LUFS, peak -1.0 dBFS".
std::string importLogLine(const Announcement& announcement);

} // namespace orvane
