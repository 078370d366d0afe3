#pragma once
// What the shell's commands (demo switch, library files, import sheet, quit) need of the
// application object, as an interface: the composition root implements it over AppModel, tests
// over a real store and recorded calls. Main thread.

#include "Orvane/transfer/ShowImport.h"
#include "Orvane/transfer/TransferManifest.h"

#include <QUuid>

#include <filesystem>
#include <optional>
#include <string>

namespace orvane {

class Defaults;
class LibraryStore;
class Calendar;
class Clock;

// An export folder chosen for import, with its decoded manifest, waiting for the import sheet.
struct PendingImport {
    QUuid id;
    std::filesystem::path folder;
    TransferManifest manifest;
    bool operator==(const PendingImport&) const = default;
};

class ShellHost {
public:
    virtual ~ShellHost() = default;

    virtual LibraryStore& store() = 0;
    virtual Defaults& defaults() = 0;
    virtual const Clock& clock() = 0;
    virtual Calendar calendar() = 0;
    // The application's version text for export manifests ("" without one).
    virtual std::string appVersion() = 0;

    // The isolation controller's isArmed: the show is Live.
    virtual bool isArmed() = 0;
    // VolunteerLock::isLocked.
    virtual bool isLocked() = 0;
    // The open library is the demo library (fixed for the process).
    virtual bool isDemo() = 0;

    // The operator's notice.
    virtual void showToast(const std::string& text) = 0;
    virtual void setPendingImport(std::optional<PendingImport> pending) = 0;

    // The show import's services (the audio import pipeline, the devices, the log).
    virtual transfer::ImportServices importServices() = 0;
    // Puts the stored output profile into the running services.
    virtual void applyStoredProfile() = 0;
    // Rebuilds the running zones from the store.
    virtual void reloadZones() = 0;

    // Shows the folder or file selected in the file manager.
    virtual void reveal(const std::filesystem::path& path) = 0;
    // Starts the program again once this process has ended, then quits; false (and nothing
    // quits) when the waiting shell could not start.
    virtual bool relaunch() = 0;
};

} // namespace orvane
