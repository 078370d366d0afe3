#pragma once
// The application object: creates, owns and wires every long-lived service, publishes what the
// windows, the tray, the remote and the outside controls read, and carries Go Live and Standby.
// One per process, made by the shell before any window shows; main thread only. Every wait it
// starts (notice clearing, re-arm checks, Bluetooth retries, debounces) runs on the
// MainExecutor, and a cancelled or superseded wait never acts.
//
// Split by concern: AppModel.cpp (start-up, hooks, log and notices), AppModelLive.cpp (Go Live,
// Standby, re-arm), AppModelDevices.cpp (PA device, device events, Bluetooth),
// AppModelZones.cpp (zones), AppModelSound.cpp (sound settings, presets, test tones, pruning),
// AppModelPlay.cpp (play paths, the emergency request, the trigger commands' host).

#include "Orvane/app/AppLog.h"
#include "Orvane/app/ControlPorts.h"
#include "Orvane/app/VolunteerLock.h"
#include "Orvane/audio/TestTone.h"
#include "Orvane/base/Async.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/IsolationCheck.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/devices/PairedSpeaker.h"
#include "Orvane/devices/ShortcutsRunning.h"
#include "Orvane/devices/ZoneAggregate.h"
#include "Orvane/model/entities/ZoneOutput.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/sound/PresetStore.h"
#include "Orvane/model/sound/ZoneSound.h"
#include "Orvane/model/zones/ActiveZone.h"
#include "Orvane/model/zones/ZoneHost.h"
#include "Orvane/model/zones/ZoneRoute.h"
#include "Orvane/model/zones/ZoneSource.h"
#include "Orvane/playback/EmergencyPIN.h"
#include "Orvane/playback/EmergencyRequest.h"
#include "Orvane/playback/TriggerCommands.h"
#include "Orvane/playlogic/PlayRequest.h"
#include "Orvane/transfer/TransferManifest.h"

#include <QObject>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {

class AudioHardware;
class AudioInputStream;
class AudioOutputStream;
class AuditionPlayer;
class MonitorController;
class PlaybackService;
class BluetoothDevices;
class Defaults;
class IsolationController;
class LibraryImports;
class LibraryStore;
class PAEngine;
class Scheduler;
class SleepInhibitor;
class SystemNotifications;
struct OutputProfile;
struct Site;

class AppModel : public QObject, public ZoneHost, public TriggerHost {
    Q_OBJECT
    Q_PROPERTY(bool isDemo READ isDemo CONSTANT)
    Q_PROPERTY(bool isTemporaryLibrary READ isTemporaryLibrary CONSTANT)
    Q_PROPERTY(std::optional<std::string> hotKeyProblem READ hotKeyProblem NOTIFY hotKeyProblemChanged)
    Q_PROPERTY(bool pttChime READ pttChime WRITE setPttChime NOTIFY pttChimeChanged)
    Q_PROPERTY(std::optional<std::string> selectedDeviceUID READ selectedDeviceUID NOTIFY selectedDeviceUIDChanged)
    Q_PROPERTY(QString presetName READ presetNameText NOTIFY presetNameChanged)
    Q_PROPERTY(bool offerRearm READ offerRearm WRITE setOfferRearm NOTIFY offerRearmChanged)
    Q_PROPERTY(QUuid logFocus READ logFocusID WRITE setLogFocusID NOTIFY logFocusChanged)
    Q_PROPERTY(std::optional<std::string> toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(std::optional<std::string> lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(std::optional<std::string> bluetoothStatus READ bluetoothStatus NOTIFY bluetoothStatusChanged)
    Q_PROPERTY(bool hasEmergencyRequest READ hasEmergencyRequest NOTIFY emergencyRequestChanged)
    Q_PROPERTY(bool hasEmergencyPreview READ hasEmergencyPreview NOTIFY emergencyPreviewChanged)
    Q_PROPERTY(bool hasOfferReplay READ hasOfferReplay NOTIFY offerReplayChanged)
    Q_PROPERTY(bool isLive READ isLiveNow NOTIFY liveChanged)

public:
    // An export folder chosen for import, waiting for the import sheet.
    struct PendingImport {
        QUuid id = QUuid::createUuid();
        std::filesystem::path folder;
        TransferManifest manifest;
    };
    // The venue map's five file actions, set while the venue-map page is shown.
    struct CoverageFileActions {
        std::function<void()> importKML;
        std::function<void()> exportKML;
        std::function<void()> exportSheet;
        std::function<void()> importPlan;
        std::function<void()> exportPlan;
    };

    // What the shell hands over: settings, time, the platform's backends (real or simulated),
    // where the library lives, and the factories of the outside controls.
    struct Services {
        Defaults& defaults;
        const Clock& clock;
        MainExecutor& executor;
        AudioHardware& hardware;
        // The PA engine's output stream.
        std::function<std::unique_ptr<AudioOutputStream>()> makeOutputStream;
        // The streams of the audition player and the monitor output; empty: makeOutputStream.
        std::function<std::unique_ptr<AudioOutputStream>()> makeAuditionStream;
        std::function<std::unique_ptr<AudioOutputStream>()> makeMonitorStream;
        // The capture stream of push-to-talk; empty: no microphone.
        std::function<std::unique_ptr<AudioInputStream>()> makeInputStream;
        SleepInhibitor& sleep;
        SystemNotifications& notifications;
        BluetoothDevices& bluetooth;
        // Blocking work (Bluetooth connections, the shortcut listing) off the main thread.
        BackgroundRunner& runner;
        // Shortcut tool operations for the isolation controller.
        ShortcutsRunning shortcuts;
        // Dates in log lines and events, and the schedule's calendar.
        Calendar calendar = Calendar::current();
        // The user's data folder: the former product's library and the system-state file.
        std::filesystem::path applicationSupport;
        // The user's library folder; empty: the default one inside applicationSupport.
        std::filesystem::path libraryFolder;
        // Where the library opens for the demo state; empty: the demo folder beside the
        // user's library when demo, else the user's library.
        std::function<std::filesystem::path(bool isDemo)> libraryLocation;
        // The former product's defaults (null: none), for the one-time move.
        const Defaults* formerDefaults = nullptr;
        // Loads the demo library into the empty store (start-up step 23); may be empty.
        std::function<void(AppModel&)> loadDemo;
        // The outside controls; an empty factory leaves that control out.
        std::function<std::unique_ptr<HotKeyPort>()> makeHotKeys;
        std::function<std::unique_ptr<MidiPort>()> makeMidi;
        std::function<std::unique_ptr<RemotePort>(AppModel&)> makeRemote;
        // The version written in the "Launched" event; empty writes nothing after "Orvane ".
        std::string version;
        // Hosted mode; none: decided from the environment (isRunningUnitTests).
        std::optional<bool> hosted;
        // Read the engine's program tap on a thread of its own (off in tests).
        bool engineTapThread = true;
    };

    // Builds and wires everything (start-up steps 1 to 26). `demo` none: the stored
    // "demoLibraryActive". Never throws.
    AppModel(Services services, std::optional<bool> demo = std::nullopt, QObject* parent = nullptr);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // The first application object made while none exists (weak: null once it is gone).
    static AppModel* current();
    // The process was started to host an automated run ("XCTestConfigurationFilePath" set);
    // decided once.
    static bool isRunningUnitTests();

    // ---- services ------------------------------------------------------------------------------
    AudioDeviceMonitor& monitor() { return *monitor_; }
    PAEngine& engine() { return *engine_; }
    IsolationController& isolation() { return *isolation_; }
    LibraryStore& store() override { return *store_; }
    PlaybackService& playback() { return *playback_; }
    AuditionPlayer& audition() { return *audition_; }
    MonitorController& paMonitor() { return *paMonitor_; }
    Scheduler& scheduler() { return *scheduler_; }
    VolunteerLock& volunteer() { return *volunteer_; }
    EmergencyPIN& emergencyPIN() { return *emergencyPIN_; }
    const PresetStore& presets() const { return *presets_; }
    AppLog& log() { return *log_; }
    // The library's audio imports: they outlive the page that starts them.
    LibraryImports& imports() { return *imports_; }
    Defaults& defaults() { return services_.defaults; }
    const Clock& clock() const { return services_.clock; }
    MainExecutor& executor() { return services_.executor; }
    HotKeyPort* hotKeys() { return hotKeys_.get(); }
    MidiPort* midi() { return midi_.get(); }
    RemotePort* remote() { return remote_.get(); }

    // ---- published -----------------------------------------------------------------------------
    bool isDemo() const { return isDemo_; }
    // The store could not open at the library location: this session runs on an in-memory
    // library in a temporary folder, and nothing of it is kept.
    bool isTemporaryLibrary() const { return isTemporaryLibrary_; }
    const std::optional<std::string>& hotKeyProblem() const { return hotKeyProblem_; }
    const std::optional<PlayRequest>& offerReplay() const { return offerReplay_; }
    bool hasOfferReplay() const { return offerReplay_.has_value(); }
    void clearOfferReplay();
    bool pttChime() const { return pttChime_; }
    void setPttChime(bool on);
    const std::optional<std::string>& selectedDeviceUID() const { return selectedDeviceUID_; }
    const std::string& presetName() const { return presetName_; }
    bool offerRearm() const { return offerRearm_; }
    void setOfferRearm(bool offer);
    const std::optional<QUuid>& logFocus() const { return logFocus_; }
    void setLogFocus(std::optional<QUuid> id);
    const std::optional<std::string>& toast() const { return toast_; }
    const std::optional<std::string>& lastErrorText() const { return lastError_; }
    std::optional<std::string> lastError() override { return lastError_; }
    void setLastError(std::optional<std::string> text);
    const std::optional<std::string>& bluetoothStatus() const { return bluetoothStatus_; }
    const std::optional<EmergencyRequest>& emergencyRequest() const { return emergencyRequest_; }
    bool hasEmergencyRequest() const { return emergencyRequest_.has_value(); }
    void setEmergencyRequest(std::optional<EmergencyRequest> request);
    const std::optional<PendingPreview>& emergencyPreview() const { return emergencyPreview_; }
    bool hasEmergencyPreview() const { return emergencyPreview_.has_value(); }
    void setEmergencyPreview(std::optional<PendingPreview> preview);
    const std::optional<PendingImport>& pendingImport() const { return pendingImport_; }
    void setPendingImport(std::optional<PendingImport> pending);
    const std::optional<CoverageFileActions>& coverageFiles() const { return coverageFiles_; }
    void setCoverageFiles(std::optional<CoverageFileActions> actions);
    const std::vector<ZoneOutput>& zoneOutputs() const { return zoneOutputs_; }
    const std::vector<ActiveZone>& activeZones() const { return activeZones_; }
    const ZoneAggregate& zoneAggregate() const { return zoneAggregate_; }
    const std::set<std::string>& missingZoneNames() const { return missingZoneNames_; }
    const std::vector<std::string>& presentZoneDevices() const { return presentZoneDevices_; }
    bool isLiveNow() const;

    // ---- operator log and notices -------------------------------------------------------------
    void showToast(const std::string& text);

    // ---- hot keys ------------------------------------------------------------------------------
    void registerHotKeys();

    // ---- Go Live, Standby, re-arm ---------------------------------------------------------------
    struct GoLiveBlock {
        std::string detail; // the amplifier overload text
        bool operator==(const GoLiveBlock&) const = default;
    };
    void toggleLive(const std::string& source) override;
    std::optional<GoLiveBlock> goLiveBlock();
    std::shared_ptr<const Site> currentCoverageSite();
    // The readiness checks of the coverage site in use (its amplifier load, then one line per
    // wire run); empty without a site.
    std::vector<IsolationCheck> currentCoverageChecks();
    void liveStateChanged(bool live);
    void rearmAfterCrash();
    static constexpr int kRearmChecks = 120;
    static constexpr Milliseconds kRearmPause{1000};

    // ---- PA device, device events, Bluetooth ----------------------------------------------------
    void selectPADevice(const std::optional<std::string>& uid);
    void deviceChanged(AudioDeviceMonitor::Change change);
    void watchSoundServer();
    void restoreSavedDevice();
    void startBluetoothReconnect();
    void connectBluetoothSpeaker(const PairedSpeaker& speaker);
    bool keepBluetoothSpeakerAwake() const;
    bool bluetoothReconnectRunning() const { return reconnect_ != nullptr; }
    // The normalised Bluetooth address inside a device UID (pairs separated by '-', ':' or
    // '_', any case), lower case with '-' between the pairs; none without one.
    static std::optional<std::string> bluetoothAddressIn(const std::string& uid);
    static constexpr Milliseconds kReconnectPeriod{15'000};
    static constexpr int kConnectLooks = 20;
    static constexpr Milliseconds kConnectLookPause{500};

    // ---- zones ---------------------------------------------------------------------------------
    std::vector<std::string> zoneDeviceUIDs() const;
    std::vector<ZoneSource> zoneCandidates() const;
    void reloadZones();
    void updateZoneAggregate() override;
    void reportZoneChanges();
    void setZonesEnabled(bool on);
    void addZone();
    void setZoneDevice(const ZoneOutput& zone, const ZoneSource& source);
    void removeZone(const ZoneOutput& zone);
    void updateZoneSound(const ZoneOutput& zone, const ZoneSound& sound);
    void playZoneTestTone(const QUuid& zoneID);
    void setChannelMap(std::int64_t first);

    // ---- sound settings, presets, test tones, pruning ---------------------------------------------
    void observeSettings();
    void pruneOldEvents();
    void applyCurrentProfile();
    void applyPreset(const PresetStore::Preset& preset);
    void playTestTone(TestTone tone);
    // Writes a chain change and a save still waiting for their debounce; the shell calls it on
    // every way out.
    void flushPendingSettings();
    static constexpr Milliseconds kChainDebounce{400};
    // Saves the store once kChainDebounce has passed without a further call: for the editors
    // that change the model on every keystroke or slider step.
    void saveWhenSettled();

    // ---- play paths and the emergency request -----------------------------------------------------
    // The live microphone is enabled in the sound settings.
    bool microphoneEnabled() const;
    void pushToTalk(bool down);
    // An operator's play; one that cannot be built or is refused says why in a notice.
    void play(const LibraryItem& item);
    // Runs `play` and gives why a play it started failed before reaching the engine, in the
    // playback service's words ("The audio file for "Doors" is missing."); none otherwise.
    std::optional<std::string> playFailureDuring(const std::function<void()>& play);
    void preview(const LibraryItem& item, std::function<void()> run);
    EmergencyPIN::Result submitEmergencyPIN(const EmergencyRequest& request, const std::string& pin);
    bool usesEmergencyTone(const LibraryItem& item);

    // ---- TriggerHost -----------------------------------------------------------------------------
    std::optional<QUuid> playingRequestFromSlot(std::int64_t slot) override;
    void stopRequest(const QUuid& id) override;
    std::optional<QUuid> firstWaitingRequestFromSlot(std::int64_t slot) override;
    void removeFromQueue(const QUuid& id) override;
    bool outputDeviceMissing() override;
    bool engineRunning() override;
    void stopEverything() override;
    std::optional<PlayQueue::Decision> playFromTrigger(const LibraryItem& item, PlayTrigger trigger,
                                                       std::optional<std::int64_t> slot) override;
    void blockEmergency(const LibraryItem& item, PlayTrigger trigger, std::optional<std::int64_t> slot) override;
    void publishEmergencyRequest(EmergencyRequest request) override;
    void showMainWindow() override;
    bool scheduleHeld() override;
    void setScheduleHeld(bool held) override;
    bool isLive() override { return isLiveNow(); }
    bool volunteerLocked() override;
    bool verifyVolunteerCode(const std::string& code) override;
    void addLog(const std::string& line) override;

    // ---- ZoneHost --------------------------------------------------------------------------------
    void setZoneList(std::vector<ZoneOutput> zones) override;
    void clearZones() override;

signals:
    void hotKeyProblemChanged();
    void offerReplayChanged();
    void pttChimeChanged();
    void selectedDeviceUIDChanged();
    void presetNameChanged();
    void offerRearmChanged();
    void logFocusChanged();
    void pendingImportChanged();
    void coverageFilesChanged();
    void toastChanged();
    void lastErrorChanged();
    void bluetoothStatusChanged();
    void emergencyRequestChanged();
    void emergencyPreviewChanged();
    void zoneOutputsChanged();
    void activeZonesChanged();
    void liveChanged();
    // The shell brings the main window forward (an emergency request from a trigger).
    void mainWindowRequested();
    // Something else of the object changed (a zone's sound).
    void changed();

private:
    struct ReconnectLoop;
    struct ConnectRequest;

    QString presetNameText() const { return QString::fromStdString(presetName_); }
    QUuid logFocusID() const { return logFocus_.value_or(QUuid()); }
    void setLogFocusID(const QUuid& id) { setLogFocus(id.isNull() ? std::nullopt : std::optional<QUuid>(id)); }

    void openStore();
    void installHooks();
    void setSelectedDeviceUID(std::optional<std::string> uid);
    void setPresetName(std::string name);
    void setBluetoothStatus(std::optional<std::string> status);
    void setHotKeyProblem(std::optional<std::string> problem);
    void stopBluetoothReconnect();
    void reconnectAttempt(std::shared_ptr<ReconnectLoop> loop);
    void connectLook(std::shared_ptr<ConnectRequest> request);
    void rearmCheck(int count);
    void setKeepAwake();
    void refreshChecks();
    void destroyZoneAggregate();
    void applyConnectedZoneSounds();
    void insertZoneOutput(const std::string& name, const std::string& deviceUID, const std::string& deviceName,
                          std::vector<std::int64_t> channels);
    void removeZoneFromTargets(const QUuid& zoneID);
    // The profile's isolation level and lockdown options into the isolation controller.
    void applyIsolationSettings(const OutputProfile& profile);
    void storeChain();
    void storeIsolationLevel();
    void storeLockdown();
    void playTone(std::string title, TestTone tone, double seconds, std::optional<ZoneRoute> route);

    Services services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // First made, last gone: every service's log callback writes here.
    std::unique_ptr<AppLog> log_;
    std::unique_ptr<VolunteerLock> volunteer_;
    std::unique_ptr<EmergencyPIN> emergencyPIN_;
    std::unique_ptr<HotKeyPort> hotKeys_;
    std::unique_ptr<MidiPort> midi_;
    std::unique_ptr<AudioDeviceMonitor> monitor_;
    std::unique_ptr<CAPropertyListener> soundServerListener_;
    std::unique_ptr<PAEngine> engine_;
    std::unique_ptr<IsolationController> isolation_;
    std::unique_ptr<LibraryStore> store_;
    std::unique_ptr<PresetStore> presets_;
    std::unique_ptr<PlaybackService> playback_;
    std::unique_ptr<AuditionPlayer> audition_;
    std::unique_ptr<MonitorController> paMonitor_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<RemotePort> remote_;
    std::unique_ptr<LibraryImports> imports_; // before the store and the log it writes to

    bool isDemo_ = false;
    bool isTemporaryLibrary_ = false;
    std::optional<std::string> hotKeyProblem_;
    std::optional<PlayRequest> offerReplay_;
    bool pttChime_ = true;
    std::optional<std::string> selectedDeviceUID_;
    std::string presetName_ = "Flat";
    bool offerRearm_ = false;
    std::optional<QUuid> logFocus_;
    std::optional<PendingImport> pendingImport_;
    std::optional<std::string> toast_;
    std::optional<TaskId> toastTask_;
    std::optional<std::string> lastError_;
    // While an operator's play runs: why it could not be built, as the playback service said.
    std::optional<std::optional<std::string>> playFailure_;
    std::optional<std::string> bluetoothStatus_;
    std::shared_ptr<ReconnectLoop> reconnect_;
    std::optional<CoverageFileActions> coverageFiles_;
    std::optional<EmergencyRequest> emergencyRequest_;
    std::optional<PendingPreview> emergencyPreview_;
    std::vector<ZoneOutput> zoneOutputs_;
    std::vector<ActiveZone> activeZones_;
    ZoneAggregate zoneAggregate_;
    std::set<std::string> missingZoneNames_;
    std::vector<std::string> presentZoneDevices_;
    // The last "System default changed" line: the output and the sound-effects output usually
    // change together, and one change is logged once.
    std::string defaultsLine_;

    // Hook state: the last values seen, for "duplicates removed" and "first value skipped".
    bool lastArmed_ = false;
    bool lastHeld_ = false;
    std::optional<TaskId> monitorRestart_;
    std::optional<TaskId> chainDebounce_;
    std::optional<TaskId> settledSave_;
    std::optional<TaskId> rearmTask_;
    bool observingSettings_ = false;
};

} // namespace orvane
