#pragma once
// The application's commands around the library: where the library lies and the switch between
// the operator's library and the demo library (restart only), adding the sample content, and
// the file commands (export, choosing a folder to import, replacing an item's audio, revealing
// and saving a copy of its sound). Each asks through Dialogs, works through the ShellHost and
// reports through its notice and system events. Main thread.

#include "Orvane/app/Dialogs.h"
#include "Orvane/app/ShellHost.h"
#include "Orvane/base/Async.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvane {

class Defaults;
struct Announcement;

inline constexpr const char* kDemoLibraryActiveKey = "demoLibraryActive";

// The library folder to open: the user's own (LibraryStore::defaultBaseURL) or, with
// "demoLibraryActive" true, "Orvane Demo" beside it.
std::filesystem::path libraryLocation(const Defaults& defaults);
// The same from a given own-library folder.
std::filesystem::path libraryLocation(const Defaults& defaults, const std::filesystem::path& ownLibrary);

class ShellCommands {
public:
    // `ownLibrary` is the operator's library folder (LibraryStore::defaultBaseURL at run time);
    // the demo folder lies beside it. `runner` runs the long file work of replace and save, and
    // the reading of an export folder.
    ShellCommands(ShellHost& host, Dialogs& dialogs, std::filesystem::path ownLibrary,
                  BackgroundRunner& runner = sharedBackgroundRunner());

    // ---- the demo library ----------------------------------------------------------------
    std::optional<std::string> demoSwitchRefusal();
    void openDemoLibrary();
    void leaveDemo();
    void addSampleContent();
    // Imports the sample show into the (empty) demo store and logs it, or shows the notice;
    // then calls `finished` (the host must live until then).
    void loadDemoAtLaunch(std::function<void()> finished = {});

    // ---- library files -------------------------------------------------------------------
    void exportLibrary();
    void beginImport();
    void replaceAudio(const Announcement& announcement);
    void revealAudio(const Announcement& announcement);
    void saveSoundCopy(const Announcement& announcement);

    std::filesystem::path demoFolder() const;

private:
    ShellHost& host_;
    Dialogs& dialogs_;
    std::filesystem::path ownLibrary_;
    BackgroundRunner& runner_;
};

} // namespace orvane
