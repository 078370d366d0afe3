#pragma once
// Takes over the computer's audio routing around a Live period and gives it back.
//
// Go Live records the current defaults in a SystemStateSnapshot, writes it to its file, and
// then moves the default output and the alert output off the PA and zone devices; at the
// lockdown level it also takes exclusive access, silences the outputs that now carry the
// computer's own sounds and runs the Do Not Disturb shortcut. Every change is written to the
// file before it is made. Standby, or the next launch after an unexpected end, puts back
// what the record holds. What cannot be put back (a device unplugged, a write refused) stays
// in the file and is tried again when a device appears and at the next launch.
//
// Main thread only. Operator log lines and system events leave through the `log` and
// `onEvent` callbacks that the application object installs.
//
// Go Live and Standby are transitions: `isArmed` is published once one is complete. A Go Live
// asked for while one is under way is refused (busy); a Standby asked for during Go Live runs
// as soon as Go Live is done, and one asked for during Standby is already being done.

#include "Orvane/base/Clock.h"
#include "Orvane/base/IsolationCheck.h"
#include "Orvane/devices/HogStatus.h"
#include "Orvane/devices/LiveIsolationHAL.h"
#include "Orvane/devices/PAOutputState.h"
#include "Orvane/devices/ShortcutsRunning.h"
#include "Orvane/devices/SnapshotStore.h"
#include "Orvane/devices/SystemStateSnapshot.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/values/IsolationLevel.h"
#include "Orvane/model/values/LockdownOptions.h"
#include "Orvane/model/values/SystemEventNote.h"
#include "Orvane/platform/CoreAudioError.h"

#include <QObject>

#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace orvane {

class AudioDeviceMonitor;
class SleepInhibitor;

class IsolationController : public QObject {
    Q_OBJECT
    Q_PROPERTY(orvane::IsolationLevel level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(orvane::LockdownOptions lockdown READ lockdown WRITE setLockdown NOTIFY lockdownChanged)
    Q_PROPERTY(std::vector<std::string> oldFocusShortcuts READ oldFocusShortcuts NOTIFY oldFocusShortcutsChanged)
    Q_PROPERTY(bool isArmed READ isArmed NOTIFY isArmedChanged)
    Q_PROPERTY(std::vector<orvane::IsolationCheck> checks READ checks NOTIFY checksChanged)
    Q_PROPERTY(bool recoveredFromCrash READ recoveredFromCrash NOTIFY recoveredFromCrashChanged)

public:
    // noOutput: no usable PA device. busy: asked while Go Live or Standby is under way.
    enum class IsolationError { noOutput, busy };
    static constexpr std::string_view kNoOutputText =
        "Choose a working PA device in Settings ▸ Speakers before going Live.";
    static constexpr std::string_view kBusyText = "Going Live or to Standby is already under way.";

    // Why Go Live failed: no usable PA device, a hardware call, or the snapshot file.
    struct Failure {
        std::variant<IsolationError, CoreAudioError, SnapshotFileError> error;
        std::string localizedDescription() const;
        bool operator==(const Failure&) const = default;
    };

    struct Services {
        SnapshotStore store;
        ShortcutsRunning shortcuts;
        SleepInhibitor& sleep;
        const Clock& clock;
        // Dates in log lines and events.
        Calendar calendar;
        // Runs the shortcut listing off the main thread; by default the global thread pool.
        std::function<void(std::function<void()>)> runInBackground;
    };

    IsolationController(PAOutputState& pa, AudioHardware& hardware, AudioDeviceMonitor& monitor, Services services,
                        QObject* parent = nullptr);
    ~IsolationController() override;

    std::function<void(const std::string&)> log;
    std::function<void(const SystemEventNote&)> onEvent;

    IsolationLevel level() const { return level_; }
    void setLevel(IsolationLevel level);
    const LockdownOptions& lockdown() const { return lockdown_; }
    void setLockdown(const LockdownOptions& options);
    bool focusShortcutInstalled() const { return focusShortcutInstalled_; }
    const std::vector<std::string>& oldFocusShortcuts() const { return oldFocusShortcuts_; }
    bool isArmed() const { return isArmed_; }
    const std::vector<IsolationCheck>& checks() const { return checks_; }
    bool recoveredFromCrash() const { return recoveredFromCrash_; }
    const std::optional<SystemStateSnapshot>& snapshot() const { return snapshot_; }
    const std::optional<std::string>& hogWarning() const { return hogWarning_; }
    // What an earlier Standby or recovery could not put back, waiting for another try.
    const std::optional<SystemStateSnapshot>& unrestored() const { return unrestored_; }
    const SnapshotStore& store() const { return services_.store; }

    std::expected<void, Failure> goLive(const std::string& source);
    // Never fails; see the transitions above.
    void standby(const std::string& source);
    void recoverIfNeeded();
    void reassertDefaults();
    void refreshChecks();
    void refreshShortcutStatus();
    void applyShortcutNames(const std::set<std::string>& names);
    // Tries again to put back what an earlier Standby or recovery left; the controller also
    // does this by itself when the device list changes.
    void retryUnrestored();

    std::vector<std::string> paDeviceUIDs() const;
    std::expected<void, Failure> saveSnapshot(const SystemStateSnapshot& snapshot);
    // Puts back what the record holds; gives what could not be put back (nothing recorded
    // when everything was).
    SystemStateSnapshot restore(const SystemStateSnapshot& snapshot);
    std::expected<void, Failure> applyRouting(const std::string& paUID, SystemStateSnapshot& snapshot);
    std::expected<void, Failure> applyLockdown(const std::string& paUID, SystemStateSnapshot& snapshot);
    std::string liveSummary(const SystemStateSnapshot& snapshot);
    std::pair<IsolationCheck::Status, std::string> hogCheck(const std::string& uid);
    HogStatus hogStatus(const std::string& uid);

signals:
    void levelChanged();
    void lockdownChanged();
    void oldFocusShortcutsChanged();
    void focusShortcutInstalledChanged();
    void isArmedChanged();
    void checksChanged();
    void recoveredFromCrashChanged();
    // A shortcut listing was applied (also when nothing changed).
    void shortcutNamesApplied();

private:
    void say(const std::string& line);
    void emitEvent(std::string title, SystemEventOutcome outcome, std::string source, std::string detail);
    // What goLive does once no other transition is under way.
    std::expected<void, Failure> goLiveNow(const std::string& source);
    void standbyNow(const std::string& source);
    // Keeps what could not be put back in the file (or deletes the file when nothing is
    // left) and remembers it for the next try.
    void keepUnrestored(const SystemStateSnapshot& remainder);
    std::string describe(const SystemStateSnapshot& remainder);
    // A file at the store's place that no Live period of this process wrote: read it as a
    // record still to put back, or set it aside when it does not read. False when it cannot
    // be set aside (then nothing may overwrite it).
    bool takeOverLeftoverFile(std::optional<SnapshotFileError>* failure);
    void onDeviceListChanged();

    PAOutputState& pa_;
    LiveIsolationHAL hal_;
    Services services_;
    IsolationLevel level_ = IsolationLevel::routing;
    LockdownOptions lockdown_{};
    bool focusShortcutInstalled_ = false;
    std::vector<std::string> oldFocusShortcuts_;
    bool isArmed_ = false;
    std::vector<IsolationCheck> checks_;
    bool recoveredFromCrash_ = false;
    std::optional<SystemStateSnapshot> snapshot_;
    std::optional<std::string> hogWarning_;
    std::optional<SystemStateSnapshot> unrestored_;
    std::set<std::string> lastSeenOutputs_;
    bool restoring_ = false;
    bool retryQueued_ = false;
    enum class Transition { none, goingLive, goingStandby };
    Transition transition_ = Transition::none;
    std::optional<std::string> queuedStandby_; // its source
    // The latest shortcut listing asked for; older ones that end later are dropped.
    std::uint64_t listing_ = 0;
};

} // namespace orvane
