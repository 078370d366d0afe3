/*
 * Turns one snapshot of the show's state into the header strip's fields, and runs the dialogs
 * behind its keys. stripFields depends on its arguments alone, while StatusHeaderModel holds the
 * dialog state and emits changed() to have it read again. A Standby request goes from goToStandby,
 * through the code sheet if locked, to confirmDisarm_ and then confirmStandby. Because toggleLive
 * flips the state either way, isLive is asked right before it is called.
 */
#include "Orvane/ui/main/StatusHeaderModel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/DurationText.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/main/SidebarItem.h"
#include "Orvane/ui/schedule/ScheduleTexts.h"

#include <fmt/format.h>

#include <algorithm>

namespace orvane {
namespace {
constexpr const char* kOperator = "Operator";
constexpr const char* kPADevicePane = "pa-device";
} // namespace

StripFields stripFields(const HeaderState& state, TimePoint now, const Calendar& calendar)
{
    const NextUpState& engine = state.nextUp;
    StripFields f;
    f.live = state.isArmed;
    f.held = state.held;
    // An ok "hog" check counts only while armed; a list without that check leaves the field false.
    f.hogLocked = state.isArmed && std::ranges::any_of(state.checks, [](const IsolationCheck& check) {
                      return check.id == "hog" && check.status == IsolationCheck::Status::ok;
                  });
    f.playing = engine.isPlaying;
    f.outputMissing = engine.deviceMissing;
    // Waiting for GO wins over a nowPlaying set at the same time, and zone jobs alone also read as
    // "Now playing".
    if (engine.sequence && engine.sequence->waitingForGo)
        f.lcdTitle = "Waiting for GO";
    else if (engine.nowPlaying || !engine.zoneJobs.empty())
        f.lcdTitle = "Now playing";
    else
        f.lcdTitle = "Next up";
    f.lcd = nextUpText(engine, now, calendar);
    if (engine.sequence && engine.nowPlaying) {
        // The same facts with the step and its title first, for an LCD too narrow for the line.
        const std::string title = upperCased(engine.nowPlaying->title);
        const auto& p = *engine.sequence;
        // Rearranged only when the line begins with the upper-cased sequence name; a line led by
        // anything else leaves lcdWhenCut empty. Steps count from 0, so step 1 of 5, "Doors", in
        // the sequence "Evening" and waiting for GO gives "STEP 2/5 · DOORS · PRESS GO · EVENING".
        if (f.lcd.starts_with(title + " \u00B7 ")) {
            // A hold between steps outranks waiting for GO; the remaining time shows when neither
            // applies.
            const std::string state = p.heldBetweenSteps ? std::string("ON HOLD")
                : p.waitingForGo                         ? std::string("PRESS GO")
                                                         : formatMinutesSeconds(p.remaining) + " LEFT";
            f.lcdWhenCut = fmt::format("STEP {}/{} \u00B7 {} \u00B7 {} \u00B7 {}", p.step + 1, p.count,
                                       upperCased(p.title), state, title);
        }
    }
    f.meterDB = state.meterPeakDB;
    // An open mic decides the margin even when its own value is none; the phone's margin is not a
    // fallback.
    if (state.micOpen)
        f.margin = state.micMarginDB;
    else if (state.remoteLiveOpen)
        f.margin = state.phoneMarginDB;
    // An amp overload does not clear this field: goLive() tests for it and raises the alert.
    f.canGoLive = state.isRunning && !engine.deviceMissing;
    f.engineRunning = state.isRunning;
    f.restricted = state.locked;
    f.sequence = engine.sequence;
    f.monitorOn = state.monitorOn;
    f.last = state.last;
    return f;
}

// An armed show with a next fire counts even when idle, while in Standby a next fire alone does
// not.
bool lineFollowsTheClock(const NextUpState& state)
{
    return state.isPlaying || state.nowPlaying || state.sequence || !state.zoneJobs.empty() ||
        (state.isArmed && state.nextFire);
}

std::optional<LastPlay> newestFinishedPlay(LibraryStore& store)
{
    // The newest top-level row that is no longer playing.
    const FetchRequest request{{Condition{"parentID", AttributeValue(std::monostate{})},
                                Condition{"outcomeRaw", std::string("playing"), Comparison::notEqual}},
                               {SortKey{"at", false}},
                               1};
    // A failed fetch is treated like an empty one.
    auto rows = store.context().fetch<PlaybackEvent>(request);
    if (!rows || rows->empty())
        return std::nullopt;
    const auto& row = rows->front();
    // Just one row is fetched, so an unknown outcome in the newest play gives none and does not
    // fall back to an older play.
    const auto outcome = playOutcomeFromRaw(row->outcomeRaw);
    if (!outcome)
        return std::nullopt;
    return LastPlay{row->id, row->announcementTitle, row->at, *outcome};
}

StatusHeaderModel::StatusHeaderModel(Ports ports, Defaults& defaults, MainExecutor& executor, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), defaults_(defaults), executor_(executor)
{
}

// The ports capture app by reference, so it must outlive the model and any other holder of them.
StatusHeaderModel::Ports StatusHeaderModel::portsFor(AppModel& app)
{
    return Ports{
        .engineRunning = [&app] { return app.engine().isRunning(); },
        .deviceMissing = [&app] { return app.engine().deviceMissing(); },
        .isLive = [&app] { return app.isLiveNow(); },
        .goLiveBlock = [&app]() -> std::optional<std::string> {
            if (auto block = app.goLiveBlock())
                return block->detail;
            return std::nullopt;
        },
        .toggleLive = [&app](const std::string& source) { app.toggleLive(source); },
        .isLocked = [&app] { return app.volunteer().isLocked(); },
        .unlock = [&app](const std::string& code) { return app.volunteer().unlock(code); },
        .setLogFocus = [&app](std::optional<QUuid> id) { app.setLogFocus(id); },
    };
}

// Emits only on a real change, so closing a dialog that is already closed causes no refresh.
void StatusHeaderModel::setFlag(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    emit changed();
}

// The device test comes first: with the engine stopped or the device gone, the amp block is not
// asked for and the device alert alone is raised.
void StatusHeaderModel::goLive()
{
    if (!ports_.engineRunning() || ports_.deviceMissing()) {
        setFlag(noDevice_, true);
        return;
    }
    if (auto block = ports_.goLiveBlock()) {
        overload_ = std::move(block);
        emit changed();
        return;
    }
    // A press that arrives once the show is already Live must not send it to Standby.
    if (!ports_.isLive())
        ports_.toggleLive(kOperator);
}

void StatusHeaderModel::goToStandby()
{
    if (ports_.isLocked()) {
        setFlag(askingCode_, true);
        return;
    }
    setFlag(confirmDisarm_, true);
}

bool StatusHeaderModel::submitCode(const std::string& code)
{
    // With no sheet open the code is not even tried, so a late answer does not open the lock.
    if (!askingCode_ || !ports_.unlock(code))
        return false;
    codeAccepted();
    return true;
}

// Reached from submitCode or from the sheet itself; the askingCode_ test makes a second call do
// nothing, so one accepted code schedules one confirmation.
void StatusHeaderModel::codeAccepted()
{
    if (!askingCode_)
        return;
    setFlag(askingCode_, false);
    // The task may run after this object is gone. Its weak pointer no longer locks once alive_ is
    // destroyed, so no member is touched then.
    executor_.postDelayed(kConfirmDelay, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock())
            setFlag(confirmDisarm_, true);
    });
}

void StatusHeaderModel::cancelCode()
{
    setFlag(askingCode_, false);
}

void StatusHeaderModel::confirmStandby()
{
    // Read before the flag is cleared, so a second confirm finds it false and does not toggle
    // again.
    const bool wasShown = confirmDisarm_;
    setFlag(confirmDisarm_, false);
    // A dialog left open while the show went to Standby elsewhere must not send it Live.
    if (wasShown && ports_.isLive())
        ports_.toggleLive(kOperator);
}

void StatusHeaderModel::cancelStandby()
{
    setFlag(confirmDisarm_, false);
}

// noDevice_ does not record its cause, so the text is chosen from the device state at the time of
// the call.
StatusHeaderModel::Alert StatusHeaderModel::deviceAlert() const
{
    if (ports_.deviceMissing())
        return {"The PA device is missing",
                "Reconnect the PA's USB audio device, or choose another one in "
                "Settings \u25b8 Speakers. Then press Go Live."};
    return {"No PA device chosen",
            "Choose the device that feeds the PA in Settings \u25b8 Speakers, then press Go Live."};
}

void StatusHeaderModel::openSpeakersSettings()
{
    // The pane is written before the page switch, so a settings page opened by that switch already
    // finds it.
    defaults_.set(kSettingsPaneKey, kPADevicePane);
    storeSidebarSelection(defaults_, SidebarItem::settings);
    closeDeviceAlert();
}

void StatusHeaderModel::closeDeviceAlert()
{
    setFlag(noDevice_, false);
}

void StatusHeaderModel::openCoverage()
{
    storeSidebarSelection(defaults_, SidebarItem::coverage);
    closeOverload();
}

void StatusHeaderModel::closeOverload()
{
    if (!overload_)
        return;
    overload_.reset();
    emit changed();
}

void StatusHeaderModel::openLast(const std::optional<LastPlay>& last)
{
    if (!last)
        return;
    // Set before the page switch, so the focus is in place when the Log page appears.
    ports_.setLogFocus(last->id);
    storeSidebarSelection(defaults_, SidebarItem::log);
}

} // namespace orvane
