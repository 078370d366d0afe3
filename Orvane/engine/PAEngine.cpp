#include "Orvane/engine/PAEngine.h"

#include "Orvane/base/Clock.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/engine/LoopFeed.h"
#include "Orvane/engine/MicTap.h"
#include "Orvane/engine/MonitorSink.h"
#include "Orvane/engine/ProgramTap.h"
#include "Orvane/engine/Renderer.h"
#include "Orvane/engine/WakeThread.h"
#include "Orvane/platform/AudioInputStream.h"
#include "Orvane/platform/AudioOutputStream.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <fmt/format.h>

#include <utility>

namespace orvane {

bool PAEngine::CrossfadeBypass::set(bool bypass)
{
    if (bypass == bypassed)
        return false;
    bypassed = bypass;
    wet = bypass ? 0.0f : 1.0f;
    dry = bypass ? 1.0f : 0.0f;
    return true;
}

PAEngine::PAEngine(AudioHardware& hardware, std::unique_ptr<AudioOutputStream> output, const Clock& clock,
                   MainExecutor& executor, Options options, QObject* parent)
    : QObject(parent),
      hardware_(hardware),
      output_(std::move(output)),
      clock_(clock),
      executor_(executor),
      options_(options),
      renderer_(std::make_unique<Renderer>()),
      monitorSink_(std::make_unique<MonitorSink>())
{
    chain_ = ProcessingChain::flat();

    // The tap's publications cross to the main thread; without the thread, pumpTap runs here.
    std::function<void(MeterTap::Level)> publish;
    if (options_.tapThread)
        publish = [this](MeterTap::Level level) {
            meterPeakDB_.store(level.peakDB, std::memory_order_relaxed);
            meterRMSDB_.store(level.rmsDB, std::memory_order_relaxed);
            if (!meterFollowed_.load(std::memory_order_relaxed))
                return;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The level is the latest one, read now; the reports are drained with it.
                    if (isPlaying_ || !zoneJobs_.empty())
                        drainRenderReports();
                    emit meterChanged();
                },
                Qt::QueuedConnection);
        };
    else
        publish = [this](MeterTap::Level level) { setMeter(level.peakDB, level.rmsDB); };
    tap_ = std::make_unique<ProgramTap>(renderer_->tapRing(), clock_, std::move(publish));
    tap_->setMonitor(monitorSink_.get());
    monitorSink_->onChange = [this] { followTapPace(); };

    if (output_) {
        output_->setRenderCallback(
            [renderer = renderer_.get()](std::span<float* const> channels, std::uint32_t frames) {
                renderer->render(channels, frames);
            });
        output_->setEventHandler([this, alive = std::weak_ptr<int>(alive_)](StreamEvent event, double value) {
            // Handled as a main-thread task of its own.
            executor_.post([this, alive, event, value] {
                if (!alive.lock())
                    return;
                switch (event) {
                case StreamEvent::bufferRaised:
                    bufferRaised(value);
                    return;
                case StreamEvent::rateChanged:
                    outputRateReported(value);
                    return;
                case StreamEvent::configurationChanged:
                    configurationChanged();
                    return;
                case StreamEvent::startFailed:
                    outputStartFailed(output_->startFailure());
                    return;
                case StreamEvent::started:
                    return;
                }
            });
        });
    }

    renderer_->onWork = [this] { wakeDrain(); };
    connectGraph();
    applyChain(chain_);
    initLive();
    if (options_.tapThread) {
        renderer_->setTapWake(tap_->waker());
        tap_->startThread();
        // The end of a play is handled as soon as the stream's thread rendered it, whatever the
        // drain's period.
        reportWake_ = std::make_unique<WakeThread>();
        renderer_->setReportWake(reportWake_.get());
        reportWake_->start([this] {
            QMetaObject::invokeMethod(
                this, [this] { drainRenderReports(); }, Qt::QueuedConnection);
        });
    }
}

PAEngine::~PAEngine()
{
    alive_.reset();
    monitorSink_->onChange = nullptr;
    renderer_->onWork = nullptr;
    executor_.cancel(drainTimer_);
    shutdownLive();
    if (output_)
        output_->stop();
    tap_->stopThread();
    if (reportWake_)
        reportWake_->stop();
    renderer_->setActive(false);
}

void PAEngine::say(const std::string& line)
{
    if (log)
        log(line);
}

void PAEngine::report(SystemEventNote note)
{
    if (onEvent)
        onEvent(note);
}

void PAEngine::started(const PlayRequest& request)
{
    if (output_)
        dropoutMarks_[request.id] = output_->underruns();
    wakeDrain();
    if (onPlaybackStarted)
        onPlaybackStarted(request);
}

void PAEngine::ended(const PlayRequest& request, PlayOutcome outcome)
{
    noteDropouts(request);
    if (onPlaybackEnded)
        onPlaybackEnded(request, outcome);
}

void PAEngine::noteDropouts(const PlayRequest& request)
{
    const auto mark = dropoutMarks_.find(request.id);
    if (mark == dropoutMarks_.end() || !output_)
        return;
    const std::uint64_t count = output_->underruns() - mark->second;
    dropoutMarks_.erase(mark);
    if (count > 0)
        say(fmt::format("{} dropout{} while playing \"{}\": the computer did not feed the sound in time", count,
                        count == 1 ? "" : "s", request.title));
    if (count != lastPlayDropouts_) {
        lastPlayDropouts_ = count;
        emit dropoutsChanged();
    }
}

void PAEngine::bufferRaised(double milliseconds)
{
    say(fmt::format("The sound ran dry on a busy computer: output buffer raised to {:.0f} ms until Orvane quits",
                    milliseconds));
}

void PAEngine::outputRateReported(double rate)
{
    reportedSampleRate_ = rate;
    if (!drainRunning())
        followOutputRate();
}

void PAEngine::followOutputRate()
{
    const double rate = std::exchange(reportedSampleRate_, 0);
    if (rate <= 0 || rate == pinnedSampleRate_ || !pinnedDeviceUID_)
        return;
    const double was = pinnedSampleRate_;
    pinnedSampleRate_ = rate;
    say(fmt::format("Output rate of {}: {} Hz (was {} Hz)", pinnedDeviceName_.value_or("the PA device"),
                    static_cast<long long>(rate), static_cast<long long>(was)));
    emit outputRateChanged();
}

void PAEngine::setRunning(bool running)
{
    if (running == isRunning_)
        return;
    isRunning_ = running;
    emit runningChanged();
}

void PAEngine::setPlaying(bool playing)
{
    if (playing == isPlaying_)
        return;
    isPlaying_ = playing;
    emit playingChanged();
}

void PAEngine::setMissing(bool missing)
{
    if (missing == deviceMissing_)
        return;
    deviceMissing_ = missing;
    emit deviceMissingChanged();
}

void PAEngine::setMemberUIDs(std::vector<std::string> uids)
{
    if (uids == memberUIDs_)
        return;
    memberUIDs_ = std::move(uids);
    emit memberUIDsChanged();
}

void PAEngine::publishWaiting()
{
    waiting_ = queue_.waiting;
    waiting_.insert(waiting_.end(), zoneScheduler_.held.begin(), zoneScheduler_.held.end());
}

void PAEngine::setMeter(float peakDB, float rmsDB)
{
    meterPeakDB_.store(peakDB, std::memory_order_relaxed);
    meterRMSDB_.store(rmsDB, std::memory_order_relaxed);
    emit meterChanged();
}

QStringList PAEngine::memberUIDList() const
{
    QStringList list;
    for (const auto& uid : memberUIDs_)
        list << QString::fromStdString(uid);
    return list;
}

QStringList PAEngine::playingZoneNameList() const
{
    QStringList list;
    for (const auto& name : playingZoneNames_)
        list << QString::fromStdString(name);
    return list;
}

std::expected<void, OSStatus> PAEngine::startStream()
{
    if (!output_)
        return std::unexpected(audioStatus::badObject);
    followLiveLatency();
    renderer_->setActive(true);
    auto started = output_->start();
    if (!started || !output_->isRunning()) {
        output_->stop();
        renderer_->setActive(false);
    }
    if (!started)
        return std::unexpected(started.error());
    return {};
}

void PAEngine::stopStream()
{
    if (output_)
        output_->stop();
    renderer_->setActive(false);
}

void PAEngine::followLiveLatency()
{
    // Armed push-to-talk is heard in the room as it is spoken: the output runs on the short
    // buffer then, and on the program's deeper one otherwise. An input still arming counts: the
    // output restarts as it arms, and takes a new buffer only then.
    if (output_)
        output_->setLatency(micEnabled_ || micStart_ == MicStart::arming ? OutputLatency::live
                                                                         : OutputLatency::program);
    renderer_->setTapAlways(micEnabled_); // the loop estimate needs the whole reference
    followLoopReference();
}

void PAEngine::followLoopReference()
{
    loopReferenceWanted_.store(micEnabled_ || remoteLiveOpen_, std::memory_order_relaxed);
    followTapPace();
}

void PAEngine::connectNotify(const QMetaMethod& signal)
{
    // A view that starts following the meter sees it move at once; one that stops is noticed
    // by the drain.
    if (signal == QMetaMethod::fromSignal(&PAEngine::meterChanged)) {
        meterFollowed_.store(true, std::memory_order_relaxed);
        renderer_->setTapHurried(true);
    }
}

void PAEngine::followTapPace()
{
    const bool followed = isSignalConnected(QMetaMethod::fromSignal(&PAEngine::meterChanged));
    meterFollowed_.store(followed, std::memory_order_relaxed);
    renderer_->setTapHurried(loopReferenceWanted_.load(std::memory_order_relaxed) || monitorSink_->ring() || followed);
}

void PAEngine::drainRenderReports()
{
    renderer_->drain([this](const RenderReport& report) { onRenderReport(report); });
    renderer_->live().collect();
    if (!options_.tapThread) {
        tap_->pump();
        micTap_->pump();
    }
}

bool PAEngine::drainNeeded() const
{
    return isPlaying_ || !zoneJobs_.empty() || micEnabled_ || remoteLiveOpen_ || renderer_->owesReports();
}

Milliseconds PAEngine::drainPeriod() const
{
    const bool liveTalk = micEnabled_ || remoteLiveOpen_;
    if (liveTalk || !reportWake_)
        return kDrainPeriod;
    // Lingering after the plays, the drain keeps the pace it always had there.
    constexpr Milliseconds lingerPeriod{100};
    return isPlaying_ || !zoneJobs_.empty() ? kPlayDrainPeriod : lingerPeriod;
}

void PAEngine::wakeDrain()
{
    drainIdle_ = Milliseconds{0};
    // Whatever reaches the render side may be sound: the output listens again. A resting
    // output fills its buffer the moment it wakes, so it wakes once the commands sent with this
    // one are in (a play sends several): the fill then starts with the play, not with silence.
    if (output_ && output_->restAllowed() && !outputWakePosted_) {
        outputWakePosted_ = true;
        executor_.post([this, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.lock())
                return;
            outputWakePosted_ = false;
            if (output_)
                output_->setRestAllowed(false);
        });
    }
    followTapPace();
    armDrain();
}

void PAEngine::wakeOutput()
{
    // A play's commands are all in: a resting output wakes now rather than from the posted wake,
    // so that what the main thread does next for the play (its log rows, the store's save,
    // which can wait on the disk for a long while on a busy machine) does not hold back its
    // first sound.
    if (output_ && output_->restAllowed())
        output_->setRestAllowed(false);
}

// Starts the drain timer at the period needed now, or restarts it when that changed.
void PAEngine::armDrain()
{
    const Milliseconds period = drainPeriod();
    if (drainTimer_ != 0 && drainTimerPeriod_ == period)
        return;
    executor_.cancel(drainTimer_);
    drainTimerPeriod_ = period;
    drainTimer_ = executor_.repeating(period, [this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.lock())
            return;
        drainRenderReports();
        // Lingers a little after the last need: the render side hands back what it let go of
        // a block or two later.
        if (drainNeeded()) {
            drainIdle_ = Milliseconds{0};
            followTapPace(); // a view may have started or stopped following the meter
            armDrain();      // live talk may have started or ended
        } else if (drainTimerPeriod_ != drainPeriod()) {
            drainIdle_ = Milliseconds{0}; // the plays ended: the linger counts from here
            armDrain();
        } else if ((drainIdle_ += drainTimerPeriod_) >= kDrainLinger) {
            executor_.cancel(drainTimer_);
            drainTimer_ = 0;
            // Nothing plays and nothing is on its way: the output may rest, unless the
            // keep-awake noise must keep a speaker from sleeping. A new rate of the device
            // is taken now, between plays.
            followOutputRate();
            if (output_ && master_.keepAwakeVolume == 0)
                output_->setRestAllowed(true);
        }
    });
}

bool PAEngine::outputResting() const
{
    return output_ && output_->resting();
}

void PAEngine::pumpTap()
{
    if (!options_.tapThread)
        tap_->pump();
}

void PAEngine::onRenderReport(const RenderReport& report)
{
    switch (report.kind) {
    case RenderReport::Kind::completed: {
        // Completions only start a main-thread task of their own.
        const std::uint64_t token = report.token;
        const std::uint8_t player = report.player;
        executor_.post([this, alive = std::weak_ptr<int>(alive_), token, player] {
            if (!alive.lock())
                return;
            if (player == renderPlayer::programVoice) {
                playbackFinished(token);
                return;
            }
            for (const auto& job : zoneJobs_)
                if (job.token == token) {
                    jobFinished(job.request.id, token);
                    return;
                }
        });
        return;
    }
    case RenderReport::Kind::compression:
        compression_ = report.amount;
        return;
    case RenderReport::Kind::playerTime:
        if (report.player == renderPlayer::programVoice)
            voiceTime_ = report.value;
        return;
    default:
        return;
    }
}

} // namespace orvane
