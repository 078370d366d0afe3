#pragma once
// A capture stream without a device: tests push frames, which reach the capture callback while
// it runs; scripted faults as the output stream has them. As a server's stream does, start
// returns with the stream opening and the executor's next turn says started (or startFailed with
// the scripted status). Main thread only.

#include "Orvane/platform/AudioInputStream.h"

#include <memory>
#include <vector>

namespace orvane {

class MainExecutor;

class SimulatedInputStream final : public AudioInputStream {
public:
    explicit SimulatedInputStream(MainExecutor& executor, std::uint32_t channels = 1)
        : executor_(executor), channels_(channels)
    {
    }
    ~SimulatedInputStream() override { *alive_ = false; }

    void setStartFailure(OSStatus status) { startFailure_ = status; }
    void setOpenFailure(OSStatus status) { openFailure_ = status; }
    void vanish();
    // Delivers frames (one list per channel) while running.
    void push(const std::vector<std::vector<float>>& channels);

    HardwareResult<void> open(const std::string& uid) override;
    HardwareResult<void> start() override;
    void stop() override
    {
        running_ = false;
        ++attempt_;
    }
    bool isRunning() const override { return running_; }
    bool opening() const { return running_ && !started_; }
    std::uint32_t channels() const override { return started_ ? channels_ : 0; }

private:
    MainExecutor& executor_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::uint32_t channels_;
    bool open_ = false;
    bool running_ = false;
    bool started_ = false;
    int attempt_ = 0; // voids the answer of a start that a stop or later start replaced
    OSStatus startFailure_ = 0;
    OSStatus openFailure_ = 0;
};

} // namespace orvane
