#pragma once
// What the settings views are made with: the application object and the services the shell
// owns beside it. Main thread.

#include "Orvane/ui/main/SettingsPane.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace orvane {

class AppModel;
class BackgroundRunner;
class Clipboard;
class LoginItem;
class MIDIControl;
class ProcessRunner;
namespace control {
class RemoteController;
}

struct SettingsServices {
    AppModel& app;
    BackgroundRunner& runner;
    ProcessRunner& processes;
    MIDIControl* midi = nullptr;                 // none: MIDI is not part of this run
    control::RemoteController* remote = nullptr; // none: the remote is not part of this run
    Clipboard* clipboard = nullptr;
    // A fresh login item for each General pane; empty: the toggle is not offered.
    std::function<std::unique_ptr<LoginItem>()> makeLoginItem;
    // Opens the help at an anchor ("settings-general").
    std::function<void(const std::string& anchor)> openHelp;
    // The output settings page for Speakers, Sound or Isolation; empty: a placeholder.
    std::function<QWidget*(SettingsPane pane, QWidget* parent)> makeOutputPage;
    // Whether idle sleep is held off now (Go Live takes it and logs when it cannot); empty:
    // the General pane says only what Live does.
    std::function<bool()> idleSleepPrevented;
    // Set when start-up found that this computer offers no way to hold off idle sleep: why.
    std::optional<std::string> idleSleepUnavailable;
};

} // namespace orvane
