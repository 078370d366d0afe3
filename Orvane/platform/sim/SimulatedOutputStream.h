#pragma once
// An output stream without a device: while running, the main executor pulls one period
// (10 ms, 480 frames) at a time on its clock and the stream records every device channel, so
// tests measure what a device would have played; it may render some periods ahead of what it
// plays, as a sound server buffers. A stream allowed to rest plays one more period and then stops
// its clock (nothing is recorded while it rests) until rest ends. Scripted faults: a failing
// start, a start that leaves the stream not running, the device vanishing, a configuration change
// and a refused channel map, render pulls that come late; the device changing its rate. Main thread only: here the
// render callback runs on the main thread.

#include "Orvane/platform/AudioOutputStream.h"

#include <algorithm>
#include <optional>

namespace orvane {

class MainExecutor;

class SimulatedOutputStream final : public AudioOutputStream {
public:
    static constexpr std::uint32_t kPeriodFrames = 480;

    // `deviceExists` answers whether a uid names a device (an unknown one fails open with
    // badDevice); without it every uid exists.
    explicit SimulatedOutputStream(MainExecutor& executor, std::function<bool(const std::string&)> deviceExists = {});
    ~SimulatedOutputStream() override;

    // --- scripting ------------------------------------------------------------------------
    // Every later start fails with this status (0: starts succeed again).
    void setStartFailure(OSStatus status) { startFailure_ = status; }
    // Every later start succeeds but leaves the stream not running.
    void setStartsStopped(bool stopped) { startsStopped_ = stopped; }
    // Every later channel map is refused with this status (0: accepted again).
    void setChannelMapFailure(OSStatus status) { mapFailure_ = status; }
    // The device goes away: the stream stops and reports a configuration change.
    void vanish();
    // The device's format changed: reported; the stream keeps running.
    void changeConfiguration();
    // The device runs at another rate (Hz): reported (rateChanged); the stream keeps running.
    void changeRate(double rate);
    // The render side is late: the next `periods` periodic pulls do not come in time, so the
    // device plays silence for them and counts one underrun.
    void delayPulls(int periods) { latePeriods_ = periods; }
    // Whether the executor pulls periods by itself (on by default).
    void setAutoPull(bool on) { autoPull_ = on; }
    // The device renders this many periods ahead of what it plays, like a sound server's buffer
    // (0 by default: each period plays what it pulls). flush drops them.
    void setBufferedPeriods(int periods) { bufferedPeriods_ = std::max(periods, 0); }
    // Frames rendered and not yet played.
    std::size_t bufferedFrames() const { return ahead_.empty() ? 0 : ahead_[0].size(); }

    // --- what the device saw --------------------------------------------------------------
    // Pulls frames as the device would; nothing while not running.
    void pullFrames(std::uint32_t frames);
    // One period as the device's clock asks for it (what the executor runs).
    void period();
    // Every recorded frame of each device channel since open or the last clear.
    const std::vector<std::vector<float>>& recorded() const { return recorded_; }
    void clearRecorded();
    int startCount() const { return starts_; }
    int openCount() const { return opens_; }

    // --- AudioOutputStream ----------------------------------------------------------------
    HardwareResult<void> open(const std::string& uid, std::uint32_t deviceChannels) override;
    HardwareResult<void> start() override;
    void stop() override;
    bool isRunning() const override { return running_; }
    HardwareResult<void> setChannelMap(const std::vector<std::int32_t>& map) override;
    void setRestAllowed(bool allowed) override;
    void flush() override;

private:
    void startClock();
    void stopClock();
    void render(std::uint32_t frames, std::vector<std::vector<float>>& into);

    MainExecutor& executor_;
    std::function<bool(const std::string&)> deviceExists_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool open_ = false;
    bool running_ = false;
    bool autoPull_ = true;
    int latePeriods_ = 0;
    int bufferedPeriods_ = 0;
    OSStatus startFailure_ = 0;
    bool startsStopped_ = false;
    OSStatus mapFailure_ = 0;
    std::optional<std::uint64_t> timer_;
    std::vector<std::vector<float>> recorded_;
    std::vector<std::vector<float>> ahead_; // rendered, not yet played
    std::vector<std::vector<float>> scratch_;
    int starts_ = 0;
    int opens_ = 0;
};

} // namespace orvane
