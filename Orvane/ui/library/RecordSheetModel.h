#pragma once
// The record sheet's logic over its Recorder: what the recorder area and the buttons show in
// each state, the level bar, the take's waveform and trim with its guards, listening, and the
// save that cuts the kept part and imports it as a recorded announcement. The save fetches the
// new announcement again before writing its chime. The sheet writes no log line, toast or
// event. Main thread.

#include "Orvane/content/ImportPipeline.h"
#include "Orvane/content/Recorder.h"
#include "Orvane/model/values/ChimeChoice.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class LibraryStore;

class RecordSheetModel : public QObject {
    Q_OBJECT

public:
    // The default input's name; none when there is no input device.
    using InputName = std::function<std::optional<std::string>()>;
    using Preview = std::function<std::optional<std::string>(const std::filesystem::path&)>;

    RecordSheetModel(LibraryStore& store, Recorder& recorder, InputName inputName, Preview preview,
                     std::filesystem::path temporaryFolder, ImportPipeline::Environment importEnvironment = {},
                     QObject* parent = nullptr);

    std::string title;
    std::optional<ChimeChoice> chime;
    double trimStart = 0;
    double trimEnd = 0;
    double duration() const { return duration_; }
    const std::vector<float>& waveform() const { return waveform_; }
    const std::optional<std::string>& error() const { return error_; }
    bool saving() const { return saving_; }
    bool closed() const { return closed_; }

    std::string inputLine() const;
    // The recorder area's text: the idle hint, the count, the elapsed m:ss, the failure, the
    // denial; empty while a take is shown.
    std::string areaText() const;
    // (level + 60) / 60 held to 0…1.
    static double levelBar(double levelDB);
    // The buttons right of the flexible space, in order.
    std::vector<std::string> buttons() const;
    bool canSave() const;
    // "%.1f s"
    static std::string secondsText(double seconds);
    // The slider range's end: the duration, at least 0.01.
    double sliderEnd() const { return duration_ > 0.01 ? duration_ : 0.01; }

    // A drag on a slider begins or ends.
    void guardStart();
    void guardEnd();

    void record();
    void stop();
    void recordAgain();
    void cancel();
    void listen();
    void save();

signals:
    void changed();

private:
    void onRecorderState();
    void loadTake(const std::filesystem::path& take);
    std::string inputName() const;

    LibraryStore& store_;
    Recorder& recorder_;
    InputName inputName_;
    Preview preview_;
    std::filesystem::path temporaryFolder_;
    ImportPipeline::Environment importEnvironment_;
    std::optional<std::filesystem::path> loaded_;
    double duration_ = 0;
    std::vector<float> waveform_;
    std::optional<std::string> error_;
    bool saving_ = false;
    bool closed_ = false;
};

} // namespace orvane
