/*
 * Drives the render callback from a repeating executor task and keeps what it produced per device
 * channel. open() binds the device and sizes the buffers, start() sets the clock going, and each
 * tick runs period(), which either pulls directly into the record, plays through the ahead_
 * buffer, or records silence when pulls are late. Resting cancels the timer while the stream still
 * counts as running, and withdrawing the permission to rest starts it again.
 */
#include "Orvane/platform/sim/SimulatedOutputStream.h"

#include "Orvane/base/MainExecutor.h"

namespace orvane {

SimulatedOutputStream::SimulatedOutputStream(MainExecutor& executor,
                                             std::function<bool(const std::string&)> deviceExists)
    : executor_(executor), deviceExists_(std::move(deviceExists))
{
}

SimulatedOutputStream::~SimulatedOutputStream()
{
    *alive_ = false;
    if (timer_)
        executor_.cancel(*timer_);
}

HardwareResult<void> SimulatedOutputStream::open(const std::string& uid, std::uint32_t deviceChannels)
{
    // Comes before the device check, so even a failed open leaves the stream stopped.
    stop();
    if (deviceExists_ && !deviceExists_(uid))
        return std::unexpected(audioStatus::badDevice);
    bind(uid, deviceChannels);
    open_ = true;
    ++opens_;
    clearRecorded();
    // The parameter hides the base class's method of the same name, hence this->. Each scratch
    // channel holds kMaxFrames, the largest chunk render() asks for.
    scratch_.assign(this->deviceChannels(), std::vector<float>(kMaxFrames));
    return {};
}

HardwareResult<void> SimulatedOutputStream::start()
{
    // Counted before any check, so startCount() includes failed starts.
    ++starts_;
    if (!open_)
        return std::unexpected(audioStatus::illegalOperation);
    // Asked again because the device may have gone since open().
    if (deviceExists_ && !deviceExists_(deviceUID()))
        return std::unexpected(audioStatus::badDevice);
    if (startFailure_ != 0)
        return std::unexpected(startFailure_);
    if (startsStopped_)
        return {};
    running_ = true;
    startClock();
    return {};
}

void SimulatedOutputStream::stop()
{
    running_ = false;
    ahead_.clear();
    stopClock();
}

void SimulatedOutputStream::startClock()
{
    setResting(false);
    // A clock already ticking is kept, so repeated starts do not add a second timer and double the
    // pace.
    if (!timer_)
        timer_ = executor_.repeating(Milliseconds(10), [this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock() || !running_ || !autoPull_)
                return;
            period();
            if (restAllowed()) {
                // stopClock() clears the resting flag, so setResting(true) has to follow it.
                stopClock();
                ahead_.clear(); // silence: the owner allows rest only then
                setResting(true);
            }
        });
}

void SimulatedOutputStream::stopClock()
{
    setResting(false);
    if (timer_)
        executor_.cancel(*timer_);
    timer_.reset();
}

void SimulatedOutputStream::setRestAllowed(bool allowed)
{
    if (allowed == restAllowed())
        return;
    AudioOutputStream::setRestAllowed(allowed);
    // Only withdrawing the permission acts here; granting it takes effect after the next tick's
    // period.
    if (!allowed && running_)
        startClock();
}

HardwareResult<void> SimulatedOutputStream::setChannelMap(const std::vector<std::int32_t>& map)
{
    if (mapFailure_ != 0)
        return std::unexpected(mapFailure_);
    return AudioOutputStream::setChannelMap(map);
}

void SimulatedOutputStream::vanish()
{
    // The stream is stopped at once, but the owner hears of it on a later executor turn. The weak
    // pointer lets that task outlive the stream harmlessly.
    stop();
    executor_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock())
            report(StreamEvent::configurationChanged);
    });
}

void SimulatedOutputStream::changeConfiguration()
{
    executor_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock())
            report(StreamEvent::configurationChanged);
    });
}

void SimulatedOutputStream::changeRate(double rate)
{
    executor_.post([this, alive = std::weak_ptr<bool>(alive_), rate] {
        if (alive.lock())
            report(StreamEvent::rateChanged, rate);
    });
}

void SimulatedOutputStream::pullFrames(std::uint32_t frames)
{
    if (running_)
        render(frames, recorded_);
}

void SimulatedOutputStream::render(std::uint32_t frames, std::vector<std::vector<float>>& into)
{
    std::vector<float*> pointers(scratch_.size());
    for (std::size_t c = 0; c < scratch_.size(); ++c)
        pointers[c] = scratch_[c].data();
    // stop() and flush() empty ahead_ down to its channel lists, so they are made again here
    // before appending.
    into.resize(scratch_.size());
    while (frames > 0) {
        // Requests beyond kMaxFrames are split so that a pull never overruns the scratch buffers.
        const std::uint32_t n = std::min(frames, kMaxFrames);
        pull(pointers, n);
        for (std::size_t c = 0; c < scratch_.size(); ++c)
            into[c].insert(into[c].end(), scratch_[c].begin(), scratch_[c].begin() + n);
        frames -= n;
    }
}

void SimulatedOutputStream::flush()
{
    ahead_.clear();
}

void SimulatedOutputStream::period()
{
    if (!running_)
        return;
    if (latePeriods_ <= 0) {
        if (bufferedPeriods_ == 0) {
            pullFrames(kPeriodFrames);
            return;
        }
        // Keeps the buffer full, then plays its oldest period.
        const std::size_t want = std::size_t(bufferedPeriods_ + 1) * kPeriodFrames;
        if (bufferedFrames() < want)
            render(std::uint32_t(want - bufferedFrames()), ahead_);
        for (std::size_t c = 0; c < ahead_.size(); ++c) {
            recorded_[c].insert(recorded_[c].end(), ahead_[c].begin(), ahead_[c].begin() + kPeriodFrames);
            ahead_[c].erase(ahead_[c].begin(), ahead_[c].begin() + kPeriodFrames);
        }
        return;
    }
    // The device's clock runs on: it plays what it has, nothing.
    for (auto& channel : recorded_)
        channel.insert(channel.end(), kPeriodFrames, 0.0f);
    // Counted once, when the delay runs out: delayPulls(2) records 960 silent frames per channel
    // and one underrun.
    if (--latePeriods_ == 0)
        countUnderrun();
}

void SimulatedOutputStream::clearRecorded()
{
    // Leaves one empty list per channel rather than no lists, since period() indexes recorded_ by
    // channel.
    recorded_.assign(deviceChannels(), {});
}

} // namespace orvane
