#pragma once
// An audio recorder that records nothing: permission, its answer, creation and start failures
// and the level are what the test sets. A started recording creates an empty file at its path
// (so a test can see it kept or deleted) and records every call. It answers a start at once,
// from inside start (the handler's owner brings the answer to a task of its own).

#include "Orvane/platform/AudioRecorder.h"

#include <fstream>
#include <optional>
#include <vector>

namespace orvane {

class SimulatedAudioRecorder final : public AudioRecorder {
public:
    MicrophonePermission status = MicrophonePermission::authorized;
    // The operator's answer to a request; none keeps it waiting until answerRequest().
    std::optional<bool> answer = true;
    std::optional<std::string> createFailure; // start fails with cannotCreate and this text
    bool refusesToStart = false;              // the answer to start: refused, with this text
    std::string refusal;
    bool answersLater = false; // start's answer waits for answerStart(), as a server's may
    float level = -160;
    double time = 0;

    int requests = 0;
    std::vector<std::filesystem::path> starts;
    int stops = 0;
    bool recording = false;

    MicrophonePermission permission() const override { return status; }
    void requestPermission(std::function<void(bool)> reply) override
    {
        ++requests;
        if (answer)
            reply(*answer);
        else
            pending_ = std::move(reply);
    }
    // Gives the answer a start held back (answersLater).
    void answerStart()
    {
        if (auto answer = std::exchange(heldAnswer_, std::nullopt))
            reportStart(std::move(*answer));
    }
    void answerRequest(bool granted)
    {
        if (auto reply = std::exchange(pending_, nullptr))
            reply(granted);
    }

    std::expected<void, RecordingStartError> start(const std::filesystem::path& file,
                                                   const RecordingSettings& settings) override
    {
        starts.push_back(file);
        lastSettings = settings;
        if (createFailure)
            return std::unexpected(RecordingStartError{RecordingStartError::Kind::cannotCreate, *createFailure});
        if (refusesToStart) {
            answerStartWith(std::unexpected(RecordingStartError{RecordingStartError::Kind::refused, refusal}));
            return {};
        }
        std::ofstream{file};
        recording = true;
        answerStartWith({});
        return {};
    }
    void stop() override
    {
        ++stops;
        heldAnswer_.reset();
        recording = false;
    }
    double currentTime() const override { return time; }
    float peakPowerDB(int) override { return level; }

    RecordingSettings lastSettings;

private:
    void answerStartWith(std::expected<void, RecordingStartError> result)
    {
        if (answersLater)
            heldAnswer_ = std::move(result);
        else
            reportStart(std::move(result));
    }

    std::function<void(bool)> pending_;
    std::optional<std::expected<void, RecordingStartError>> heldAnswer_;
};

} // namespace orvane
