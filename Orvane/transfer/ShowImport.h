#pragma once
// Merging an export folder into the open library: custom chimes, announcements (through the
// audio import, which matches audio the library already holds), sequences, Quick Board
// buttons, zones, schedules moved by whole days, and the sound settings. Identifiers of the
// manifest are remapped to those of the library. Nothing is rolled back: what was imported
// before a failure stays.
//
// The import is one asynchronous operation on the main thread (it works on the store): the file
// work (chime copies, each item's audio import) runs off it, one item after another, so the
// window, the scheduler and Stop All keep working meanwhile. Only regular files inside the
// folder are read, each up to a size limit; anything else is left out with a log line.

#include "Orvane/base/Async.h"
#include "Orvane/base/Clock.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/values/SourceKind.h"
#include "Orvane/transfer/TransferError.h"
#include "Orvane/transfer/TransferManifest.h"

#include <QUuid>

#include <chrono>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace orvane {
class LibraryStore;
}

namespace orvane::transfer {

struct Options {
    std::int64_t shiftDays = 0;       // days every imported rule moves (negative: earlier)
    bool importCues = true;           // the schedules
    bool importBoard = true;          // Quick Board buttons and their zone choices
    bool importProfile = true;        // zones and sound settings into the current profile
    bool skipFinishedCues = true;     // leave out schedules finished once moved
    bool cuesOff = false;             // store every imported schedule switched off
    bool boardEmptySlotsOnly = false; // take only free buttons, move nothing off one
    bool operator==(const Options&) const = default;
};

struct Summary {
    std::int64_t imported = 0;
    std::int64_t matched = 0;
    std::vector<std::string> failed; // titles, in manifest order
    std::int64_t cues = 0;
    std::int64_t skippedCues = 0;
    std::int64_t boardSlots = 0;
    bool profile = false;
    std::int64_t emergencyCues = 0;
    std::int64_t sequences = 0;
    std::int64_t chimes = 0;
    bool cancelled = false; // stopped by the operator after the items counted here

    // "3 announcements added · 2 already in the library · ... · 1 failed: Gate times". Of many
    // failed titles the first kTitlesShown are named, then how many more failed.
    static constexpr std::size_t kTitlesShown = 5;
    std::string text() const;
    bool operator==(const Summary&) const = default;
};

// What the audio import gives for one file: the announcement it created and saved, or the one
// that already held the same audio.
struct ImportedAudio {
    enum class Outcome { added, matched };
    Outcome outcome = Outcome::added;
    QUuid announcementID;
};

using ImportedAudioResult = std::expected<ImportedAudio, std::string>;

// The audio import pipeline's shape: (file, its bytes to read, store, title, source kind,
// detail) -> the result, or the error's text, through the completion (on the main thread,
// possibly at once). The importer reads at most `readBytes` of the file: its size when it was
// checked against the limit, whatever it has grown to since; kWholeFile for all of it.
inline constexpr std::uintmax_t kWholeFile = std::numeric_limits<std::uintmax_t>::max();
using AudioImporter = std::function<void(const std::filesystem::path& file, std::uintmax_t readBytes,
                                         LibraryStore& store, const std::string& title, SourceKind source,
                                         const std::string& detail, Completion<ImportedAudioResult> done)>;

// The largest file the import reads: an item's audio, a chime sound.
inline constexpr std::uintmax_t kMaxAudioFileBytes = 1024ull * 1024 * 1024;
inline constexpr std::uintmax_t kMaxChimeFileBytes = 64ull * 1024 * 1024;

struct ImportProgress {
    std::size_t done = 0;  // items handled (imported, matched or failed)
    std::size_t total = 0; // items of the manifest
};

struct ImportServices {
    AudioImporter importAudio;
    // The output devices present now (AudioDevice::allOutputs); unset: none.
    std::function<std::vector<AudioDevice>()> outputDevices;
    // Log lines of the import (sound values held to their ranges, chimes renamed, files left
    // out); may be unset.
    std::function<void(const std::string&)> log;
    // Where the chime copies run; unset: at once on the calling thread.
    BackgroundRunner* runner = nullptr;
    // After each item; may be unset.
    std::function<void(ImportProgress)> progress;
    // Asked before each item: true ends the import there. What came in stays; sequences,
    // schedules, zones and sound settings are then left out. May be unset.
    std::function<bool()> cancelled;
    // The manifest came from readExportFolder, which checked it: the import does not check it
    // again.
    bool manifestChecked = false;
};

// The longest the import works on the main thread at a stretch, when it has a runner: items
// that answer at once (a missing file, audio the library holds) are handled in slices, and the
// event loop runs between them.
inline constexpr std::chrono::milliseconds kImportSlice{20};

using ImportOutcome = std::expected<Summary, TransferError>;

// Runs checkManifest first (on the runner, unless `services.manifestChecked`): a hostile
// manifest is refused (unsafeEntry) before anything changes. Otherwise never fails: every item
// whose audio failed is in Summary::failed. Progress is reported whenever the import hands the
// main thread back (after an item that waits for its file work, and after each slice).
// `now` decides which moved schedules are finished; `calendar` moves and judges them. `done`
// runs once on the main thread (at once when every step completes at once); the store must
// outlive the import.
void importShow(const std::filesystem::path& folder, const TransferManifest& manifest, LibraryStore& store,
                const Options& options, TimePoint now, const Calendar& calendar, const ImportServices& services,
                Completion<ImportOutcome> done);

} // namespace orvane::transfer
