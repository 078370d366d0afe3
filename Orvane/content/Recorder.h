#pragma once
// Records a spoken announcement from the default input into "ld-rec-<UUID>.caf" in the
// temporary folder after asking for microphone permission and counting the operator in with
// 3, 2, 1 (one second each); while recording it publishes the elapsed time and the input level
// every 0.05 s; after stop it holds the take until the sheet saves it, records again or
// discards it. One per record sheet.
//
// Main thread only. The count-in and the meter run on the MainExecutor; a permission answer
// from another thread is brought back to it. After the count-in the input starts without
// waiting on the sound server: the state stays at the count-in's last number until the input
// says the recording runs (recording) or why it did not (failed).

#include "Orvane/content/TemporaryFiles.h"
#include "Orvane/platform/AudioRecorder.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

class MainExecutor;

class Recorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(float levelDB READ levelDB NOTIFY levelDBChanged)

public:
    struct State {
        enum class Kind { idle, countIn, recording, recorded, failed, denied };
        Kind kind = Kind::idle;
        int count = 0;              // countIn: 3, 2 or 1
        std::filesystem::path take; // recorded
        std::string message;        // failed: why

        static State idle() { return {}; }
        static State countIn(int n) { return {Kind::countIn, n, {}, {}}; }
        static State recording() { return {Kind::recording, 0, {}, {}}; }
        static State recorded(std::filesystem::path file) { return {Kind::recorded, 0, std::move(file), {}}; }
        static State failed(std::string why) { return {Kind::failed, 0, {}, std::move(why)}; }
        static State denied() { return {Kind::denied, 0, {}, {}}; }
        bool operator==(const State&) const = default;
    };

    static constexpr float kSilenceDB = -160.0f;

    Recorder(MainExecutor& executor, AudioRecorder& input,
             std::filesystem::path temporaryFolder = userTemporaryFolder(), QObject* parent = nullptr);
    ~Recorder() override;

    const State& state() const { return state_; }
    double elapsed() const { return elapsed_; }
    float levelDB() const { return levelDB_; }

    // Asks for permission, counts in, then records. A take being recorded or held is
    // discarded first; an earlier count-in is cancelled.
    void start();
    // Ends the count-in (idle) or the recording (recorded with the take).
    void stop();
    // Ends whatever runs and deletes the take; idle.
    void discard();

signals:
    void stateChanged();
    void elapsedChanged();
    void levelDBChanged();

private:
    void setState(State state);
    void setElapsed(double seconds);
    void setLevelDB(float level);
    void cancelCountIn();
    void countIn(std::uint64_t token, int number);
    void beginRecording();
    void recordingStarted(std::expected<void, RecordingStartError> answer);
    // Ends a start the input has not answered, and deletes its file.
    void abandonStart();
    void meterTick();

    MainExecutor& executor_;
    AudioRecorder& input_;
    std::filesystem::path temporaryFolder_;
    State state_;
    double elapsed_ = 0;
    float levelDB_ = kSilenceDB;
    std::optional<std::filesystem::path> starting_;  // the take whose start has no answer yet
    std::optional<std::filesystem::path> recording_; // the take being recorded
    std::optional<std::uint64_t> timer_;             // the meter while recording
    std::optional<std::uint64_t> countStep_;         // the count-in's next second
    std::uint64_t countToken_ = 0;                   // the current start; earlier ones are cancelled
    std::shared_ptr<Recorder*> alive_;               // for answers that arrive after destruction
};

} // namespace orvane
