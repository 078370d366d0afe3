/*
 * Moves system sound off the PA device while Live and puts the settings back at Standby. goLive
 * records the current defaults, reroutes them and, at the lockdown level, takes exclusive access,
 * silences the remaining outputs and runs a shortcut; standby undoes what the record lists.
 * Changes to system settings are written to the store before they are made, so that
 * recoverIfNeeded can undo them after a crash. What cannot be put back stays in unrestored_ and is
 * tried again when an output appears, or joins the next period's record. transition_ and
 * restoring_ keep these paths from cutting into each other.
 */
#include "Orvane/devices/IsolationController.h"

#include "Orvane/base/Joined.h"
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/devices/FocusShortcutInstaller.h"
#include "Orvane/platform/SleepInhibitor.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <fmt/format.h>

#include <algorithm>

namespace orvane {
namespace {

constexpr std::string_view kDot = " · ";

bool contains(const std::vector<std::string>& list, std::string_view item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Fills a fresh record with what an earlier period still has to put back, so that the
// originals it holds are the ones restored.
void carryOver(SystemStateSnapshot& fresh, const SystemStateSnapshot& older)
{
    // Both the flag and the original are needed, otherwise the fresh reading stands. Say an
    // earlier period moved the output from A to B and could not move it back: the fresh record has
    // just read B, and this puts A in its place.
    if (older.changedDefaultOutput && older.previousDefaultOutputUID) {
        fresh.changedDefaultOutput = true;
        fresh.previousDefaultOutputUID = older.previousDefaultOutputUID;
    }
    if (older.changedSystemOutput && older.previousSystemOutputUID) {
        fresh.changedSystemOutput = true;
        fresh.previousSystemOutputUID = older.previousSystemOutputUID;
    }
    // These lists replace the fresh ones instead of being merged with them. That loses nothing as
    // long as this runs before applyRouting and applyLockdown add entries of their own.
    fresh.mutedDeviceUIDs = older.mutedDeviceUIDs;
    fresh.previousVolumes = older.previousVolumes;
    fresh.hoggedDeviceUID = older.hoggedDeviceUID;
    fresh.hoggedMemberUIDs = older.hoggedMemberUIDs;
    fresh.focusShortcutRan = older.focusShortcutRan;
}

} // namespace

std::string IsolationController::Failure::localizedDescription() const
{
    if (auto* e = std::get_if<IsolationError>(&error))
        return std::string(*e == IsolationError::busy ? kBusyText : kNoOutputText);
    if (auto* e = std::get_if<CoreAudioError>(&error))
        return e->operatorText();
    // Whatever is neither of the two above has to be a file error; std::get throws for any other
    // alternative, so a new error type needs its own branch before this line.
    return std::get<SnapshotFileError>(error).message;
}

IsolationController::IsolationController(PAOutputState& pa, AudioHardware& hardware, AudioDeviceMonitor& monitor,
                                         Services services, QObject* parent)
    : QObject(parent), pa_(pa), hal_(hardware, monitor), services_(std::move(services))
{
    // A caller may bring its own way to run work; without one, the shortcut listing goes to the
    // global thread pool.
    if (!services_.runInBackground)
        services_.runInBackground = [](std::function<void()> work) {
            QThreadPool::globalInstance()->start(std::move(work));
        };
    // Outputs present at construction count as already seen, so only a later arrival can set off a
    // retry.
    for (const auto& d : monitor.outputDevices())
        lastSeenOutputs_.insert(d.uid);
    // Noted at once, so that a device that comes and goes between two turns of the event loop
    // is not missed; the retry itself runs later, outside the refresh that reported it.
    connect(&monitor, &AudioDeviceMonitor::outputDevicesChanged, this, &IsolationController::onDeviceListChanged);
}

IsolationController::~IsolationController() = default;

// ---- small helpers ----------------------------------------------------------------------------

void IsolationController::say(const std::string& line)
{
    // log and onEvent are optional. They run in the middle of the step that reports, so their code
    // may call back into this object; the transition and restoring flags are what such a call
    // meets.
    if (log)
        log(line);
}

void IsolationController::emitEvent(std::string title, SystemEventOutcome outcome, std::string source,
                                    std::string detail)
{
    if (onEvent)
        onEvent(SystemEventNote{std::move(title), outcome, std::move(source), std::move(detail)});
}

// Touches no device: goLive reads the level when it runs, so a change made while Live shows in the
// checks but takes or releases nothing by itself.
void IsolationController::setLevel(IsolationLevel level)
{
    if (level_ == level)
        return;
    level_ = level;
    emit levelChanged();
    refreshShortcutStatus();
}

// As with the level, the options are acted on by the next goLive. The shortcut status is refreshed
// because the options decide whether shortcuts are looked up at all.
void IsolationController::setLockdown(const LockdownOptions& options)
{
    if (lockdown_ == options)
        return;
    lockdown_ = options;
    emit lockdownChanged();
    refreshShortcutStatus();
}

// The pinned device comes first, then the members not yet listed: pinned P with members P and Q
// gives P, Q. The list is empty when nothing is pinned and there are no members.
std::vector<std::string> IsolationController::paDeviceUIDs() const
{
    std::vector<std::string> uids;
    if (auto pinned = pa_.pinnedDeviceUID())
        uids.push_back(*pinned);
    for (auto& m : pa_.memberUIDs())
        if (!contains(uids, m))
            uids.push_back(m);
    return uids;
}

// The file is written first and memory follows, so after a failed write snapshot_ still equals the
// last record that was stored. Callers save before they change a device and give up the change
// when this fails.
std::expected<void, IsolationController::Failure> IsolationController::saveSnapshot(const SystemStateSnapshot& snapshot)
{
    if (auto written = services_.store.write(snapshot); !written)
        return std::unexpected(Failure{written.error()});
    snapshot_ = snapshot;
    return {};
}

// ---- Go Live ------------------------------------------------------------------------------------

std::expected<void, IsolationController::Failure> IsolationController::goLive(const std::string& source)
{
    // Refuses a call made from inside a running goLive or standby, for example by a log or event
    // callback. Unlike a standby request, it is not queued.
    if (transition_ != Transition::none)
        return std::unexpected(Failure{IsolationError::busy});
    transition_ = Transition::goingLive;
    const bool wasArmed = isArmed_;
    auto result = goLiveNow(source);
    transition_ = Transition::none;
    // Published only now: an observer that reacts meets a finished transition.
    if (isArmed_ != wasArmed)
        emit isArmedChanged();
    // A standby asked for during the transition runs now, but only when going Live succeeded;
    // after a failure goLiveNow has already undone its steps. The request is cleared in both
    // cases. The returned result is still that of going Live, even when this standby has just
    // ended it.
    if (auto queued = std::exchange(queuedStandby_, std::nullopt); queued && isArmed_)
        standby(*queued);
    return result;
}

std::expected<void, IsolationController::Failure> IsolationController::goLiveNow(const std::string& source)
{
    // Being Live already is a success and starts no second record, which would note the moved
    // defaults as the originals.
    if (isArmed_)
        return {};
    const auto paUID = pa_.pinnedDeviceUID();
    if (!paUID || !pa_.isRunning() || pa_.deviceMissing())
        return std::unexpected(Failure{IsolationError::noOutput});

    // The first save below replaces the file, so originals left there by an earlier run must be
    // taken into unrestored_ first. When unrestored_ is already set, memory holds what is still
    // owed and the file need not be read.
    if (!unrestored_) {
        std::optional<SnapshotFileError> failure;
        if (!takeOverLeftoverFile(&failure))
            return std::unexpected(Failure{*failure});
    }

    SystemStateSnapshot snapshot;
    snapshot.armedAt = services_.clock.now();
    snapshot.paDeviceUID = *paUID;
    auto uidOf = [&](DefaultDeviceRole role) -> std::optional<std::string> {
        if (auto d = hal_.currentDefault(role))
            return d->uid;
        return std::nullopt;
    };
    // Read before anything moves. A role without a default stays none, and restore then leaves
    // that role alone.
    snapshot.previousDefaultOutputUID = uidOf(DefaultDeviceRole::output);
    snapshot.previousSystemOutputUID = uidOf(DefaultDeviceRole::systemOutput);
    snapshot.previousDefaultInputUID = uidOf(DefaultDeviceRole::input);
    if (unrestored_)
        carryOver(snapshot, *unrestored_);

    // Nothing on the system has changed yet, so a failed write can simply return. unrestored_ is
    // dropped only after this save, and so survives the failure for a later retry.
    if (auto saved = saveSnapshot(snapshot); !saved)
        return saved;
    unrestored_.reset(); // now part of this period's record
    hogWarning_.reset();

    // Both steps add to the local snapshot as they go. When a save fails, it may be one entry
    // ahead of snapshot_, which is why the undo below works from the local one.
    auto applied = applyRouting(*paUID, snapshot);
    if (applied && level_ == IsolationLevel::lockdown)
        applied = applyLockdown(*paUID, snapshot);
    // Going Live is all or nothing as far as errors go: whatever was done is put back, the file is
    // removed or cut down to the remainder, and snapshot_ is cleared so that a later standby does
    // not undo it twice.
    if (!applied) {
        const SystemStateSnapshot remainder = restore(snapshot);
        keepUnrestored(remainder);
        snapshot_.reset();
        if (!remainder.recordsNothing()) {
            const std::string detail = "Not restored: " + describe(remainder) +
                "; will try again when the device returns or at the next launch";
            say("Warning: " + detail);
            emitEvent("System state not fully restored", SystemEventOutcome::warning, "System", detail);
        }
        return std::unexpected(applied.error());
    }

    // Failing to prevent sleep does not stop the show from going Live; it only leaves a warning in
    // the log.
    if (services_.sleep.acquire())
        say("Sleep prevented while Live");
    else
        say("Warning: could not prevent idle sleep; set Energy settings so this computer never sleeps");
    isArmed_ = true; // published when the transition is done

    const bool lockdown = level_ == IsolationLevel::lockdown;
    say(std::string("LIVE (") + (lockdown ? "Lockdown" : "Routing isolation") +
        (hogWarning_ ? ", Level 1 fallback" : "") + ")");
    // snapshot_ holds a value here because a failed save would have returned earlier. A fallback
    // on exclusive access still counts as Live, but marks the event as a warning.
    emitEvent(std::string("Live · ") + (lockdown ? "Lockdown" : "Routing"),
              hogWarning_ ? SystemEventOutcome::warning : SystemEventOutcome::ok, source, liveSummary(*snapshot_));
    refreshChecks();
    return {};
}

std::expected<void, IsolationController::Failure> IsolationController::applyRouting(const std::string& paUID,
                                                                                    SystemStateSnapshot& snapshot)
{
    // reassertDefaults passes the device recorded when going Live, which need not be the one
    // pinned now. Adding it keeps both off limits for system sound.
    std::vector<std::string> pas = paDeviceUIDs();
    if (!contains(pas, paUID))
        pas.push_back(paUID);
    auto onPA = [&](const std::optional<AudioDevice>& d) { return d && contains(pas, d->uid); };

    // Neither role is on the PA, so there is no need to look for another device and nothing is
    // recorded as changed.
    if (!onPA(hal_.currentDefault(DefaultDeviceRole::output)) &&
        !onPA(hal_.currentDefault(DefaultDeviceRole::systemOutput)))
        return {};

    // One target serves both roles. Having none is a warning and not an error, so goLive still
    // succeeds and the defaults stay where they are.
    const auto target = AudioDevice::fallbackOutput(pas, AudioDevice::allOutputs(hal_.hardware));
    if (!target) {
        say("Warning: no other output device to move system sound to");
        return {};
    }

    // The flag is saved before the move: if the process ends between the two, the next launch sets
    // the original again, which does no harm if the move never happened. The original itself is
    // not updated here, so on a re-assert it is still the default found when going Live.
    if (onPA(hal_.currentDefault(DefaultDeviceRole::output))) {
        snapshot.changedDefaultOutput = true;
        if (auto saved = saveSnapshot(snapshot); !saved)
            return saved;
        if (auto moved = hal_.setDefaultOutput(target->uid); !moved)
            return std::unexpected(Failure{moved.error()});
        say("System output moved from PA to " + target->name);
        // isArmed_ is still false while goLive runs, so this event appears only when a default
        // came back to the PA during Live and was moved off again.
        if (isArmed_)
            emitEvent("System output changed to " + hal_.nameOf(paUID), SystemEventOutcome::restored, "System",
                      "Set back to " + target->name);
    }

    // Judged apart from the default output, since either role can be on the PA without the other.
    // The same order applies: flag, save, then move.
    const auto system = hal_.currentDefault(DefaultDeviceRole::systemOutput);
    if (onPA(system)) {
        snapshot.changedSystemOutput = true;
        if (auto saved = saveSnapshot(snapshot); !saved)
            return saved;
        if (auto moved = hal_.setSystemOutput(target->uid); !moved)
            return std::unexpected(Failure{moved.error()});
        say("Sound effects moved from PA to " + target->name);
        if (isArmed_)
            emitEvent("Sound effects changed to " + hal_.nameOf(paUID), SystemEventOutcome::restored, "System",
                      "Set back to " + target->name);
    }
    return {};
}

// Runs three parts, each switched on by its own option. A device or shortcut that does not
// cooperate leads to a warning and the next step; only a failed save returns an error, which makes
// goLiveNow undo everything recorded so far.
std::expected<void, IsolationController::Failure> IsolationController::applyLockdown(const std::string& paUID,
                                                                                     SystemStateSnapshot& snapshot)
{
    AudioHardware& hw = hal_.hardware;
    // A copy, so that a callback that changes the options midway cannot leave the later steps
    // working from other choices than the first ones.
    const LockdownOptions opts = lockdown_;
    const std::vector<std::string> members = pa_.memberUIDs();

    if (opts.exclusiveAccess) {
        // When there are members, they are locked and the pinned device is not, unless it is one
        // of them. Pinned P with members A and B takes A and B; without members it takes P alone.
        const std::vector<std::string> devices = members.empty() ? std::vector<std::string>{paUID} : members;
        for (const auto& u : devices) {
            const std::string label = hal_.nameOf(u);
            const auto device = AudioDevice::find(hw, u);
            const bool settable = device && hw.hasSettableHogMode(device->id);
            const auto owner = settable ? hw.hogModeOwner(device->id) : HardwareResult<std::int32_t>();
            // Without a settable hog mode the owner is a placeholder that this test never looks
            // at. An unknown property counts as no support, while any other read error falls
            // through and the take is tried anyway.
            if (!settable || (!owner && owner.error() == audioStatus::unknownProperty)) {
                hogWarning_ = label + " does not support exclusive access; Level 1 only";
                continue;
            }
            // A hold this process already has is kept as it is, without a new take or a new entry
            // in the record.
            if (owner && *owner == hw.processID())
                continue;
            // -1 stands for no owner. A device held by another process is skipped without waiting,
            // and the loop goes on with the remaining ones.
            if (owner && *owner != -1) {
                hogWarning_ = fmt::format("{} is held by pid {}; Level 1 only", label, *owner);
                continue;
            }

            const bool isPinned = u == paUID;
            // Noted before the entry is added. An entry carried over from an earlier period has to
            // survive a refused take, because that period's hold is still to be let go; only an
            // entry added here is withdrawn further down.
            const bool recorded = isPinned ? snapshot.hoggedDeviceUID == u : contains(snapshot.hoggedMemberUIDs, u);
            if (isPinned)
                snapshot.hoggedDeviceUID = u;
            else if (!recorded)
                snapshot.hoggedMemberUIDs.push_back(u);
            if (auto saved = saveSnapshot(snapshot); !saved)
                return saved;

            // Looked up again after the save, so that the take works on the device as it is now;
            // one that has gone away ends up as a refusal.
            const auto again = AudioDevice::find(hw, u);
            if (again && again->takeHogMode(hw)) {
                say("Hog mode held on " + label);
                continue;
            }
            // A take that could not be confirmed may still have gone through: let it go again
            // unless the device is known to be free or someone else's.
            if (again) {
                const auto now = hw.hogModeOwner(again->id);
                if (!now || *now == hw.processID())
                    (void)hw.setHogModeOwner(again->id, -1);
            }
            // The record must not claim a hold that was never obtained, so the new entry is
            // removed and the shorter record is saved before going on.
            if (!recorded) {
                if (isPinned)
                    snapshot.hoggedDeviceUID.reset();
                else
                    std::erase(snapshot.hoggedMemberUIDs, u);
                if (auto saved = saveSnapshot(snapshot); !saved)
                    return saved;
            }
            hogWarning_ = label + " refused exclusive access; Level 1 only";
        }
        // hogWarning_ keeps only the last problem, so with several refused devices one line is
        // logged. It stays set until Standby, or the next attempt to go Live, for the summary and
        // the checks.
        if (hogWarning_)
            say("Warning: " + *hogWarning_);
    }

    if (opts.silenceMac) {
        // Routing has already run, so these are the devices that system sound plays to now. When
        // both roles are on B, B is listed once and is not handled a second time.
        std::vector<std::string> targets;
        for (auto role : {DefaultDeviceRole::output, DefaultDeviceRole::systemOutput})
            if (auto d = hal_.currentDefault(role); d && !contains(targets, d->uid))
                targets.push_back(d->uid);
        std::sort(targets.begin(), targets.end());

        for (const auto& u : targets) {
            // Muting the PA or one of its members would silence the announcements themselves.
            if (u == paUID || contains(members, u) || u == AudioDevice::silentOutputUID)
                continue;
            const auto device = AudioDevice::find(hw, u);
            const std::string name = device ? device->name : u;
            if (device && device->canMute(hw)) {
                // Only what Go Live mutes is unmuted at Standby: an output the operator muted
                // before stays muted (one an earlier period muted is still recorded as ours).
                const bool ours = contains(snapshot.mutedDeviceUIDs, u);
                // A mute state that cannot be read counts as not muted: the device is then muted,
                // recorded, and unmuted at Standby.
                if (!ours && hw.outputMute(device->id).value_or(false)) {
                    say(name + " was already muted; left as it is");
                    continue;
                }
                if (!ours)
                    snapshot.mutedDeviceUIDs.push_back(u);
                if (auto saved = saveSnapshot(snapshot); !saved)
                    return saved;
                // The device stays recorded either way: Standby unmutes it all the same.
                if (hw.setOutputMute(device->id, true))
                    say("Muted " + name);
                else
                    say("Warning: could not mute " + name);
            } else if (device && device->canSetVolume(hw)) {
                // emplace does not overwrite: if an earlier period left 0.6 on record and the
                // device now reads 0.0, 0.6 stays the volume to go back to.
                const auto before = hw.outputVolume(device->id);
                if (!before && !snapshot.previousVolumes.contains(u)) {
                    // Without the volume it had, turning it down could not be undone.
                    say("Warning: could not read the volume of " + name + "; left as it is");
                    continue;
                }
                // A volume an earlier period could not put back is the one to keep.
                if (before)
                    snapshot.previousVolumes.emplace(u, *before);
                if (auto saved = saveSnapshot(snapshot); !saved)
                    return saved;
                hal_.setVolume(u, 0.0f);
                say("Set " + name + " volume to 0");
            } else {
                say("Warning: " + name + " has no mute or volume control");
            }
        }
    }

    // The flag is stored before the shortcut runs, so that an exit during the run still leads to
    // the standby shortcut at the next launch. If the run fails, the flag is withdrawn and saved
    // again, and Standby has nothing to reverse.
    if (opts.runFocusShortcut) {
        const std::string live(FocusShortcutInstaller::kLiveName);
        snapshot.focusShortcutRan = true;
        if (auto saved = saveSnapshot(snapshot); !saved)
            return saved;
        // An empty run function is treated like a shortcut that is not there.
        const bool ran = services_.shortcuts.run && services_.shortcuts.run(live);
        if (ran) {
            say("Ran shortcut \"" + live + "\"");
        } else {
            snapshot.focusShortcutRan = false;
            if (auto saved = saveSnapshot(snapshot); !saved)
                return saved;
            say("Warning: shortcut \"" + live + "\" not available");
        }
    }
    return {};
}

// Works from the record, apart from the output's name, which is read now. One recorded hold is
// enough for the tick, so the warning text shows only when there is none.
std::string IsolationController::liveSummary(const SystemStateSnapshot& snapshot)
{
    std::vector<std::string> parts;
    if (snapshot.hoggedDeviceUID || !snapshot.hoggedMemberUIDs.empty())
        parts.push_back("hog ✓");
    else if (hogWarning_)
        parts.push_back(*hogWarning_);
    if (auto d = hal_.currentDefault(DefaultDeviceRole::output))
        parts.push_back("defaults → " + d->name);
    if (!snapshot.mutedDeviceUIDs.empty() || !snapshot.previousVolumes.empty())
        parts.push_back("computer silenced");
    if (snapshot.focusShortcutRan)
        parts.push_back("Do Not Disturb on");
    return joined(parts, kDot);
}

// ---- putting back -------------------------------------------------------------------------------

SystemStateSnapshot IsolationController::restore(const SystemStateSnapshot& snapshot)
{
    // Goes through the whole record even when parts of it fail, and returns the failed parts as a
    // record of the same form. It does not update snapshot_, unrestored_ or the file; callers pass
    // the result to keepUnrestored, and it can be given to restore again later.
    AudioHardware& hw = hal_.hardware;
    // While this is set, reassertDefaults and retryUnrestored return at once; otherwise the moves
    // back onto the PA would be reversed as they happen. The old value is put back at the end so
    // that a nested call does not clear it too soon.
    const bool wasRestoring = restoring_;
    restoring_ = true;

    // The originals are copied whether or not they are still needed. On their own they cause
    // nothing, because the default outputs are only restored when their changed flag is set too.
    SystemStateSnapshot left;
    left.armedAt = snapshot.armedAt;
    left.paDeviceUID = snapshot.paDeviceUID;
    left.previousDefaultOutputUID = snapshot.previousDefaultOutputUID;
    left.previousSystemOutputUID = snapshot.previousSystemOutputUID;
    left.previousDefaultInputUID = snapshot.previousDefaultInputUID;

    // Exclusive access goes first: a hold still in force while the defaults go back would move
    // other programs' streams off the PA device by itself, to wherever it parks them, and not
    // necessarily where they played.
    std::vector<std::string> hogged;
    // The pinned device goes in first, so index 0 identifies it below. With P pinned and A and B
    // as members, the order is P, A, B, and a failure on A is returned among the members.
    if (snapshot.hoggedDeviceUID)
        hogged.push_back(*snapshot.hoggedDeviceUID);
    hogged.insert(hogged.end(), snapshot.hoggedMemberUIDs.begin(), snapshot.hoggedMemberUIDs.end());
    for (std::size_t i = 0; i < hogged.size(); ++i) {
        const std::string& u = hogged[i];
        const auto device = AudioDevice::find(hw, u);
        // Starts as true so that a device that is gone, or one whose owner is -1, counts as
        // released and leaves no entry behind.
        bool released = true;
        std::optional<std::int32_t> otherHolder;
        // Only a hold this process still has is let go (or one it cannot rule out: the owner
        // could not be read); a device that went away took it along.
        if (device) {
            const auto owner = hw.hogModeOwner(device->id);
            if (!owner || *owner == hw.processID())
                released = hw.setHogModeOwner(device->id, -1).has_value();
            else if (*owner != -1)
                otherHolder = *owner;
        }
        const std::string name = device ? device->name : u;
        // A hold that passed to another process is dropped from the record as well, so no retry
        // will try to take it away.
        if (otherHolder) {
            // Another process took it meanwhile: it is that process's to let go.
            say(fmt::format("Hog mode on {} is now held by process {}; not released", name, *otherHolder));
        } else if (released) {
            say("Released hog mode on " + name);
        } else {
            say("Warning: could not release hog mode on " + name);
            if (i == 0 && snapshot.hoggedDeviceUID)
                left.hoggedDeviceUID = u;
            else
                left.hoggedMemberUIDs.push_back(u);
        }
    }

    // Without the flag this record never moved the output, so a default the operator chose in the
    // meantime is left alone.
    if (snapshot.changedDefaultOutput && snapshot.previousDefaultOutputUID) {
        const std::string& u = *snapshot.previousDefaultOutputUID;
        if (hal_.restoreDefaultOutput(u)) {
            const std::string name = hal_.nameOf(u);
            say("Restored system output to " + name);
            emitEvent("Restored system output", SystemEventOutcome::restored, "System", name);
        } else {
            say("Warning: could not restore system output to " + u + " (device gone?)");
            left.changedDefaultOutput = true;
        }
    }

    if (snapshot.changedSystemOutput && snapshot.previousSystemOutputUID) {
        const std::string& u = *snapshot.previousSystemOutputUID;
        const auto current = hal_.currentDefault(DefaultDeviceRole::systemOutput);
        // Already on the original: nothing is set or logged, and nothing is left to retry.
        if (!(current && current->uid == u)) {
            if (hal_.restoreSystemOutput(u)) {
                say("Restored sound effects to " + hal_.nameOf(u));
            } else {
                say("Warning: could not restore sound effects to " + u + " (device gone?)");
                left.changedSystemOutput = true;
            }
        }
    }

    // Unlike a hold, a mute stays on record when its device is missing, so that it can be lifted
    // once the device comes back.
    for (const auto& u : snapshot.mutedDeviceUIDs) {
        const auto device = AudioDevice::find(hw, u);
        if (device && hw.setOutputMute(device->id, false)) {
            say("Unmuted " + device->name);
        } else {
            say("Warning: could not unmute " + (device ? device->name : u + " (device gone?)"));
            left.mutedDeviceUIDs.push_back(u);
        }
    }

    // A failed entry keeps its original volume, for example 0.6, so a later attempt still knows
    // the value to set.
    for (const auto& [u, volume] : snapshot.previousVolumes) {
        const auto device = AudioDevice::find(hw, u);
        if (device && hw.setOutputVolume(device->id, volume)) {
            say("Restored " + device->name + " volume");
        } else {
            say("Warning: could not restore " + (device ? device->name + " volume" : u + " volume (device gone?)"));
            left.previousVolumes[u] = volume;
        }
    }

    // The flag stays set when the standby shortcut does not run, so the next restore of this
    // remainder runs it again.
    if (snapshot.focusShortcutRan) {
        const std::string standby(FocusShortcutInstaller::kStandbyName);
        if (services_.shortcuts.run && services_.shortcuts.run(standby)) {
            say("Ran shortcut \"" + standby + "\"");
        } else {
            say("Warning: shortcut \"" + standby + "\" did not run");
            left.focusShortcutRan = true;
        }
    }

    restoring_ = wasRestoring;
    return left;
}

// Names the parts of a record by the same conditions restore acts on. It serves for what is still
// owed and, after a successful retry, for what has just been put back.
std::string IsolationController::describe(const SystemStateSnapshot& r)
{
    std::vector<std::string> parts;
    if (r.changedDefaultOutput && r.previousDefaultOutputUID)
        parts.push_back("system output");
    if (r.changedSystemOutput && r.previousSystemOutputUID)
        parts.push_back("sound effects");
    for (const auto& u : r.mutedDeviceUIDs)
        parts.push_back("mute of " + hal_.nameOf(u));
    for (const auto& [u, v] : r.previousVolumes)
        parts.push_back("volume of " + hal_.nameOf(u));
    if (r.hoggedDeviceUID)
        parts.push_back("hog mode on " + hal_.nameOf(*r.hoggedDeviceUID));
    for (const auto& u : r.hoggedMemberUIDs)
        parts.push_back("hog mode on " + hal_.nameOf(u));
    if (r.focusShortcutRan)
        parts.push_back("Do Not Disturb");
    return joined(parts, ", ");
}

// Brings memory and file in line with the result of a restore. An empty remainder removes the
// file, because a file found at launch is taken to mean that something still has to be put back.
void IsolationController::keepUnrestored(const SystemStateSnapshot& remainder)
{
    if (remainder.recordsNothing()) {
        services_.store.remove();
        unrestored_.reset();
        return;
    }
    // Memory is set before the write, so retries during this run work even when the file could not
    // be updated.
    unrestored_ = remainder;
    if (auto written = services_.store.write(remainder); !written)
        say("Warning: could not record the settings still to put back: " + written.error().message);
}

// A request during another standby is dropped, since that one already does the work. During goLive
// only the latest source is kept, and goLive runs the standby when it has finished.
void IsolationController::standby(const std::string& source)
{
    if (transition_ == Transition::goingStandby)
        return;
    if (transition_ == Transition::goingLive) {
        queuedStandby_ = source;
        return;
    }
    transition_ = Transition::goingStandby;
    const bool wasArmed = isArmed_;
    standbyNow(source);
    transition_ = Transition::none;
    if (isArmed_ != wasArmed)
        emit isArmedChanged();
}

void IsolationController::standbyNow(const std::string& source)
{
    // There is no record, so nothing is put back and no event is sent. This is the usual path for
    // a standby while not Live.
    if (!snapshot_) {
        isArmed_ = false;
        return;
    }
    // isArmed_ is still true during this call, so it is restoring_ that stops reassertDefaults
    // from moving the outputs away again. The record is cleared only after the remainder has been
    // handed over.
    const SystemStateSnapshot remainder = restore(*snapshot_);
    keepUnrestored(remainder);
    snapshot_.reset();
    isArmed_ = false; // published when the transition is done
    hogWarning_.reset();
    services_.sleep.release();
    say("Sleep assertion released");
    // Standby always completes. Parts that failed turn the event into a warning and wait in
    // unrestored_.
    if (remainder.recordsNothing()) {
        say("Standby; system state restored");
        emitEvent("Standby", SystemEventOutcome::ok, source, "System state restored");
    } else {
        const std::string detail =
            "Not restored: " + describe(remainder) + "; will try again when the device returns or at the next launch";
        say("Warning: " + detail);
        say("Standby; system state partly restored");
        emitEvent("Standby", SystemEventOutcome::warning, source, detail);
    }
    refreshChecks();
}

// Clears the way for a new record. True means that the file may be overwritten: there was none,
// its contents are now in unrestored_, or it was moved aside. False means an unreadable file is
// still in place, and goLive then fails rather than destroy it.
bool IsolationController::takeOverLeftoverFile(std::optional<SnapshotFileError>* failure)
{
    const auto contents = services_.store.read();
    if (contents.kind == SnapshotStore::Contents::Kind::missing)
        return true;
    // Starts with the store's reason for not reading the file; if the bytes were read but do not
    // decode, the decoder's message takes its place.
    std::string why = contents.error;
    if (contents.kind == SnapshotStore::Contents::Kind::present) {
        auto decoded = SystemStateSnapshot::decode(contents.bytes);
        if (decoded) {
            // Only taken over, not restored: goLiveNow merges it into the new record, and Standby
            // then puts back the older originals.
            unrestored_ = std::move(*decoded);
            return true;
        }
        why = decoded.error().message;
    }
    auto aside = services_.store.setAside(services_.clock.now());
    if (!aside) {
        say("Warning: the system state file " + services_.store.url.string() + " cannot be read (" + why +
            ") and cannot be moved aside (" + aside.error().message + ")");
        emitEvent("System state file unreadable", SystemEventOutcome::warning, "System",
                  "The system state file " + services_.store.url.string() + " cannot be read (" + why +
                      ") and cannot be moved aside (" + aside.error().message +
                      "). The computer may still be routed as a previous Live session left it.");
        if (failure)
            *failure = aside.error();
        return false;
    }
    const std::string detail = "The system state file left by a previous Live session cannot be read (" + why +
        "); kept as " + aside->filename().string() +
        ". The computer may still be routed as that session left it; check the sound settings.";
    say("Warning: the system state file left by a previous Live session cannot be read (" + why + "); kept as " +
        aside->filename().string());
    emitEvent("System state file unreadable", SystemEventOutcome::warning, "System", detail);
    return true;
}

// Puts back what an earlier run left in the file. It must not be called while Live, because the
// current period's own file would be taken for a leftover and undone.
void IsolationController::recoverIfNeeded()
{
    const auto contents = services_.store.read();
    if (contents.kind == SnapshotStore::Contents::Kind::missing)
        return;
    if (contents.kind == SnapshotStore::Contents::Kind::unreadable) {
        // There is no error to hand back at this point, so the log line and the event sent by the
        // call are all that is reported.
        takeOverLeftoverFile(nullptr);
        return;
    }
    auto decoded = SystemStateSnapshot::decode(contents.bytes);
    if (!decoded) {
        // The call reads and decodes the file once more, fails in the same way and moves it aside,
        // so that the next launch does not stumble over it.
        takeOverLeftoverFile(nullptr);
        return;
    }

    const SystemStateSnapshot remainder = restore(*decoded);
    keepUnrestored(remainder);
    // Set even when some parts could not be restored; it says that a leftover record was found and
    // handled. The signal is sent only the first time.
    if (!recoveredFromCrash_) {
        recoveredFromCrash_ = true;
        emit recoveredFromCrashChanged();
    }
    say("Restored system state left by a previous Live session (went Live " +
        services_.calendar.formatSkeleton(decoded->armedAt, "yMdjmm") + ")");
    emitEvent("Launched · restored previous system state", SystemEventOutcome::recovered, "System",
              "Snapshot from " + services_.calendar.formatSkeleton(decoded->armedAt, "yMMMdjmm") +
                  " found; the app was quit while Live");
    // keepUnrestored has already stored this remainder, so retryUnrestored or the next goLive can
    // pick it up.
    if (!remainder.recordsNothing()) {
        const std::string detail =
            "Not restored: " + describe(remainder) + "; will try again when the device returns or at the next launch";
        say("Warning: " + detail);
        emitEvent("System state not fully restored", SystemEventOutcome::warning, "System", detail);
    }
    refreshChecks();
}

// Does nothing during a Live period, a transition or another restore, when putting old settings
// back would work against the step in progress. Going Live has by then moved the outstanding
// entries into its own record.
void IsolationController::retryUnrestored()
{
    if (!unrestored_ || restoring_ || isArmed_ || transition_ != Transition::none)
        return;
    // A copy, because keepUnrestored replaces or clears unrestored_ while the event below still
    // needs the list of what was owed. Partial progress gets no summary; the smaller remainder is
    // just kept.
    const SystemStateSnapshot before = *unrestored_;
    const SystemStateSnapshot remainder = restore(before);
    keepUnrestored(remainder);
    if (remainder.recordsNothing()) {
        say("Restored the remaining system state");
        emitEvent("Restored remaining system state", SystemEventOutcome::restored, "System", describe(before));
    }
    refreshChecks();
}

void IsolationController::onDeviceListChanged()
{
    std::set<std::string> now;
    for (const auto& d : hal_.monitor.outputDevices())
        now.insert(d.uid);
    // Only arrivals count. Going from A, B to A, C reports C as new, while going from A, B to A
    // reports nothing.
    const bool appeared =
        std::any_of(now.begin(), now.end(), [&](const std::string& u) { return !lastSeenOutputs_.contains(u); });
    // Updated on every change, so a device that leaves and returns counts as new again.
    lastSeenOutputs_ = std::move(now);
    // Several arrivals in a row share one queued retry, and without anything to put back none is
    // queued.
    if (appeared && unrestored_ && !retryQueued_) {
        retryQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the retry, so that a device appearing while it runs can queue
                // another one.
                retryQueued_ = false;
                retryUnrestored();
            },
            Qt::QueuedConnection);
    }
}

// While Live, moves a default output that has landed on the PA off it again by running
// applyRouting once more. When not Live, only the checks are refreshed.
void IsolationController::reassertDefaults()
{
    // Standby's own moves back onto the PA are not to be undone.
    if (restoring_)
        return;
    if (!isArmed_ || !snapshot_) {
        refreshChecks();
        return;
    }
    // applyRouting changes the record it is given, and saveSnapshot copies it into snapshot_ once
    // it is stored. Working on a copy keeps a flag whose save failed out of snapshot_.
    SystemStateSnapshot copy = *snapshot_;
    // A failure is only logged: the period stays Live, and nothing already in force is undone.
    if (auto applied = applyRouting(copy.paDeviceUID, copy); !applied)
        say("Could not re-assert system defaults: " + applied.error().localizedDescription());
    refreshChecks();
}

// ---- checks -----------------------------------------------------------------------------------

HogStatus IsolationController::hogStatus(const std::string& uid)
{
    AudioHardware& hw = hal_.hardware;
    const auto device = AudioDevice::find(hw, uid);
    // A device that cannot be found is reported as unsupported too.
    if (!device || !hw.hasSettableHogMode(device->id))
        return {HogStatus::Unsupported{}};
    const auto owner = hw.hogModeOwner(device->id);
    if (!owner) {
        if (owner.error() == audioStatus::unknownProperty)
            return {HogStatus::Unsupported{}};
        // An owner that cannot be read for another reason counts as free, in line with
        // applyLockdown, which tries the take in that case.
        return {HogStatus::Free{}};
    }
    if (*owner == -1)
        return {HogStatus::Free{}};
    if (*owner == hw.processID())
        return {HogStatus::Ours{}};
    return {HogStatus::HeldBy{*owner}};
}

std::pair<IsolationCheck::Status, std::string> IsolationController::hogCheck(const std::string& uid)
{
    using S = IsolationCheck::Status;
    // While Live, the problem met when going Live takes precedence over what the devices report
    // now.
    if (isArmed_ && hogWarning_)
        return {S::warn, *hogWarning_};
    const std::vector<std::string> members = pa_.memberUIDs();
    std::vector<HogStatus> statuses;
    // Looks at the same devices applyLockdown would take: the members, or the given device when
    // there are none.
    for (const auto& u : members.empty() ? std::vector<std::string>{uid} : members)
        statuses.push_back(hogStatus(u));
    const HogStatus overall = HogStatus::overall(statuses);
    if (auto* held = std::get_if<HogStatus::HeldBy>(&overall.value))
        return {S::fail, fmt::format("Another app has it locked (process {})", held->pid)};
    if (std::holds_alternative<HogStatus::Unsupported>(overall.value))
        return {S::warn, "This device can't be locked; Routing protection still applies"};
    if (std::holds_alternative<HogStatus::Ours>(overall.value))
        return {S::ok, "Locked: no other app can use it"};
    // Only a free device gets here. Before going Live that is as it should be, but while Live it
    // means the lock is missing.
    return isArmed_ ? std::pair{S::fail, std::string("Not locked")}
                    : std::pair{S::ok, std::string("Will lock when Live")};
}

// Rebuilds the complete list of rows from current device queries and the stored state. Without a
// pinned device it has a single row, since the other checks compare against the PA.
void IsolationController::refreshChecks()
{
    using S = IsolationCheck::Status;
    std::vector<IsolationCheck> rows;
    const auto pinned = pa_.pinnedDeviceUID();
    if (!pinned) {
        rows.push_back({"pin", "Orvane's PA device", S::fail, "None chosen: pick it in Settings ▸ Speakers"});
    } else {
        const std::string label = pa_.pinnedDeviceName().value_or(*pinned);
        const bool missing = pa_.deviceMissing();
        rows.push_back({"pin", "Orvane's PA device", (!pa_.isRunning() || missing) ? S::fail : S::ok,
                        q(missing ? label + " is unplugged or missing" : "Announcements play to " + label)});

        // Members count as the PA here, so with P pinned and A as a member, an output on A fails
        // the check as well.
        const auto pas = paDeviceUIDs();
        const auto output = hal_.currentDefault(DefaultDeviceRole::output);
        if (output && contains(pas, output->uid))
            rows.push_back(
                {"defout", "Computer sound kept off the PA", S::fail, "This computer's sound output is the PA device"});
        else
            rows.push_back({"defout", "Computer sound kept off the PA", S::ok,
                            q("Other apps play to " + (output ? output->name : std::string("none")))});
        const auto system = hal_.currentDefault(DefaultDeviceRole::systemOutput);
        if (system && contains(pas, system->uid))
            rows.push_back({"sysout", "Alerts kept off the PA", S::fail, "Alert sounds go to the PA device"});
        else
            rows.push_back({"sysout", "Alerts kept off the PA", S::ok,
                            q("Alerts and notifications play to " + (system ? system->name : std::string("none")))});

        if (level_ == IsolationLevel::lockdown) {
            if (lockdown_.exclusiveAccess) {
                auto [status, detail] = hogCheck(*pinned);
                rows.push_back({"hog", "PA device locked to Orvane", status, q(detail)});
            }
            if (lockdown_.silenceMac) {
                // Judged from the record and not from the devices, so a later unmute by hand does
                // not show here.
                const bool silenced =
                    snapshot_ && (!snapshot_->mutedDeviceUIDs.empty() || !snapshot_->previousVolumes.empty());
                if (silenced)
                    rows.push_back(
                        {"silence", "This computer's speakers muted", isArmed_ ? S::ok : S::off, "Muted while Live"});
                else if (isArmed_)
                    rows.push_back({"silence", "This computer's speakers muted", S::warn, "Nothing could be muted"});
                else
                    rows.push_back({"silence", "This computer's speakers muted", S::off, "Mutes when Live"});
            }
            if (lockdown_.runFocusShortcut) {
                std::string suffix;
                // With both current shortcuts installed, older ones only add a hint to the detail.
                // Without them, finding older names changes the advice to replacing them.
                if (!oldFocusShortcuts_.empty()) {
                    std::vector<std::string> quoted;
                    for (const auto& n : oldFocusShortcuts_)
                        quoted.push_back("“" + n + "”");
                    suffix = " Older shortcuts from an earlier version (" + joined(quoted, ", ") +
                        ") aren't used any more; delete them in the Shortcuts app.";
                }
                if (focusShortcutInstalled_)
                    rows.push_back({"focus", "Do Not Disturb while Live", isArmed_ ? S::ok : S::off,
                                    q((isArmed_ ? "On: notifications are held" : "Turns on when Live") + suffix)});
                else
                    rows.push_back({"focus", "Do Not Disturb while Live", S::warn,
                                    oldFocusShortcuts_.empty()
                                        ? "Needs its two shortcuts installed"
                                        : "Found shortcuts with an older name; install the new ones to replace them"});
            }
        }
    }
    // Observers hear only of real differences, so this method can be called after every step
    // without causing needless updates.
    if (rows != checks_) {
        checks_ = std::move(rows);
        emit checksChanged();
    }
}

// ---- shortcut status ----------------------------------------------------------------------------

void IsolationController::refreshShortcutStatus()
{
    // Counted before the early exit too, so that switching the option off invalidates a listing
    // still under way: request 4 in flight, listing_ now 5, and the late reply is ignored.
    const std::uint64_t request = ++listing_;
    // The shortcuts do not matter in this state, so no lookup is made and results from before are
    // cleared, each with its own signal.
    if (level_ != IsolationLevel::lockdown || !lockdown_.runFocusShortcut) {
        if (focusShortcutInstalled_) {
            focusShortcutInstalled_ = false;
            emit focusShortcutInstalledChanged();
        }
        if (!oldFocusShortcuts_.empty()) {
            oldFocusShortcuts_.clear();
            emit oldFocusShortcutsChanged();
        }
        refreshChecks();
        return;
    }
    // One listing off the calling thread is preferred over asking for each name. The checks are
    // not refreshed before returning; applyShortcutNames does that when the reply arrives.
    if (services_.shortcuts.names) {
        // The worker gets its own copy of names and does not touch the controller. self is tested
        // and used only in the reply, which runs on the application object's thread, so the
        // controller has to live on that thread too.
        services_.runInBackground(
            [names = services_.shortcuts.names, self = QPointer<IsolationController>(this), request] {
                std::set<std::string> found = names();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, request, found = std::move(found)] {
                        // A listing asked for before the latest one is out of date.
                        if (self && self->listing_ == request)
                            self->applyShortcutNames(found);
                    },
                    Qt::QueuedConnection);
            });
        return;
    }
    // Without a listing function each name is asked for in turn on the calling thread. A missing
    // exists function finds nothing, which reads as not installed.
    std::set<std::string> found;
    for (auto name : {FocusShortcutInstaller::kLiveName, FocusShortcutInstaller::kStandbyName})
        if (services_.shortcuts.exists && services_.shortcuts.exists(std::string(name)))
            found.insert(std::string(name));
    for (auto name : FocusShortcutInstaller::olderNames)
        if (services_.shortcuts.exists && services_.shortcuts.exists(std::string(name)))
            found.insert(std::string(name));
    applyShortcutNames(found);
}

// Both shortcuts are needed to count as installed, as one starts and the other ends the same
// state. Signals for the flag and for the older names go out only when they change.
void IsolationController::applyShortcutNames(const std::set<std::string>& names)
{
    const bool installed = names.contains(std::string(FocusShortcutInstaller::kLiveName)) &&
        names.contains(std::string(FocusShortcutInstaller::kStandbyName));
    if (installed != focusShortcutInstalled_) {
        focusShortcutInstalled_ = installed;
        emit focusShortcutInstalledChanged();
    }
    // Built in the order of olderNames and not of the set, so the same finds always compare equal
    // to the stored list.
    std::vector<std::string> older;
    for (auto name : FocusShortcutInstaller::olderNames)
        if (names.contains(std::string(name)))
            older.emplace_back(name);
    if (older != oldFocusShortcuts_) {
        oldFocusShortcuts_ = std::move(older);
        emit oldFocusShortcutsChanged();
    }
    refreshChecks();
    // Sent after every applied listing, changed or not, so a listener can tell that the lookup is
    // complete and the checks are up to date.
    emit shortcutNamesApplied();
}

} // namespace orvane
