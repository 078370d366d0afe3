#pragma once
// The seven actions of the control surface, each carried out through its trigger command with
// the source Shortcuts: a command that succeeds gives its message; one that refuses gives an
// ActionRefused with its message. Main thread, once the application object is there.

#include "Orvane/control/ActionRefused.h"
#include "Orvane/control/ControlModel.h"
#include "Orvane/control/LibraryItemEntity.h"

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <variant>

namespace orvane {

using ActionResult = std::expected<std::string, ActionRefused>;

struct PlayQuickBoardButtonIntent {
    static constexpr const char* kTitle = "Play Quick Board Button";
    int button = 0; // 1 to 9 as offered; others are refused by the command
};
struct PlayAnnouncementIntent {
    static constexpr const char* kTitle = "Play Announcement";
    LibraryItemEntity item;
};
struct StopAllIntent {
    static constexpr const char* kTitle = "Stop All";
};
struct HoldScheduleIntent {
    static constexpr const char* kTitle = "Hold Schedule";
};
struct ResumeScheduleIntent {
    static constexpr const char* kTitle = "Resume Schedule";
};
struct GoLiveIntent {
    static constexpr const char* kTitle = "Go Live";
};
struct GoToStandbyIntent {
    static constexpr const char* kTitle = "Go to Standby";
    std::optional<std::string> code; // exactly as entered
};

using ControlIntent = std::variant<PlayQuickBoardButtonIntent, PlayAnnouncementIntent, StopAllIntent,
                                   HoldScheduleIntent, ResumeScheduleIntent, GoLiveIntent, GoToStandbyIntent>;

// Carries out the intent on the application object.
ActionResult perform(const ControlIntent& intent, ControlModel& model);

// The launcher's quick actions: Stop All, Hold Schedule and Resume Schedule.
struct AppShortcut {
    const char* phrase; // followed by the application's name
    const char* shortTitle;
    const char* systemImage;
    const char* iconName; // the desktop icon theme's name for the image
    const char* command;  // the orvane-ctl command that runs it
};
const std::array<AppShortcut, 3>& appShortcuts();

// The quick actions as the launcher's desktop entry holds them: the "Actions=" line, then one
// "[Desktop Action <command>]" group each, running orvane-ctl at this path.
std::string desktopEntryActions(const std::string& ctlPath = "orvane-ctl");

} // namespace orvane
