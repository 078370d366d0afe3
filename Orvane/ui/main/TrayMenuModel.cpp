/*
 * Computes the tray menu and icon from a plain snapshot, and handles the tray's request for
 * Standby. trayState gathers the values from the application's services; trayMenu and trayIcon
 * then work from that copy alone, so they agree when given the same one. confirmStandbyFromTray
 * reads the application directly, because the state can change before the answer arrives.
 */
#include "Orvane/ui/main/TrayMenuModel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/app/Dialogs.h"
#include "Orvane/base/Joined.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/MonitorController.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/playback/Scheduler.h"

#include <fmt/format.h>

namespace orvane {

namespace {

// The first match wins: a missing output hides playing, and playing hides Live, so a Live show in
// the middle of an announcement reads "NOW PLAYING".
std::string statusLine(const TrayState& s)
{
    if (s.deviceMissing)
        return "OUTPUT MISSING";
    if (s.isPlaying)
        return "NOW PLAYING";
    if (s.isLive)
        return s.isHeld ? "LIVE \u00B7 on hold" : "LIVE";
    return "STANDBY";
}

} // namespace

TrayMenu trayMenu(const TrayState& s)
{
    TrayMenu menu;
    menu.statusLine = statusLine(s);
    if (s.nowPlaying)
        menu.playingLines.push_back("Playing: " + *s.nowPlaying);
    // A job with a route lists its zone names; one without says just "zones".
    for (const auto& job : s.zoneJobs)
        menu.playingLines.push_back("Playing in " + (job.zones ? joined(*job.zones) : std::string("zones")) + ": " +
                                    job.title);
    if (s.sequence) {
        const auto& q = *s.sequence;
        // q.step counts from 0, so step 1 with a count of 5 prints as step 2 of 5.
        menu.sequenceLine = q.waitingForGo
            ? fmt::format("Waiting for GO: step {} of {}, {}", q.step + 1, q.count, q.title)
            : fmt::format("Step {} of {}: {}", q.step + 1, q.count, q.title);
        menu.goEnabled = q.waitingForGo;
    }
    if (s.next)
        menu.nextLine = "Next: " + *s.next;
    menu.monitorChecked = s.monitorOn;
    // Waiting requests or a preview enable Stop All even when the engine plays nothing.
    menu.stopAllEnabled = s.isPlaying || s.somethingWaits || s.previewPlaying;
    menu.live = s.isLive;
    // A hold that is set during Standby leaves the item unchecked.
    menu.holdChecked = s.isLive && s.isHeld;
    // While Live, goLiveEnabled and blockedLine keep their defaults, false and none.
    if (!s.isLive) {
        menu.goLiveEnabled = s.isRunning && !s.deviceMissing && !s.goLiveBlocked;
        if (s.goLiveBlocked)
            menu.blockedLine = "Go Live is blocked: the horns would overload the amp (see Coverage)";
    }
    return menu;
}

// Only the idle symbol is ever dimmed; a missing device or a running play shows at full strength
// even in Standby.
TrayIcon trayIcon(const TrayState& s)
{
    if (s.deviceMissing)
        return {"speaker.slash.fill", false};
    if (s.isPlaying)
        return {"megaphone.fill", false};
    return {"megaphone", !s.isLive};
}

TrayState trayState(AppModel& app, const Calendar& calendar)
{
    PAEngine& engine = app.engine();
    TrayState s;
    s.deviceMissing = engine.deviceMissing();
    s.isPlaying = engine.isPlaying();
    s.isRunning = engine.isRunning();
    s.isLive = app.isolation().isArmed();
    if (const auto& now = engine.nowPlaying())
        s.nowPlaying = now->title;
    for (const auto& job : engine.zoneJobs()) {
        TrayState::ZoneJob line{std::nullopt, job.request.title};
        if (job.request.route)
            line.zones = job.request.route->names;
        s.zoneJobs.push_back(std::move(line));
    }
    s.sequence = engine.sequenceProgress();
    s.somethingWaits = !engine.waiting().empty();
    s.previewPlaying = app.audition().playingID().has_value();
    Scheduler& scheduler = app.scheduler();
    s.isHeld = scheduler.isHeld();
    if (const auto& next = scheduler.nextFire())
        s.next = calendar.shortTimeText(next->at) + " " + next->title;
    // While Live the && stops at its first test, so the amp block is not worked out and reads as
    // false.
    s.goLiveBlocked = !s.isLive && app.goLiveBlock().has_value();
    s.monitorOn = app.paMonitor().isOn();
    return s;
}

void confirmStandbyFromTray(AppModel& app, const AskStandby& ask, Dialogs& dialogs)
{
    StandbyQuestion question;
    question.message = "Go to Standby?";
    question.informativeText = kStandbyExplanation;
    question.codeField = app.volunteer().isLocked();
    if (question.codeField)
        question.informativeText += "\n\nEnter the setup code to go to Standby.";
    question.buttons = {"Go to Standby", "Cancel"};
    const StandbyAnswer answer = ask(question);
    // The show may have left Live while the question was open: never flip it back.
    if (!answer.confirmed || !app.isolation().isArmed())
        return;
    // The lock is read again after the answer, so one opened while the question was up needs no
    // code. A wrong code returns before the toggle.
    if (app.volunteer().isLocked() && !app.volunteer().verify(answer.code)) {
        dialogs.alert({"That's not the setup code.", "", {"OK"}});
        return;
    }
    // The call names no direction; the isArmed test above is what makes it a move to Standby.
    app.toggleLive("Operator");
}

} // namespace orvane
