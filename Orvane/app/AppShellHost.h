#pragma once
// The shell's view of the running application object: ShellHost and QuitTarget over AppModel.
// The platform's parts it cannot reach from here (revealing a file, asking the program to
// quit) are handed in by the composition root. Main thread.

#include "Orvane/app/QuitRoutine.h"
#include "Orvane/app/ShellHost.h"

#include "Orvane/devices/AudioDevice.h"

#include <functional>
#include <vector>

namespace orvane {

class AppModel;

class AppShellHost final : public ShellHost, public QuitTarget {
public:
    struct Hooks {
        std::function<void(const std::filesystem::path&)> reveal;
        // Asks the program to quit through the one quit routine.
        std::function<void()> requestQuit;
        std::string version;
        // The output devices present now, for the import of zones.
        std::function<std::vector<AudioDevice>()> outputDevices;
    };

    AppShellHost(AppModel& model, Hooks hooks);

    // ShellHost
    LibraryStore& store() override;
    Defaults& defaults() override;
    const Clock& clock() override;
    Calendar calendar() override;
    std::string appVersion() override { return hooks_.version; }
    bool isArmed() override;
    bool isLocked() override;
    bool isDemo() override;
    void showToast(const std::string& text) override;
    void setPendingImport(std::optional<PendingImport> pending) override;
    transfer::ImportServices importServices() override;
    void applyStoredProfile() override;
    void reloadZones() override;
    void reveal(const std::filesystem::path& path) override;
    bool relaunch() override;

    // QuitTarget
    void standby(const std::string& source) override;
    void unpin() override;
    void flushPendingSettings() override;

private:
    AppModel& model_;
    Hooks hooks_;
};

} // namespace orvane
