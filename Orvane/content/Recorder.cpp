/*
 * Takes one recording from the permission check through the count-in to a held take, and publishes
 * the changes as signals. start posts the permission step, countIn reposts itself from 3 down to
 * 1, beginRecording asks the input to start, and recordingStarted turns the answer into a running
 * meter or a failed state. Late answers are recognised by countToken_ during permission and
 * count-in, and by the path in starting_ once the input was asked; stop and discard change both.
 */
#include "Orvane/content/Recorder.h"

#include "Orvane/base/MainExecutor.h"

#include <chrono>

namespace orvane {

namespace {

constexpr Milliseconds kCountStep{1000};
constexpr Milliseconds kMeterInterval{50};

} // namespace

Recorder::Recorder(MainExecutor& executor, AudioRecorder& input, std::filesystem::path temporaryFolder, QObject* parent)
    : QObject(parent),
      executor_(executor),
      input_(input),
      temporaryFolder_(std::move(temporaryFolder)),
      alive_(std::make_shared<Recorder*>(this))
{
}

// The count step and the meter capture this without a liveness check, so they must be cancelled
// here. Answers from the input test alive_ instead.
Recorder::~Recorder()
{
    cancelCountIn();
    if (timer_)
        executor_.cancel(*timer_);
    abandonStart();
    if (recording_)
        input_.stop();
}

// Compares the whole state, so a count going from 3 to 2 emits, while setting idle twice is
// silent.
void Recorder::setState(State state)
{
    if (state_ == state)
        return;
    state_ = std::move(state);
    emit stateChanged();
}

void Recorder::setElapsed(double seconds)
{
    if (elapsed_ == seconds)
        return;
    elapsed_ = seconds;
    emit elapsedChanged();
}

void Recorder::setLevelDB(float level)
{
    if (levelDB_ == level)
        return;
    levelDB_ = level;
    emit levelDBChanged();
}

// The token moves on even when no step is pending: a permission question may still be open, and
// its answer carries the old token and is dropped.
void Recorder::cancelCountIn()
{
    ++countToken_;
    if (countStep_)
        executor_.cancel(*countStep_);
    countStep_.reset();
}

void Recorder::start()
{
    // A running recording or a held take would otherwise be left with its file and timer.
    if (state_.kind == State::Kind::recording || state_.kind == State::Kind::recorded)
        discard();
    cancelCountIn();
    const std::uint64_t token = countToken_;
    // Runs after start returns, as the count-in task does.
    countStep_ = executor_.postDelayed(Milliseconds(0), [this, token] {
        countStep_.reset();
        switch (input_.permission()) {
        case MicrophonePermission::authorized:
            countIn(token, 3);
            return;
        case MicrophonePermission::denied:
        case MicrophonePermission::restricted:
            setState(State::denied());
            return;
        case MicrophonePermission::notDetermined:
            break;
        }
        // The answer may come on another thread after this object is gone, so the executor is
        // captured by itself and alive is tested in the posted task.
        input_.requestPermission(
            [this, token, &executor = executor_, alive = std::weak_ptr<Recorder*>(alive_)](bool granted) {
                executor.post([this, token, granted, alive] {
                    if (!alive.lock() || token != countToken_)
                        return; // cancelled (stop, discard, a new start) or gone while the operator was asked
                    if (granted)
                        countIn(token, 3);
                    else
                        setState(State::denied());
                });
            });
    });
}

void Recorder::countIn(std::uint64_t token, int number)
{
    setState(State::countIn(number));
    countStep_ = executor_.postDelayed(kCountStep, [this, token, number] {
        countStep_.reset();
        if (token != countToken_)
            return;
        if (number > 1)
            countIn(token, number - 1);
        else
            beginRecording();
    });
}

void Recorder::beginRecording()
{
    const auto take = freshTemporaryPath(temporaryFolder_, "ld-rec-", ".caf");
    input_.setStartHandler([this, &executor = executor_, alive = std::weak_ptr<Recorder*>(alive_),
                            take](std::expected<void, RecordingStartError> answer) {
        // Handled as a task of its own, whether the input answered from inside start or later;
        // an answer for an earlier take is dropped.
        executor.post([this, alive, take, answer = std::move(answer)] {
            if (alive.lock() && starting_ == take)
                recordingStarted(answer);
        });
    });
    // Set before start, because recordingStarted ignores an answer while starting_ is empty. A
    // refusal returned here clears starting_, so a posted answer for the same take is then
    // dropped.
    starting_ = take;
    if (auto started = input_.start(take, RecordingSettings{48000, 1}); !started)
        recordingStarted(std::unexpected(started.error()));
}

void Recorder::recordingStarted(std::expected<void, RecordingStartError> answer)
{
    if (!starting_)
        return; // a start that stop or discard already ended
    if (!answer) {
        starting_.reset();
        setState(State::failed(answer.error().description.empty() ? "Recording could not start."
                                                                  : answer.error().description));
        return;
    }
    recording_ = *std::exchange(starting_, std::nullopt);
    // Zeroed before the state changes, so a listener to stateChanged does not read the previous
    // take's time.
    setElapsed(0);
    setState(State::recording());
    timer_ = executor_.repeating(kMeterInterval, [this] { meterTick(); });
}

// Clears starting_ before stopping the input, so an answer still on its way finds no start to
// finish. A failed removal is ignored, since the file may not exist yet.
void Recorder::abandonStart()
{
    if (!starting_)
        return;
    const auto take = *std::exchange(starting_, std::nullopt);
    input_.stop();
    std::error_code ignored;
    std::filesystem::remove(take, ignored);
}

void Recorder::meterTick()
{
    if (!recording_)
        return;
    setLevelDB(input_.peakPowerDB(0));
    setElapsed(input_.currentTime());
}

void Recorder::stop()
{
    cancelCountIn();
    abandonStart();
    if (timer_)
        executor_.cancel(*timer_);
    timer_.reset();
    if (recording_) {
        input_.stop();
        const auto take = *std::exchange(recording_, std::nullopt);
        setState(State::recorded(take));
    } else {
        setState(State::idle());
    }
}

// stop() turns a running recording into a recorded take, but replaces a take already held with
// idle. The path is therefore read before stop for a held take and after it for a running one.
void Recorder::discard()
{
    std::optional<std::filesystem::path> held;
    if (state_.kind == State::Kind::recorded)
        held = state_.take;
    stop();
    if (state_.kind == State::Kind::recorded)
        held = state_.take;
    if (held) {
        std::error_code ignored;
        std::filesystem::remove(*held, ignored);
    }
    setState(State::idle());
}

} // namespace orvane
