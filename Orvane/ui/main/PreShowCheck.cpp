/*
 * Walks one snapshot in a fixed order and gives each finding a status, a detail and, where someone
 * can act, a hint and a place to go. The order is PA device, missing zones, Silent Output, Live,
 * hold, isolation checks, last problem and coverage. The PA, Live and hold lines are always
 * present; the others depend on the snapshot. Nothing is remembered between calls, so a line
 * disappears as soon as its cause leaves the snapshot.
 */
#include "Orvane/ui/main/PreShowCheck.h"

namespace orvane {

namespace {

using Status = IsolationCheck::Status;

const QString kCallTech = QStringLiteral("Call the sound tech.");

// Starts as a failure and is softened only by the later branches. The missing name is tested first
// because the other branches read it.
PreShowItem paLine(const PreShowCheck::State& s)
{
    PreShowItem item{"pa", "PA device", Status::fail, {}, {}, SettingsPane::paDevice, false};
    if (!s.paName) {
        item.detail = "No PA device is chosen";
        // No device chosen is a setup matter, so the hint points to the settings instead of the
        // cable.
        item.hint = kCallTech + " The PA device is chosen in Settings \u25B8 Speakers.";
    } else if (s.paMissing || !s.paRunning) {
        item.detail = "OUTPUT MISSING: " + *s.paName + " isn't connected";
        item.hint =
            "Check the USB cable between the computer and the audio box (and any adapter), and that the box's light "
            "is on. This line turns white by itself when it's back. Still missing? " +
            kCallTech;
    } else if (s.paDropouts > 0) {
        // Dropouts are looked at only when the device is there and running. They make a warning,
        // not a failure, since the sound still reaches the PA: 1 reads "once", 3 reads "3 times".
        item.status = Status::warn;
        item.detail = "Announcements play to " + *s.paName + ", but the last one dropped out " +
            (s.paDropouts == 1 ? QStringLiteral("once") : QString::number(s.paDropouts) + " times");
        item.hint = "The computer was too busy to feed the sound in time. Close programs you don't need for the show "
                    "(browser, video calls, updates) and plug in the charger.";
    } else {
        item.status = Status::ok;
        item.detail = "Announcements play to " + *s.paName;
    }
    return item;
}

// The off status counts as fine, so a check that is not in use gets no hint.
bool needsLook(Status status)
{
    return status == Status::warn || status == Status::fail;
}

} // namespace

std::vector<PreShowItem> PreShowCheck::items(const State& s)
{
    std::vector<PreShowItem> out;
    out.push_back(paLine(s));

    // One line for each missing zone, in the snapshot's order, with the zone's name in the id to
    // tell the lines apart.
    for (const auto& zone : s.missingZones)
        out.push_back(
            PreShowItem{"zone-" + zone.name, "Zone " + zone.name, Status::fail,
                        "OUTPUT MISSING: " + zone.device + " isn't connected. The other zones carry on.",
                        "Check that box's USB cable at the computer and that its light is on. The zone comes back "
                        "by itself. Still missing? " +
                            kCallTech,
                        SettingsPane::paDevice, false});

    // Silent Output matters only when the computer's own speakers are the PA, because its other
    // sounds then need somewhere else to go. With an external PA no line is added at all.
    if (s.paIsBuiltIn) {
        if (s.silentOutputPresent)
            out.push_back(PreShowItem{"silent", "Silent Output", Status::ok,
                                      "Running: this computer's other sounds go there while Live", std::nullopt,
                                      SettingsPane::paDevice, false});
        else
            out.push_back(PreShowItem{"silent", "Silent Output", Status::fail,
                                      "Not running, so this computer's own speakers can't be the PA",
                                      kCallTech + " Silent Output needs installing again (Settings \u25B8 Speakers).",
                                      SettingsPane::paDevice, false});
    }

    // Neither this line nor the hold line names a settings pane or opens Coverage, so they get no
    // fix button; their hints point to the controls at the top of the window.
    if (s.isLive)
        out.push_back(PreShowItem{"live", "Live", Status::ok, "LIVE: scheduled announcements play"});
    else
        out.push_back(PreShowItem{"live", "Live", Status::warn, "STANDBY: scheduled announcements don't play yet",
                                  "When the event starts, press GO LIVE at the top of the window."});

    if (s.isHeld)
        out.push_back(PreShowItem{"hold", "Schedule", Status::warn, "On hold: due announcements are skipped",
                                  "Press HOLD at the top of the window to resume, unless the sound tech held it on "
                                  "purpose."});
    else
        out.push_back(PreShowItem{"hold", "Schedule", Status::ok, "Not on hold"});

    for (const auto& check : s.isolation) {
        // The "pin" check is left out of the list entirely, and since the report numbers the
        // finished list, it leaves no hole in the numbering.
        if (check.id == "pin")
            continue;
        PreShowItem item{check.id, check.title, check.status, check.detail, std::nullopt, SettingsPane::isolation};
        if (needsLook(check.status)) {
            // These two are judged by the Live state. A failed "defout" in Standby is lowered to a
            // warning that Going Live will clear; the same failure while Live stays a failure and
            // sends the user to the sound tech.
            if (check.id == "defout" || check.id == "sysout") {
                item.hint = s.isLive ? "Go Live should have moved this off the PA. Call the sound tech."
                                     : "Going Live moves it off the PA by itself.";
                // In Standby it is expected, not a problem: Going Live mends it.
                if (!s.isLive)
                    item.status = Status::warn;
            } else
                item.hint = kCallTech;
        }
        out.push_back(std::move(item));
    }

    // Shown as a warning whatever the text says, placed after the checks of the present state.
    if (s.lastProblem)
        out.push_back(PreShowItem{"last", "Last problem", Status::warn, *s.lastProblem,
                                  "It clears when Go Live or choosing the PA device next works. If it keeps coming "
                                  "back, " +
                                      kCallTech,
                                  SettingsPane::paDevice});

    // Coverage lines carry no settings pane, only the Coverage flag, which is what makes their
    // button lead to that page.
    for (const auto& check : s.coverage)
        out.push_back(PreShowItem{check.id, check.title, check.status, check.detail,
                                  needsLook(check.status) ? std::optional<QString>(kCallTech) : std::nullopt,
                                  std::nullopt, true});
    return out;
}

QString PreShowCheck::statusWord(IsolationCheck::Status status)
{
    switch (status) {
    case Status::ok:
        return "OK";
    case Status::warn:
        return "Check";
    case Status::fail:
        return "Problem";
    case Status::off:
        return "Not in use";
    }
    return {};
}

QString PreShowCheck::reportWord(IsolationCheck::Status status)
{
    return statusWord(status).toUpper();
}

// The pane is tested before the Coverage flag, the same order in which the page model carries out
// the fix, so the title and the action agree.
std::optional<QString> PreShowCheck::fixButtonTitle(const PreShowItem& item, bool locked)
{
    if (locked)
        return std::nullopt;
    // The pane's title is passed with its length, so it need not end in a null character.
    if (item.pane)
        return "Settings \u25B8 " + QString::fromUtf8(title(*item.pane).data(), qsizetype(title(*item.pane).size()));
    if (item.opensCoverage)
        return QStringLiteral("Coverage");
    return std::nullopt;
}

} // namespace orvane
