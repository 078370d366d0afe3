#pragma once
// The tray menu without widgets: its lines, which items are enabled or checked, the tray icon,
// all computed from one snapshot of the engine, the isolation controller, the scheduler and
// the application object; and the Standby confirmation with the setup code. Main thread.

#include "Orvane/engine/PAEngine.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class AppModel;
class Calendar;
class Dialogs;

struct TrayState {
    bool deviceMissing = false;
    bool isPlaying = false;
    bool isRunning = false;
    bool isLive = false;
    bool isHeld = false;
    std::optional<std::string> nowPlaying; // the title of the request the engine plays
    struct ZoneJob {
        std::optional<std::vector<std::string>> zones; // none: the request has no route
        std::string title;
    };
    std::vector<ZoneJob> zoneJobs;
    std::optional<PAEngine::SequenceProgress> sequence;
    std::optional<std::string> next; // "9:00 AM Doors open": the next occurrence's time and title
    bool somethingWaits = false;
    bool previewPlaying = false;   // a preview on this computer, which Stop All ends too
    std::optional<bool> monitorOn; // none: the item is not offered
    bool goLiveBlocked = false;    // the amp of the coverage site in use would overload
};

struct TrayMenu {
    std::string statusLine;
    std::vector<std::string> playingLines; // "Playing: …" and one line a zone job
    std::optional<std::string> sequenceLine;
    bool goEnabled = false; // GO, shown with the sequence line
    std::optional<std::string> nextLine;
    std::optional<bool> monitorChecked; // none: the item is not offered
    bool stopAllEnabled = false;
    bool live = false;        // Hold Schedule and Go to Standby…; else Go Live
    bool holdChecked = false; // while Live
    bool goLiveEnabled = false;
    std::optional<std::string> blockedLine;
};

struct TrayIcon {
    std::string symbol;  // "speaker.slash.fill", "megaphone.fill", "megaphone"
    bool dimmed = false; // drawn at half opacity in Standby
    bool operator==(const TrayIcon&) const = default;
};

TrayMenu trayMenu(const TrayState& state);
TrayIcon trayIcon(const TrayState& state);
// The snapshot of the application object's services now.
TrayState trayState(AppModel& app, const Calendar& calendar);

// The Standby confirmation's question and the operator's answer.
// What going to Standby does, as every "Go to Standby?" question explains it.
inline constexpr const char* kStandbyExplanation =
    "Scheduled announcements stop playing and this computer's sound settings go back to how they were.";

struct StandbyQuestion {
    std::string message;
    std::string informativeText;
    bool codeField = false; // a secure field with the placeholder "4-digit code", focused
    std::vector<std::string> buttons;
};
struct StandbyAnswer {
    bool confirmed = false; // "Go to Standby"
    std::string code;       // the field's text as typed
};
using AskStandby = std::function<StandbyAnswer(const StandbyQuestion&)>;

// "Go to Standby…": asks (with the code field while the lock is locked) and goes to Standby on
// a confirmation; a wrong code says so and stays Live. A show that is no longer Live when the
// operator answers is left as it is.
void confirmStandbyFromTray(AppModel& app, const AskStandby& ask, Dialogs& dialogs);

} // namespace orvane
