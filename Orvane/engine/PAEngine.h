#pragma once
// The one PA engine: everything the PA hears passes through its render graph, on the output
// device the operator pinned. This object lives on the main thread; it owns the Renderer (the
// graph the output stream's thread renders), the output stream, the program tap and the
// main-side view of every node's settings.
//
// Split by concern: PAEngine.cpp (construction, state, reports), PAEngineChain.cpp (the sound
// chain, meter, live path gain), PAEnginePinning.cpp (pin, loss, reconcile, configuration
// change), PAEngineZones.cpp (zones, channel map, matrix, zone sounds, job chains),
// PAEnginePlay.cpp (the parts of the play path pinning needs: stop, go idle, zone jobs).

#include "Orvane/audio/FeedbackGuard.h"
#include "Orvane/audio/LoopEstimator.h"
#include "Orvane/base/Clock.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/devices/PAOutputState.h"
#include "Orvane/engine/Dynamics.h"
#include "Orvane/engine/PinError.h"
#include "Orvane/engine/RenderMessages.h"
#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/model/sound/ZoneSound.h"
#include "Orvane/model/values/PlayOutcome.h"
#include "Orvane/model/values/SystemEventNote.h"
#include "Orvane/platform/AudioOutputStream.h"
#include "Orvane/playlogic/PlayQueue.h"
#include "Orvane/playlogic/StepEvent.h"
#include "Orvane/playlogic/ZoneScheduler.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace orvane {

class AudioInputStream;
class AudioOutputStream;
class EQFilter;
class Clock;
class LivePath;
class LoopFeed;
class MicTap;
class MainExecutor;
class MonitorSink;
class ProgramTap;
class RenderGraph;
class Renderer;
class WakeThread;

class PAEngine final : public QObject, public PAOutputState {
    Q_OBJECT
    Q_PROPERTY(QString pinnedDeviceUID READ pinnedDeviceUIDText NOTIFY pinnedDeviceChanged)
    Q_PROPERTY(QString pinnedDeviceName READ pinnedDeviceNameText NOTIFY pinnedDeviceChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(bool deviceMissing READ deviceMissing NOTIFY deviceMissingChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(float meterPeakDB READ meterPeakDB NOTIFY meterChanged)
    Q_PROPERTY(float meterRMSDB READ meterRMSDB NOTIFY meterChanged)
    Q_PROPERTY(bool abBypass READ abBypass WRITE setAbBypass NOTIFY abBypassChanged)
    Q_PROPERTY(bool musicPlaying READ musicPlaying NOTIFY musicPlayingChanged)
    Q_PROPERTY(QStringList memberUIDs READ memberUIDList NOTIFY memberUIDsChanged)
    Q_PROPERTY(QStringList playingZoneNames READ playingZoneNameList NOTIFY playingZoneNamesChanged)
    Q_PROPERTY(bool micEnabled READ micEnabled NOTIFY micChanged)
    Q_PROPERTY(bool micOpen READ micOpen NOTIFY micChanged)
    Q_PROPERTY(float micLevelDB READ micLevelDB NOTIFY micLevelChanged)
    Q_PROPERTY(bool remoteLiveOpen READ remoteLiveOpen NOTIFY remoteLiveChanged)
    Q_PROPERTY(bool micMutedForFeedback READ micMutedForFeedback NOTIFY feedbackChanged)
    Q_PROPERTY(bool feedbackSearch READ feedbackSearch WRITE setFeedbackSearch NOTIFY feedbackChanged)

public:
    // --- the nodes' settings, as the main thread set them last -------------------------------------
    struct EQBandSetting {
        ProcessingChain::EQBand::Kind kind = ProcessingChain::EQBand::Kind::parametric;
        double frequency = 1000;
        double gainDB = 0;
        double q = 1;
        float bandwidthOctaves = 1; // 1/q limited to 0.05 ... 5
        bool bypass = true;         // a band never set passes the sound unchanged
        bool operator==(const EQBandSetting&) const = default;
    };
    struct EQNode {
        std::vector<EQBandSetting> bands;
        float globalGainDB = 0;
        bool operator==(const EQNode&) const = default;
    };
    // wet 0 and dry 1 while bypassed; wet 1 and dry 0 otherwise. Switching is immediate.
    struct CrossfadeBypass {
        bool bypassed = false;
        float wet = 1;
        float dry = 0;
        // Stores and applies the flag only when it differs; true when it changed.
        bool set(bool bypass);
        bool operator==(const CrossfadeBypass&) const = default;
    };
    struct MasterChain {
        float mixerVolume = 1;
        float masterGainDB = 0; // the fixed stage: +6 dB once applied
        EQNode eq{std::vector<EQBandSetting>(8), 0};
        CrossfadeBypass eqBypass;
        CompressorParams compressor;
        CrossfadeBypass compressorBypass;
        LimiterParams limiter;
        float keepAwakeVolume = 0;
        bool trimBandBypassed = true;
        float trimGainDB = 0;
        bool referenceLevel = false; // a test tone plays: the chain passes it at unity
    };
    // One zone's nodes: its own chain, and the copy of the master chain its zone
    // jobs play through.
    struct ZoneBranch {
        float chimeVolume = 1;
        EQNode eq{std::vector<EQBandSetting>(8), 0};
        CompressorParams compressor;
        CrossfadeBypass compressorBypass;
        LimiterParams limiter;
        float ceilingGainDB = 0;
        float jobChimeVolume = 1;
        float jobVoiceVolume = 1;
        float jobMixVolume = 1;
        float jobMasterGainDB = 0;
        EQNode jobEQ{std::vector<EQBandSetting>(8), 0};
        CompressorParams jobCompressor;
        CrossfadeBypass jobCompressorBypass;
        LimiterParams jobLimiter;
        float jobTrimGainDB = 0;
    };
    struct ZoneJob {
        PlayRequest request;
        std::vector<int> branches;
        TimePoint startedAt;
        std::uint64_t token = 0;
    };
    // The matrix mixer's volumes (zones only): rows are input channels, columns output ones.
    struct Matrix {
        float masterVolume = 1;
        std::vector<float> inputVolumes;
        std::vector<float> outputVolumes;
        std::vector<std::vector<float>> gains; // rows × columns
    };
    enum class ReconcileAction { none, markMissing, repin };
    struct Reconcile {
        ReconcileAction action = ReconcileAction::none;
        std::optional<AudioDevice> device; // with repin
        bool operator==(const Reconcile&) const = default;
    };
    struct Options {
        // Read the program tap on a thread of its own; off: pumpTap on the main thread.
        bool tapThread = true;
        // Whether the matrix mixer can be had; without it zones play through the channel map.
        bool matrixAvailable = true;
    };

    PAEngine(AudioHardware& hardware, std::unique_ptr<AudioOutputStream> output, const Clock& clock,
             MainExecutor& executor, Options options, QObject* parent = nullptr);
    PAEngine(AudioHardware& hardware, std::unique_ptr<AudioOutputStream> output, const Clock& clock,
             MainExecutor& executor, QObject* parent = nullptr)
        : PAEngine(hardware, std::move(output), clock, executor, Options{}, parent)
    {
    }
    ~PAEngine() override;

    // --- reports to the owner, always on the main thread --------------------------------------------
    std::function<void(const std::string&)> log;
    std::function<void(const SystemEventNote&)> onEvent;
    std::function<void(const PlayRequest&)> onPlaybackStarted;
    std::function<void(const PlayRequest&, PlayOutcome)> onPlaybackEnded;

    // --- PAOutputState -----------------------------------------------------------------------------
    std::optional<std::string> pinnedDeviceUID() const override { return pinnedDeviceUID_; }
    std::optional<std::string> pinnedDeviceName() const override { return pinnedDeviceName_; }
    bool isRunning() const override { return isRunning_; }
    bool deviceMissing() const override { return deviceMissing_; }
    std::vector<std::string> memberUIDs() const override { return memberUIDs_; }
    void setMemberUIDs(std::vector<std::string> uids);

    // --- published state ----------------------------------------------------------------------------
    bool isPlaying() const { return isPlaying_; }
    const std::optional<PlayRequest>& nowPlaying() const { return nowPlaying_; }
    const std::optional<TimePoint>& playStartedAt() const { return playStartedAt_; }
    const std::vector<PlayRequest>& waiting() const { return waiting_; }
    // The latest level, whether or not a view follows the meter (meterChanged is emitted only
    // while one does).
    float meterPeakDB() const { return meterPeakDB_.load(std::memory_order_relaxed); }
    float meterRMSDB() const { return meterRMSDB_.load(std::memory_order_relaxed); }
    bool musicPlaying() const { return musicPlaying_; }
    const std::vector<std::string>& playingZoneNames() const { return playingZoneNames_; }
    const std::vector<ZoneJob>& zoneJobs() const { return zoneJobs_; }
    int deviceOutputChannels() const { return deviceOutputChannels_; }
    // The pinned device's rate as the engine knows it (Hz; 0 before a pin). A device that comes
    // back from its idle suspension at another rate keeps its pin: the server converts the
    // program, and the engine takes the new rate between plays (outputRateChanged).
    double pinnedSampleRate() const { return pinnedSampleRate_; }

    // --- sound chain ---------------------------------------------------------------------
    const ProcessingChain& chain() const { return chain_; }
    void setChain(const ProcessingChain& chain);
    bool abBypass() const { return abBypass_; }
    void setAbBypass(bool bypass);
    // Puts the chain's values into the nodes; does not store it.
    void applyChain(const ProcessingChain& chain);
    // The master compressor's gain reduction now, dB >= 0; 0 while it is off or A/B bypassed.
    float compressionAmount();
    // The electrical gain from a live source's tap to the PA at a frequency, from the chain as
    // it is now (captured).
    std::function<double(double)> livePathGain() const;
    void setKeepAwakeVolume(float volume);
    void setMusicPlaying(bool music);
    // While a test tone plays on the program path the chain passes it at unity.
    void setReferenceLevel(bool on);
    const MasterChain& masterNodes() const { return master_; }

    // --- output pinning ------------------------------------------------------------------
    std::expected<void, PinFailure> pin(const AudioDevice& device);
    void unpin();
    void devicesChanged(const std::vector<AudioDevice>& devices);
    static Reconcile reconcile(const std::vector<AudioDevice>& devices, const std::optional<std::string>& pinnedUID,
                               bool deviceMissing, bool isRunning);
    static bool isUsable(const AudioDevice& device, bool silentOutputPresent);
    void configurationChanged();
    // The output stream that pin or a re-pin started did not get going (the device refused it,
    // or the sound server did not answer in time): what played is abandoned, the engine stops,
    // and the operator is told which output and what to do (outputStartFailed).
    void outputStartFailed(OSStatus status);
    void checkOutputAlive();
    void outputLost();
    void abandonAll(PlayOutcome outcome);

    // --- zones, channel map, matrix -----------------------------------------------------
    const std::optional<std::vector<ZoneChannels>>& allZones() const { return allZones_; }
    void setAllZones(std::optional<std::vector<ZoneChannels>> zones);
    const std::vector<ZoneSound>& zoneSounds() const { return zoneSounds_; }
    // Stores the list; the owner calls applyZoneSounds when it changed.
    void setZoneSounds(std::vector<ZoneSound> sounds) { zoneSounds_ = std::move(sounds); }
    const std::vector<int>& channelMap() const { return channelMap_; }
    // Stores the map; the owner calls applyChannelMap.
    void setChannelMap(std::vector<int> map);
    const std::optional<std::vector<ZoneChannels>>& routedZones() const { return routedZones_; }
    void setRoutedZones(std::optional<std::vector<ZoneChannels>> zones) { routedZones_ = std::move(zones); }
    void setZones(const std::optional<std::vector<ZoneChannels>>& former);
    void restartAfterZoneChange();
    void applyZoneSounds();
    void configureJobChain(std::size_t branch, bool isMusic);
    void applyChannelMap();
    int matrixOutputChannels() const;
    void applyMatrixGains();
    const std::vector<ZoneBranch>& branches() const { return branches_; }
    const std::optional<Matrix>& matrix() const { return matrix_; }
    // The channel map last handed to the output stream.
    const std::vector<std::int32_t>& outputChannelMap() const { return outputChannelMap_; }
    float zoneChimeLevel() const;

    // --- graph ---------------------------------------------------------------------------
    void connectGraph();
    void buildZoneGraph();

    // --- play path, as far as pinning and zones need it -----------------------------------------------
    // Plays a request on the program path, or as a zone job while zone branches exist.
    // Refused (and reported ended) while the device is missing or the engine does not run.
    std::optional<PlayQueue::Decision> play(PlayRequest request);
    void stop();
    void goIdle();
    // Why the last play was refused: the output device is gone, or the engine does not run.
    enum class Refusal { deviceMissing, engine };
    const std::optional<Refusal>& lastRefusal() const { return lastRefusal_; }
    // Forgets the last refusal, so that a play that fails before reaching the engine shows none.
    void clearLastRefusal() { lastRefusal_.reset(); }
    // Stops that request when it plays as a zone job or is current; a waiting one is not touched.
    void stopRequest(const QUuid& id);
    // Fades the current request out, reports it stopped and starts the next waiting one.
    void stopCurrent();
    // Takes a waiting (or held) request out of the line and reports it stopped.
    void removeFromQueue(const QUuid& id);
    // The request playing now that came from that Quick Board slot.
    std::optional<PlayRequest> playingRequest(std::int64_t slot) const;
    // Seconds into the announcement audio now playing; negative during chime and gap.
    std::optional<double> playPosition() const;
    std::int64_t announcementStartSample() const { return announcementStartSample_; }
    double interruptFadeSeconds = 0.08;
    double stopFadeSeconds = 0.03;

    // --- sequences (PAEngineSequence.cpp) ------------------------------------------------------
    struct SequenceProgress {
        int step = 0;
        int count = 0;
        std::string title;
        double remaining = 0; // whole seconds
        bool waitingForGo = false;
        bool heldBetweenSteps = false;
        std::optional<TimePoint> autoContinueAt;
        bool operator==(const SequenceProgress&) const = default;
    };
    const std::optional<SequenceProgress>& sequenceProgress() const { return sequenceProgress_; }
    std::function<void(const PlayRequest&, int, const StepEvent&)> onSequenceStep;
    // Hold a running sequence before every following step (mirrors the schedule's hold).
    bool holdBetweenSteps = false;
    // An interrupted sequence resumes mid-step ("sequenceResumeContinues"), else from the step's start.
    bool sequenceResumeContinues = false;
    // GO: starts the step the sequence waits at; false when nothing waits.
    bool go();
    // NEXT: skips to the following step; false without a current sequence.
    bool nextStep();
    void endZoneJob(const QUuid& id, PlayOutcome outcome, bool fade);
    std::uint64_t playbackID() const { return playbackID_; }

    // --- live talk (PAEngineLive.cpp) -----------------------------------------------------------
    enum class LiveSource { mic, phone };
    // The capture stream push-to-talk uses (the owner supplies it; none: no microphone).
    void setInputStream(std::unique_ptr<AudioInputStream> input);
    // Arms push-to-talk on the pinned device's input and returns at once: the input opens
    // without waiting on the sound server, and push-to-talk is on (micEnabled, micChanged) once
    // it has started. An input that does not start leaves it off and says so in words
    // (micDidNotStart). Fails at once when the pinned device has no input or the input refuses
    // at once.
    std::expected<void, CoreAudioError> enableMic();
    // Why the microphone input of the device named `name` did not start (`status`), and what to
    // do, in the operator's words.
    static std::string micStartFailureText(const std::string& name, OSStatus status);
    // Whether an input that enableMic asked for has not answered yet.
    bool micArming() const { return micStart_ == MicStart::arming; }
    void disableMic();
    bool beginMicTalk(std::shared_ptr<const AudioBuffer> chime);
    void endMicTalk();
    bool beginPhoneTalk(std::shared_ptr<const AudioBuffer> chime);
    // One frame of the phone's audio: mono, 24 kHz, -1 ... 1.
    void receivePhoneAudio(std::span<const float> samples);
    void endPhoneTalk(bool interrupted, std::optional<std::string> reason);
    void remoteStallCheck();
    void closeMic();
    bool micEnabled() const { return micEnabled_; }
    bool micOpen() const { return micOpen_; }
    float micLevelDB() const { return micLevelDB_; }
    bool remoteLiveOpen() const { return remoteLiveOpen_; }
    int remoteFramesQueued() const { return remoteFramesQueued_; }
    // Phone frames refused as malformed (non-finite samples, oversize) since the engine started.
    int phoneFramesRefused() const { return phoneFramesRefused_; }
    std::function<void(const PlayRequest&)> onLiveInterrupted;
    std::function<void(bool, const std::optional<std::string>&)> onRemoteLive;
    // Largest phone frame taken: 0.5 s at 24 kHz.
    static constexpr std::size_t kMaxPhoneFrameSamples = 12000;
    static constexpr double kRemoteStallSeconds = 0.6;

    // --- feedback control (PAEngineFeedback.cpp) -------------------------------------------------
    // Whether feedback control is on; read at every guard tick and margin result (the owner sets
    // it to read "feedbackGuardEnabled"; unset: on).
    std::function<bool()> feedbackControlEnabled;
    std::function<void(LiveSource)> onFeedbackMute;
    static std::string label(LiveSource source);
    static EQNode makeNotchBank();
    static void applyNotchBank(const FeedbackGuard& guard, EQNode& bank);
    void guardTimerTick(double t);
    bool guardStep(FeedbackGuard& guard, EQNode& bank, LiveSource source, double t);
    void requestMargins(double t);
    using MarginBands = std::optional<std::vector<LoopEstimator::Band>>;
    void applyMargins(double t, const MarginBands& mic, const MarginBands& phone);
    void endFeedbackGuard(LiveSource source);
    void applyMicEQ(const ProcessingChain::MicEQ& micEQ);
    bool micMutedForFeedback() const { return micMutedForFeedback_; }
    std::optional<double> micMarginDB() const { return micMarginDB_; }
    std::optional<double> phoneMarginDB() const { return phoneMarginDB_; }
    bool feedbackSearch() const { return feedbackSearch_; }
    void setFeedbackSearch(bool on);
    std::optional<double> feedbackHz() const { return feedbackHz_; }
    const std::vector<HowlDetector::Howl>& currentHowls(LiveSource source) const;
    void setCurrentHowls(LiveSource source, std::vector<HowlDetector::Howl> howls);
    const FeedbackGuard& micGuard() const { return micGuard_; }
    const FeedbackGuard& phoneGuard() const { return phoneGuard_; }
    const EQNode& micNotches() const { return micNotches_; }
    const EQNode& phoneNotches() const { return phoneNotches_; }
    const EQNode& micEQNode() const { return micEQ_; }
    LoopFeed& loopFeed() { return *loopFeed_; }
    // Runs the microphone tap on this thread (only without the tap thread).
    void pumpMicTap();

    // Handles what the render side reported. The engine does this by itself while a play, live
    // talk or the render side's hand-back needs it, and not at all otherwise: every 25 ms while
    // live talk is armed or open (and on a stream without the tap thread), every 500 ms while
    // only plays run, for a stream's thread wakes the drain at once when something ended; and
    // at each publication of the meter while a view follows it, so that what the views show
    // beside the meter (the compressor's reduction) keeps its pace without a timer of its own.
    void drainRenderReports();
    static constexpr Milliseconds kDrainPeriod{25};
    static constexpr Milliseconds kPlayDrainPeriod{500};
    // How long the drain lingers after the last need before it stops and the output may rest.
    static constexpr Milliseconds kDrainLinger{500};
    // Whether the drain timer runs now (tests: the engine rests when nothing happens).
    bool drainRunning() const { return drainTimer_ != 0; }
    // Whether the output stream rests now (nothing plays and its buffer has played out).
    bool outputResting() const;
    // Dropouts (the output ran dry) during the play that ended last; 0 for a clean play.
    std::uint64_t lastPlayDropouts() const { return lastPlayDropouts_; }
    // Reads the program tap on this thread (only without the tap thread).
    void pumpTap();
    const Renderer& renderer() const { return *renderer_; }
    // Where the program tap hands the monitor its copy of the program.
    MonitorSink& monitorSink() { return *monitorSink_; }

signals:
    void pinnedDeviceChanged();
    void runningChanged();
    void deviceMissingChanged();
    void playingChanged();
    void meterChanged();
    void chainChanged();
    void abBypassChanged();
    void musicPlayingChanged();
    void memberUIDsChanged();
    void playingZoneNamesChanged();
    void channelMapChanged();
    void zoneJobsChanged();
    void micChanged();
    void micLevelChanged();
    void remoteLiveChanged();
    void feedbackChanged();
    void marginsChanged();
    void dropoutsChanged();
    // The PA output did not start after pin returned: `text` says which and what to do.
    void outputDidNotStart(const QString& text);
    // The microphone input did not start after enableMic returned, or after a re-pin: `text`
    // says which and what to do; push-to-talk is off.
    void micDidNotStart(const QString& text);
    void outputRateChanged();

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    QString pinnedDeviceUIDText() const { return QString::fromStdString(pinnedDeviceUID_.value_or("")); }
    QString pinnedDeviceNameText() const { return QString::fromStdString(pinnedDeviceName_.value_or("")); }
    QStringList memberUIDList() const;
    QStringList playingZoneNameList() const;

    void say(const std::string& line);
    void report(SystemEventNote note);
    void started(const PlayRequest& request);
    void ended(const PlayRequest& request, PlayOutcome outcome);
    // Logs the dropouts of a play that ended, once, with their count.
    void noteDropouts(const PlayRequest& request);
    void bufferRaised(double milliseconds);
    // The output reported its device's new rate: taken now when nothing plays, else when the
    // output next rests.
    void outputRateReported(double rate);
    void followOutputRate();
    void followLiveLatency();
    // The program tap feeds the loop estimate while an armed microphone or a phone is live.
    void followLoopReference();
    // The tap's reader keeps the meter's pace while a view follows the meter (connected to
    // meterChanged), the monitor plays or the loop estimate is fed; otherwise it wakes seldom.
    void followTapPace();
    bool drainNeeded() const;
    Milliseconds drainPeriod() const;
    void wakeDrain();
    // Wakes a resting output at once: for a play whose commands are all sent.
    void wakeOutput();
    void armDrain();
    // The feedback guard's timer runs while a live source or the guard itself needs it.
    bool guardNeeded() const;
    void wakeGuard();
    static constexpr Milliseconds kGuardPeriod{100};
    void setRunning(bool running);
    void setPlaying(bool playing);
    void setMissing(bool missing);
    void publishWaiting();
    void setMeter(float peakDB, float rmsDB);

    // Stream control: the renderer renders only while the stream pulls.
    std::expected<void, OSStatus> startStream();
    void stopStream();
    void retryStart(const AudioDevice& device);

    // Node settings to the render side.
    void sendChain(std::uint8_t chain);
    void sendEQ(std::uint8_t chain);
    void sendPlayerVolume(std::uint8_t player, float volume);
    void stopPlayer(std::uint8_t player);
    void startPlayers(std::uint64_t mask);
    void configureGraph(RenderGraph& graph);
    static CompressorParams compressorParams(const ProcessingChain& chain, bool music);
    // The running filter of a node's settings (bands that pass unchanged left out).
    static std::unique_ptr<EQFilter> filterOf(const EQNode& node, std::uint32_t channels = 2);
    static void setBands(EQNode& node, const std::vector<ProcessingChain::EQBand>& bands, bool forceBypass);
    void resetProgramPlayers();

    void startPlayback(const PlayRequest& request);
    void fadeOut(double seconds, std::function<void()> then);
    void fadeOutAndStop(double seconds);
    // After a stop's fades: what the output still holds of the program is dropped, so the
    // room is quiet at once, unless something plays again by then.
    void silenceOutputAfterFade();
    void flushOutput();
    void fadeStep(int step, std::uint64_t token, const std::function<void()>& then);
    void applyRoute(const PlayRequest& request);
    bool pauseSequenceForInterruption(const PlayRequest& interrupted, const std::string& newTitle);
    void clearSequenceState();
    void stopSequenceTick();
    void startSequence(const PlayRequest& request);
    void startStep(const PlayRequest& request, int step, double skip);
    void enterWait(const PlayRequest& request, int step, bool held);
    void sequenceTick();
    void segmentFinished(std::uint64_t token);
    void sequenceFinished(const PlayRequest& request);
    void sequenceStep(const PlayRequest& request, int step, const StepEvent& event);
    void setSequenceProgress(std::optional<SequenceProgress> progress);
    // Zone branch index -> its chime, when the request brings chimes per zone.
    std::optional<std::map<std::size_t, std::shared_ptr<const AudioBuffer>>>
    zoneChimeMap(const PlayRequest& request) const;
    void playbackFinished(std::uint64_t token);
    void startNextWaiting();
    void startZoneJob(const PlayRequest& request);
    void jobFinished(const QUuid& id, std::uint64_t token);
    void dropZoneJob(const QUuid& id);
    void fadeJobStep(const std::vector<int>& jobBranches, int step);
    void admitHeldZoneRequests();
    void onRenderReport(const RenderReport& report);
    void initLive();
    void shutdownLive();
    void followPinWithMic(const AudioDevice& device);
    // The input's answer to a start (main thread, a task of its own).
    void inputStarted();
    void inputStartFailed(OSStatus status);
    bool startLive(PlayRequest request);
    void liveAfterFade(const std::optional<PlayRequest>& former, bool paused, const PlayRequest& live);
    void openLive(const PlayRequest& request);
    void openAfterChime(std::uint64_t token, const PlayRequest& request);
    void openMicGate();
    void openPhoneStream();
    void closePhoneStream();
    void setMicOpen(bool open);
    void setRemoteLiveOpen(bool open);
    void setMicLevel(float levelDB, std::optional<double> ringingHz);
    void sendNotchBank(LiveSource source);
    void setMicMutedForFeedback(bool muted);
    bool feedbackOn() const { return !feedbackControlEnabled || feedbackControlEnabled(); }
    double uptimeSeconds() const;

    AudioHardware& hardware_;
    std::unique_ptr<AudioOutputStream> output_;
    const Clock& clock_;
    MainExecutor& executor_;
    Options options_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<MonitorSink> monitorSink_;
    std::unique_ptr<ProgramTap> tap_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::uint64_t drainTimer_ = 0;
    Milliseconds drainTimerPeriod_{0};
    Milliseconds drainIdle_{0};
    bool outputWakePosted_ = false;               // the resting output wakes once the current commands are in
    std::unique_ptr<WakeThread> reportWake_;      // with the tap thread: a pull reported an end
    std::map<QUuid, std::uint64_t> dropoutMarks_; // the output's underruns when each play started
    std::uint64_t lastPlayDropouts_ = 0;

    std::optional<std::string> pinnedDeviceUID_;
    std::optional<std::string> pinnedDeviceName_;
    bool isRunning_ = false;
    bool deviceMissing_ = false;
    bool isPlaying_ = false;
    bool musicPlaying_ = false;
    // Written by the tap's reader; its publications cross to this thread only while a view
    // follows the meter (meterFollowed_), so that a meter nobody sees wakes nothing here.
    std::atomic<float> meterPeakDB_{-160};
    std::atomic<float> meterRMSDB_{-160};
    std::atomic<bool> meterFollowed_{false};
    float compression_ = 0;
    ProcessingChain chain_;
    bool abBypass_ = false;
    std::vector<std::string> memberUIDs_;
    std::vector<std::string> playingZoneNames_;
    int deviceOutputChannels_ = 2;
    double pinnedSampleRate_ = 0;
    double reportedSampleRate_ = 0; // the output's latest word of its device's rate, not yet taken

    MasterChain master_;
    std::vector<ZoneBranch> branches_;
    std::optional<Matrix> matrix_;
    std::optional<std::vector<ZoneChannels>> allZones_;
    std::optional<std::vector<ZoneChannels>> routedZones_;
    std::vector<ZoneSound> zoneSounds_;
    std::vector<int> channelMap_{0, 1};
    std::vector<std::int32_t> outputChannelMap_;

    PlayQueue queue_;
    std::vector<PlayRequest> waiting_;
    ZoneScheduler zoneScheduler_;
    std::vector<ZoneJob> zoneJobs_;
    std::uint64_t playbackID_ = 0;
    std::uint64_t jobToken_ = 0;
    std::int64_t announcementStartSample_ = 0;
    std::optional<PlayRequest> nowPlaying_;
    std::optional<TimePoint> playStartedAt_;
    std::optional<Refusal> lastRefusal_;
    std::optional<std::int64_t> voiceTime_; // playerB's last reported sample time
    std::optional<SequenceMixer::Segment> segment_;
    std::optional<int> segmentStep_;
    std::optional<int> waitingStep_;
    std::uint64_t sequenceTimer_ = 0;
    std::uint64_t autoContinueTimer_ = 0;
    std::set<QUuid> announced_;
    std::optional<SequenceProgress> sequenceProgress_;

    // Live talk and feedback control.
    std::unique_ptr<AudioInputStream> input_;
    std::unique_ptr<LoopFeed> loopFeed_;
    std::unique_ptr<MicTap> micTap_;
    std::atomic<bool> loopReferenceWanted_{false}; // read on the tap thread
    std::uint64_t guardTimer_ = 0;
    std::uint64_t remoteStallTimer_ = 0;
    bool micEnabled_ = false;
    // What a start of the input that has not answered yet was for: arming push-to-talk, or
    // following a re-pin while armed. micInputName_ names its device for the operator.
    enum class MicStart { none, arming, following };
    MicStart micStart_ = MicStart::none;
    std::string micInputName_;
    bool micOpen_ = false;
    float micLevelDB_ = -160;
    bool remoteLiveOpen_ = false;
    int remoteFramesQueued_ = 0;
    int phoneFramesRefused_ = 0;
    TimePoint remoteLastFrameAt_{};
    std::unique_ptr<HowlDetector> remoteHowl_;
    std::vector<float> phoneUpsampled_;
    float phoneLastSample_ = 0;
    EQNode micEQ_{std::vector<EQBandSetting>(5), 0};
    EQNode micNotches_;
    EQNode phoneNotches_;
    FeedbackGuard micGuard_;
    FeedbackGuard phoneGuard_;
    std::vector<HowlDetector::Howl> micHowls_, phoneHowls_;
    int marginTicks_ = 0;
    bool micMutedForFeedback_ = false;
    std::optional<double> micMarginDB_, phoneMarginDB_;
    bool feedbackSearch_ = false;
    std::optional<double> feedbackHz_;
};

} // namespace orvane
