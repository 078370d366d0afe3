#pragma once
// The Voices pane's test: one sentence generated with the external command into
// "<temp>/ld-tts-<UUID>/speech.wav" and played on this computer. The folder, the command and the
// wait run on a worker; the outcome comes back to the main thread as one sentence. A test
// changes no option; the folder and the file are left in place. Main thread.

#include "Orvane/base/Async.h"

#include <QObject>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class AppModel;
class ProcessRunner;

class VoiceTest : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kSentence = "This is a test of the Orvane speech engine.";
    static constexpr const char* kWorked = "Worked: playing on this computer.";
    static constexpr std::chrono::seconds kTimeout{120};

    // Plays the generated file on this computer; the refusal's sentence when it cannot.
    using Play = std::function<std::expected<void, std::string>(const std::filesystem::path& file)>;

    struct Parts {
        BackgroundRunner& runner;
        ProcessRunner& processes;
        Play play;
        std::filesystem::path tempFolder = std::filesystem::temp_directory_path();
        std::string shell; // empty: the operator's login shell
        std::chrono::duration<double> timeout = kTimeout;
    };

    // Plays through the application's preview player, which refuses while the system output
    // is the PA device.
    static Play playThrough(AppModel& app);

    explicit VoiceTest(Parts parts, QObject* parent = nullptr);
    ~VoiceTest() override;

    bool testing() const { return testing_; }
    const std::optional<std::string>& result() const { return result_; }
    // The voice is the first of `voices`, the empty text when there is none. Does nothing
    // while a test runs.
    void start(const std::string& commandTemplate, const std::vector<std::string>& voices);

signals:
    void changed();

private:
    void finish(std::string outcome);

    Parts parts_;
    bool testing_ = false;
    std::optional<std::string> result_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane
