/*
 * Builds the application object, wires its services together, publishes its state to the views and
 * takes it all down again. The constructor makes the services in dependency order: log, library
 * folders, engine, isolation and store, then the playback parts that need the store. installHooks
 * then routes engine, isolation, device, schedule and hot-key callbacks into the operator log,
 * system events, notices and member state. The setters change that state and emit the matching
 * signal. Callbacks hold plain pointers into this object, so the destructor detaches those of the
 * settings, engine, isolation and device monitor and cancels delayed tasks before the members go.
 */
#include "Orvane/app/AppModel.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/base/SystemLog.h"
#include "Orvane/content/LibraryImports.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/devices/SnapshotStore.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/FeedbackGuardSetting.h"
#include "Orvane/engine/MonitorController.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/platform/AudioInputStream.h"
#include "Orvane/platform/AudioOutputStream.h"
#include "Orvane/playback/EmergencyToneDefaults.h"
#include "Orvane/playback/PlaybackService.h"
#include "Orvane/playback/Scheduler.h"

#include <QPointer>

#include <cstdlib>
#include <utility>

namespace orvane {

namespace {

// The QPointer turns null by itself when the model it points to is destroyed, so no code has to
// clear it.
QPointer<AppModel>& currentModel()
{
    static QPointer<AppModel> model;
    return model;
}

} // namespace

// Null until a constructor has come nearly to its end, and null again once that model is
// destroyed.
AppModel* AppModel::current()
{
    return currentModel().data();
}

bool AppModel::isRunningUnitTests()
{
    // Read once per process: changing the environment after the first call has no effect on the
    // answer.
    static const bool hosted = std::getenv("XCTestConfigurationFilePath") != nullptr;
    return hosted;
}

AppModel::AppModel(Services services, std::optional<bool> demo, QObject* parent)
    : QObject(parent), services_(std::move(services)), zoneAggregate_(services_.hardware)
{
    auto& defaults = services_.defaults;
    // An explicit hosted value wins; the environment is consulted only when none was given.
    const bool hosted = services_.hosted.value_or(isRunningUnitTests());

    // 1-4: the volunteer lock, the Emergency PIN store, the hot keys and MIDI. The audition
    // player checks the engine's zone boxes, so it is made right after the engine (step 8).
    volunteer_ = std::make_unique<VolunteerLock>(defaults, services_.executor);
    emergencyPIN_ = std::make_unique<EmergencyPIN>(defaults);
    // The hot-key, MIDI, input-stream and remote factories are optional. Where one is missing the
    // pointer stays null, so later uses of hotKeys_ and midi_ have to check it first.
    if (services_.makeHotKeys)
        hotKeys_ = services_.makeHotKeys();
    if (services_.makeMidi)
        midi_ = services_.makeMidi();

    // 5: published values and the operator log.
    pttChime_ = defaults.boolValue("pttChime").value_or(true);
    log_ = std::make_unique<AppLog>(services_.clock);
    presetName_ = "Flat";
    // Holds a plain pointer to the log, which is why the log is made first and why the destructor
    // empties this callback before log_ is destroyed.
    defaults.onWriteFailure = [log = log_.get()](const std::string& reason) {
        log->add("Settings not saved: " + reason);
    };

    // 6
    isDemo_ = demo.value_or(defaults.boolValue("demoLibraryActive").value_or(false));

    // 7: the former product's library moves before the store opens.
    if (services_.applicationSupport.empty())
        services_.applicationSupport = LibraryStore::applicationSupportFolder();
    // Derived from applicationSupport, so that folder has to be filled in first. A caller that
    // sets only applicationSupport gets its library inside it.
    if (services_.libraryFolder.empty())
        services_.libraryFolder = services_.applicationSupport / SnapshotStore::kLibraryFolderName;
    LibraryStore::migrateFormerLibrary(services_.applicationSupport, services_.libraryFolder, defaults,
                                       services_.formerDefaults);

    // 8
    monitor_ = std::make_unique<AudioDeviceMonitor>(services_.hardware);
    engine_ = std::make_unique<PAEngine>(services_.hardware, services_.makeOutputStream(), services_.clock,
                                         services_.executor, PAEngine::Options{.tapThread = services_.engineTapThread});
    if (services_.makeInputStream)
        engine_->setInputStream(services_.makeInputStream());
    // The setting is looked up at each call rather than copied here, so a changed value counts
    // without wiring the engine again.
    engine_->feedbackControlEnabled = [defaults = &services_.defaults] {
        return feedbackGuardEnabledSetting(*defaults);
    };
    // The last member adapts a plain function to the runner, whose jobs return a MainContinuation;
    // the one returned here is empty because isolation work leaves nothing to continue with.
    IsolationController::Services isolation{SnapshotStore::init(services_.applicationSupport),
                                            services_.shortcuts,
                                            services_.sleep,
                                            services_.clock,
                                            services_.calendar,
                                            [runner = &services_.runner](std::function<void()> work) {
                                                runner->start([work = std::move(work)] {
                                                    work();
                                                    return MainContinuation{};
                                                });
                                            }};
    // Takes the engine and the device monitor by reference, so both must exist before this line.
    isolation_ = std::make_unique<IsolationController>(*engine_, services_.hardware, *monitor_, std::move(isolation));
    // Without a factory of its own the audition player uses the one for PA output streams; the
    // monitor controller below falls back the same way.
    audition_ = std::make_unique<AuditionPlayer>(
        services_.hardware, services_.executor,
        services_.makeAuditionStream ? services_.makeAuditionStream : services_.makeOutputStream, engine_.get());

    // 9
    openStore();

    // 10-14: the playback service, the trash, the presets, the scheduler, the monitor controller.
    playback_ = std::make_unique<PlaybackService>(*engine_, *store_, services_.clock);
    store_->emptyTrash();
    // The folder comes from the store that really opened, so a session on the temporary library
    // uses that library's presets folder and not the usual one.
    presets_ = std::make_unique<PresetStore>(store_->presetsFolder());
    scheduler_ = std::make_unique<Scheduler>(*store_, *playback_, services_.clock, services_.executor,
                                             services_.notifications, services_.calendar);
    paMonitor_ = std::make_unique<MonitorController>(
        *engine_, *monitor_, services_.hardware, defaults, services_.executor,
        services_.makeMonitorStream ? services_.makeMonitorStream : services_.makeOutputStream);

    // The library's audio imports, which go on whatever page shows.
    imports_ = std::make_unique<LibraryImports>(
        *store_, [log = log_.get()](const std::string& line) { log->add(line); },
        ImportPipeline::Environment{&services_.runner, &services_.clock});

    // 15
    installHooks();

    // 16
    if (!hosted) {
        registerHotKeys();
        if (midi_)
            midi_->attach(*this);
    } else if (midi_) {
        // Under unit tests the MIDI port is given the model through setModel instead of attach,
        // and no global hot keys are registered.
        midi_->setModel(*this);
    }

    // 17: a play that live talk interrupted is offered again.
    engine_->onLiveInterrupted = [this](const PlayRequest& request) {
        // Replaces any earlier offer, so the latest interrupted play is the one offered; it stays
        // until clearOfferReplay or the next interruption.
        offerReplay_ = request;
        emit offerReplayChanged();
    };

    // 18, 19
    if (services_.makeRemote)
        remote_ = services_.makeRemote(*this);
    // The first living model keeps the place: a second one built beside it does not take over.
    // This comes after installHooks and makeRemote, so code they run during construction cannot
    // yet find this model through current().
    if (!currentModel())
        currentModel() = this;

    // 20
    store_->logSystemEvent("Launched", SystemEventOutcome::ok, "System", "Orvane " + services_.version);

    // 21, 22
    isolation_->recoverIfNeeded();
    // Meaningful only after recoverIfNeeded. With autoRearmAfterCrash unset or false the operator
    // is asked instead of Live being switched on again unasked.
    if (isolation_->recoveredFromCrash()) {
        if (defaults.boolValue("autoRearmAfterCrash").value_or(false))
            rearmAfterCrash();
        else
            setOfferRearm(true);
    }

    // 23
    if (isDemo_ && store_->allAnnouncements().empty() && !hosted && services_.loadDemo) {
        // Posted so that the demo loader gets a fully constructed model. The weak pointer to
        // alive_ no longer locks once the model is destroyed, and the job then does nothing.
        services_.executor.post([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock())
                services_.loadDemo(*this);
        });
    }

    // 24
    clearEmergencyToneDefaultsNoting(*store_, [this](const std::string& note) { log_->add(note); });

    // 25, 26
    log_->add("Orvane ready. " + std::to_string(monitor_->outputDevices().size()) + " output device(s).");
    isolation_->refreshChecks();
}

AppModel::~AppModel()
{
    // Nothing the services report while they go may reach this half-gone object.
    services_.defaults.onWriteFailure = {};
    // Qt would drop these connections only in the QObject base destructor, which runs after the
    // members of this class are destroyed. A signal sent by a service during its own destruction
    // would otherwise run a lambda that reads members already gone.
    for (QObject* sender : std::initializer_list<QObject*>{engine_.get(), isolation_.get(), monitor_.get(),
                                                           scheduler_.get(), volunteer_.get()})
        if (sender)
            sender->disconnect(this);
    if (engine_) {
        // These callbacks capture this object, the log or the store by plain pointer, and the
        // engine may outlast some of them while the members are destroyed one after another.
        engine_->log = {};
        engine_->onEvent = {};
        engine_->onFeedbackMute = {};
        engine_->onLiveInterrupted = {};
    }
    if (isolation_) {
        isolation_->log = {};
        isolation_->onEvent = {};
    }
    if (monitor_)
        monitor_->onChange = {};
    // The notice and monitor-restart tasks capture this without the alive_ check used for posted
    // jobs, so cancelling is what keeps them from running on a destroyed object.
    for (auto task : {toastTask_, monitorRestart_, chainDebounce_, rearmTask_})
        if (task)
            services_.executor.cancel(*task);
    // A settled save still waiting is made now rather than left to a task that would outlive us.
    if (settledSave_) {
        services_.executor.cancel(*std::exchange(settledSave_, std::nullopt));
        if (store_)
            store_->save();
    }
    stopBluetoothReconnect();
}

// Tries the real library, then a temporary one, and ends the process if both fail; on return
// store_ is therefore set. It needs log_ and the library folders, so it has to come after those
// steps of the constructor.
void AppModel::openStore()
{
    std::filesystem::path location;
    if (services_.libraryLocation)
        location = services_.libraryLocation(isDemo_);
    else
        location = isDemo_ ? services_.libraryFolder.parent_path() / "Orvane Demo" : services_.libraryFolder;

    auto opened = LibraryStore::open(location, false, services_.clock);
    if (opened) {
        store_ = std::move(*opened);
        return;
    }
    const std::string reason = opened.error().message;
    // A fresh UUID in the name keeps this session from opening the folder of an earlier fallback
    // or of another running instance.
    const auto fallback = std::filesystem::temp_directory_path() /
        ("Orvane-fallback-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
    auto temporary = LibraryStore::open(fallback, true, services_.clock);
    if (!temporary) {
        // Without any store the application cannot run.
        systemLog("console", "No library store could be opened: " + temporary.error().message);
        std::abort();
    }
    store_ = std::move(*temporary);
    log_->add("Library store could not open (" + reason + "); using a temporary library");
    // Besides the log line: the operator sees it and the views can say so for the whole session.
    isTemporaryLibrary_ = true;
    setLastError("The library could not open (" + reason +
                 "). This session uses a temporary library; nothing "
                 "is kept after quitting.");
}

// Runs once, after the services are made: apart from hotKeys_ they are used here without a null
// check. Where a signal reports only later changes, the handler's work is also done once directly,
// so that the state at launch is applied too.
void AppModel::installHooks()
{
    // 1: every service's log lines go to the operator log.
    auto toLog = [log = log_.get()](const std::string& line) { log->add(line); };
    engine_->log = toLog;
    isolation_->log = toLog;
    playback_->log = [this](const std::string& line) {
        // The reason of an operator's play that failed before the engine, for its notice.
        static constexpr std::string_view kFailed = "Play failed: ";
        // With playFailure_ set, "Play failed: no file" stores "no file", the text after the
        // 13-character prefix. The whole line still goes to the log, and lines with another start
        // leave the stored reason alone.
        if (playFailure_ && line.starts_with(kFailed))
            *playFailure_ = line.substr(kFailed.size());
        log_->add(line);
    };
    scheduler_->log = toLog;

    // 2: engine notes become system events.
    engine_->onEvent = [store = store_.get()](const SystemEventNote& note) {
        store->logSystemEvent(note.title, note.outcome, note.source, note.detail);
    };

    // 3: feedback mutes are notices.
    engine_->onFeedbackMute = [this](PAEngine::LiveSource source) {
        showToast(source == PAEngine::LiveSource::phone
                      ? "Phone's live talk ended: feedback. Ask them to step back or use Record, then send."
                      : "Mic muted: feedback kept growing. Release and move away from the speaker.");
    };

    // 4: isolation notes become system events; a restored state is also a notice.
    isolation_->onEvent = [this, store = store_.get()](const SystemEventNote& note) {
        store->logSystemEvent(note.title, note.outcome, note.source, note.detail);
        if (note.outcome == SystemEventOutcome::restored)
            showToast(note.title + " · " + note.detail);
    };

    // 5: the zones a play is built for.
    playback_->zones = [this] { return activeZones_; };

    // 6
    monitor_->onChange = [this](AudioDeviceMonitor::Change change) { deviceChanged(change); };
    watchSoundServer();

    // 7: the keep-awake and reconnect decision, on every change of the pinned device or its
    // missing flag, delivered later on the main queue.
    auto reconnectDecision = [this] {
        // Runs after the signal's sender has finished its own change, so the decision sees the
        // settled state. No task handle is kept to cancel, hence the alive_ check.
        services_.executor.post([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock())
                startBluetoothReconnect();
        });
    };
    connect(engine_.get(), &PAEngine::pinnedDeviceChanged, this, reconnectDecision);
    connect(engine_.get(), &PAEngine::deviceMissingChanged, this, reconnectDecision);
    // Neither signal fires for a state that already holds, so the first decision is asked for
    // here.
    reconnectDecision();

    // 8: the pre-show checks follow the engine's state.
    auto checks = [this] {
        services_.executor.post([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock())
                isolation_->refreshChecks();
        });
    };
    connect(engine_.get(), &PAEngine::runningChanged, this, checks);
    connect(engine_.get(), &PAEngine::deviceMissingChanged, this, checks);
    connect(engine_.get(), &PAEngine::pinnedDeviceChanged, this, checks);
    // A PA output that did not start after its pin returned is told as a failed pin is.
    connect(engine_.get(), &PAEngine::outputDidNotStart, this,
            [this](const QString& text) { setLastError(text.toStdString()); });
    // A microphone input that did not start after push-to-talk was switched on is told as a
    // refused switch is.
    connect(engine_.get(), &PAEngine::micDidNotStart, this,
            [this](const QString& text) { showToast(text.toStdString()); });

    // 9
    restoreSavedDevice();
    observeSettings();

    // 10
    scheduler_->setLateTolerance(services_.defaults.doubleValue("lateToleranceSeconds"));

    // 11
    pruneOldEvents();

    // 12 and 14: Live changes (duplicates removed). The monitor restart skips the value of now.
    lastArmed_ = isolation_->isArmed();
    // The signal may come without a real change; comparing with lastArmed_ keeps such repeats from
    // restarting the monitor or announcing Live again.
    connect(isolation_.get(), &IsolationController::isArmedChanged, this, [this] {
        const bool armed = isolation_->isArmed();
        if (armed == lastArmed_)
            return;
        lastArmed_ = armed;
        if (monitorRestart_)
            services_.executor.cancel(*monitorRestart_);
        // Quick switching leads to one restart: Live on at 0 ms and off at 400 ms cancels the
        // first task, and the second fires at 1400 ms. Whether the monitor is on is asked when the
        // task fires, not when it is planned.
        monitorRestart_ = services_.executor.postDelayed(Milliseconds(1000), [this] {
            // Forget the handle first, since the task is already running and a later change must
            // not try to cancel it.
            monitorRestart_.reset();
            if (paMonitor_->isOn())
                paMonitor_->start();
        });
        liveStateChanged(armed);
        emit liveChanged();
    });
    liveStateChanged(lastArmed_);

    // 13: the schedule's hold reaches the engine; releasing it continues a sequence waiting for GO.
    lastHeld_ = scheduler_->isHeld();
    engine_->holdBetweenSteps = lastHeld_;
    connect(scheduler_.get(), &Scheduler::isHeldChanged, this, [this] {
        const bool held = scheduler_->isHeld();
        if (held == lastHeld_)
            return;
        lastHeld_ = held;
        // The engine's hold is lifted before go() is called, so the sequence does not continue
        // with the old hold still set. Progress is empty when there is nothing to continue, and a
        // sequence not waiting for GO is left alone.
        engine_->holdBetweenSteps = held;
        const auto& progress = engine_->sequenceProgress();
        if (!held && progress && progress->waitingForGo)
            engine_->go();
    });

    // 15-17: the global hot keys.
    if (hotKeys_) {
        // Push-to-talk lasts from press to release. Any other action falls through to Stop All, so
        // a new Action value needs its own branch here, or pressing it stops everything.
        hotKeys_->onPress = [this](HotKeyPort::Action action) {
            if (action == HotKeyPort::Action::pushToTalk) {
                pushToTalk(true);
                return;
            }
            stopEverything();
            log_->add("Stop All (global hotkey)");
        };
        hotKeys_->onRelease = [this](HotKeyPort::Action action) {
            if (action == HotKeyPort::Action::pushToTalk)
                pushToTalk(false);
        };
        hotKeys_->onBoard = [this](int button) {
            // A press that worked shows no notice; only a refusal tells the operator why.
            const TriggerAnswer answer = pressQuickBoardButton(button, *this, TriggerSource::hotkey);
            if (!answer.ok)
                showToast(answer.message);
        };
    }
}

// ---- published values -----------------------------------------------------------------------

void AppModel::clearOfferReplay()
{
    if (!offerReplay_)
        return;
    offerReplay_.reset();
    emit offerReplayChanged();
}

// Stored, saved and signalled even when the value is the same. The constructor reads the same key
// back and takes true when it is missing.
void AppModel::setPttChime(bool on)
{
    pttChime_ = on;
    services_.defaults.set("pttChime", on);
    emit pttChimeChanged();
}

void AppModel::setOfferRearm(bool offer)
{
    if (offerRearm_ == offer)
        return;
    offerRearm_ = offer;
    emit offerRearmChanged();
}

// Has no equality check, unlike setLastError, so asking for the same entry twice signals twice.
void AppModel::setLogFocus(std::optional<QUuid> id)
{
    logFocus_ = id;
    emit logFocusChanged();
}

// No value clears the error. Setting the same text again emits nothing, so views are not told of a
// repeated failure with identical wording.
void AppModel::setLastError(std::optional<std::string> text)
{
    if (lastError_ == text)
        return;
    lastError_ = std::move(text);
    emit lastErrorChanged();
}

void AppModel::setPendingImport(std::optional<PendingImport> pending)
{
    pendingImport_ = std::move(pending);
    emit pendingImportChanged();
}

void AppModel::setCoverageFiles(std::optional<CoverageFileActions> actions)
{
    coverageFiles_ = std::move(actions);
    emit coverageFilesChanged();
}

void AppModel::setEmergencyRequest(std::optional<EmergencyRequest> request)
{
    emergencyRequest_ = std::move(request);
    emit emergencyRequestChanged();
}

void AppModel::setEmergencyPreview(std::optional<PendingPreview> preview)
{
    emergencyPreview_ = std::move(preview);
    emit emergencyPreviewChanged();
}

void AppModel::setSelectedDeviceUID(std::optional<std::string> uid)
{
    if (selectedDeviceUID_ == uid)
        return;
    selectedDeviceUID_ = std::move(uid);
    emit selectedDeviceUIDChanged();
}

void AppModel::setPresetName(std::string name)
{
    if (presetName_ == name)
        return;
    presetName_ = std::move(name);
    emit presetNameChanged();
}

void AppModel::setBluetoothStatus(std::optional<std::string> status)
{
    if (bluetoothStatus_ == status)
        return;
    bluetoothStatus_ = std::move(status);
    emit bluetoothStatusChanged();
}

void AppModel::setHotKeyProblem(std::optional<std::string> problem)
{
    if (hotKeyProblem_ == problem)
        return;
    hotKeyProblem_ = std::move(problem);
    emit hotKeyProblemChanged();
}

// Asks the isolation controller directly, not lastArmed_, so it is right even before the change
// handler has run.
bool AppModel::isLiveNow() const
{
    return isolation_->isArmed();
}

// ---- operator log and notices --------------------------------------------------------------

void AppModel::addLog(const std::string& line)
{
    log_->add(line);
}

void AppModel::showToast(const std::string& text)
{
    toast_ = text;
    emit toastChanged();
    // A new notice gets its full five seconds: one shown at 0 s and another at 3 s cancels the
    // first timer, and the second notice goes at 8 s.
    if (toastTask_)
        services_.executor.cancel(*toastTask_);
    // Only this task may clear this notice: a newer notice cancels it first.
    toastTask_ = services_.executor.postDelayed(Milliseconds(5000), [this] {
        // The handle is dropped before the signal, so a listener that shows a new notice at once
        // does not cancel the task now running.
        toastTask_.reset();
        toast_.reset();
        emit toastChanged();
    });
}

// ---- hot keys --------------------------------------------------------------------------------

void AppModel::registerHotKeys()
{
    // The result replaces the former problem, so a later successful registration can take an old
    // message away. Without a hot-key port the published value stays as it was.
    if (hotKeys_)
        setHotKeyProblem(hotKeys_->registerFromSettings(services_.defaults));
}

} // namespace orvane
