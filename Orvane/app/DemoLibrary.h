#pragma once
// The sample show and the operations around it: finding the sample folder (an export folder
// installed with the program), importing it into the demo store or adding it to the user's
// own library, removing the demo store folder, and the restart of the program through a
// waiting shell. No state of its own. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/transfer/ShowImport.h"
#include "Orvane/transfer/TransferError.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace orvane {

class LibraryStore;
class Calendar;

namespace DemoLibrary {

inline constexpr const char* kSampleFolderName = "Rido Dodevo Vezizoze Demo";
inline constexpr const char* kStoreFolderName = "Orvane Demo";
// Overrides where the sample folder is looked for (tests, a relocated installation).
inline constexpr const char* kSampleFolderVariable = "ORVANE_DEMO_FOLDER";

// The sample folder: $ORVANE_DEMO_FOLDER when set, else "<program folder>/../share/Orvane/"
// followed by the sample folder's name; none when that folder does not exist.
std::optional<std::filesystem::path> bundleFolder();

// The options of each import (shift 0, schedules and Quick Board in, no sound settings, past
// schedules kept); addSamples also switches the schedules off and fills only empty buttons.
transfer::Options loadOptions();
transfer::Options addSamplesOptions();

// Reads the folder's manifest (notAnExport without a folder or a manifest, newerFormat from
// format 2) and imports it with the options above at `now`; `done` runs on the main thread.
void load(const std::optional<std::filesystem::path>& folder, LibraryStore& store, TimePoint now,
          const Calendar& calendar, const transfer::ImportServices& services, Completion<transfer::ImportOutcome> done);
void addSamples(const std::optional<std::filesystem::path>& folder, LibraryStore& store, TimePoint now,
                const Calendar& calendar, const transfer::ImportServices& services,
                Completion<transfer::ImportOutcome> done);

// Deletes the folder with everything in it when its last component is exactly "Orvane Demo";
// any other folder stays. Failures are ignored.
void removeStore(const std::filesystem::path& folder);

// The waiting shell's script: loops while the process `pid` exists, then execs "$0".
std::string relaunchScript(pid_t pid);

// Starts /bin/sh -c <relaunchScript(pid)> <program> detached. False when the shell could not
// start; the caller then must not quit.
bool startRelaunchShell(const std::filesystem::path& program, pid_t pid);

} // namespace DemoLibrary
} // namespace orvane
