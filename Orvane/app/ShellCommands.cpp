/*
 * Carries out the shell's library commands: switching to and from the demo library, adding
 * samples, exporting and importing shows, and replacing or copying an announcement's sound. Most
 * commands first check whether they may run or ask through a dialog, then work on the host's
 * store, and report by toast, event log or both. The demo switch is a stored flag that takes
 * effect at a restart, when libraryLocation() reads it. Slow work goes to the runner or a
 * completion callback, which holds the host and not this object.
 */
#include "Orvane/app/ShellCommands.h"

#include "Orvane/app/DemoLibrary.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/Joined.h"
#include "Orvane/content/ImportPipeline.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/transfer/AudioCopy.h"
#include "Orvane/transfer/ExportFolder.h"
#include "Orvane/transfer/FileNames.h"
#include "Orvane/transfer/ShowExport.h"

#include <QUuid>

#include <system_error>

namespace orvane {

namespace fs = std::filesystem;

// The demo store is a sibling of the user's own library, so the two never share a folder. With an
// own library at /data/Own, the demo lies in /data under kStoreFolderName. A flag that was never
// set means the own library.
fs::path libraryLocation(const Defaults& defaults, const fs::path& ownLibrary)
{
    if (defaults.boolValue(kDemoLibraryActiveKey).value_or(false))
        return ownLibrary.parent_path() / DemoLibrary::kStoreFolderName;
    return ownLibrary;
}

fs::path libraryLocation(const Defaults& defaults)
{
    return libraryLocation(defaults, LibraryStore::defaultBaseURL());
}

ShellCommands::ShellCommands(ShellHost& host, Dialogs& dialogs, fs::path ownLibrary, BackgroundRunner& runner)
    : host_(host), dialogs_(dialogs), ownLibrary_(std::move(ownLibrary)), runner_(runner)
{
}

// Must give the same path as libraryLocation() does with the flag set; otherwise openDemoLibrary()
// would clear one folder and the next launch would open another.
fs::path ShellCommands::demoFolder() const
{
    return ownLibrary_.parent_path() / DemoLibrary::kStoreFolderName;
}

// ---- the demo library ------------------------------------------------------------------------

std::optional<std::string> ShellCommands::demoSwitchRefusal()
{
    // Armed is tested before locked, so when both hold the operator is told about Standby first.
    // No value means the switch may go ahead.
    if (host_.isArmed())
        return "Go to Standby first.";
    if (host_.isLocked())
        return "Needs the setup code.";
    return std::nullopt;
}

void ShellCommands::openDemoLibrary()
{
    if (auto reason = demoSwitchRefusal()) {
        host_.showToast("Can't open the demo library: " + *reason);
        return;
    }
    const Dialogs::Alert confirm{
        "Open the demo library?",
        "Orvane restarts with a sample festival: announcements, schedules and a Quick Board to try. Your own "
        "library isn't changed. Help \u25B8 Leave Demo brings it back.",
        {"Open Demo", "Cancel"}};
    // The answer is the index of the button, so 0 is "Open Demo" and anything else leaves
    // everything untouched.
    if (dialogs_.alert(confirm) != 0)
        return;
    // Logged before the restart, so the event lands in the library that is open now and not in the
    // demo.
    host_.store().logSystemEvent("Opened the demo library", SystemEventOutcome::ok, "Operator", "");
    // Clears an earlier demo store, so that the demo starts afresh and not with the changes of the
    // last visit.
    DemoLibrary::removeStore(demoFolder());
    // Remembered for a failed restart. From the own library this is false: the flag goes to true,
    // relaunch() fails, and the flag returns to false, so the next launch opens the own library.
    const bool wasActive = host_.defaults().boolValue(kDemoLibraryActiveKey).value_or(false);
    host_.defaults().set(kDemoLibraryActiveKey, true);
    if (!host_.relaunch()) {
        // Nothing restarts: keep the switch as it was so the next launch opens what runs now.
        host_.defaults().set(kDemoLibraryActiveKey, wasActive);
        host_.showToast("Orvane couldn't restart: the demo library opens at the next launch only if you try again.");
    }
}

void ShellCommands::leaveDemo()
{
    if (auto reason = demoSwitchRefusal()) {
        host_.showToast("Can't leave the demo yet: " + *reason);
        return;
    }
    // Written before relaunch(), because the new process picks its library from this flag.
    host_.defaults().set(kDemoLibraryActiveKey, false);
    if (!host_.relaunch()) {
        host_.defaults().set(kDemoLibraryActiveKey, true);
        host_.showToast("Orvane couldn't restart. Quit and open it again to leave the demo.");
    }
}

void ShellCommands::addSampleContent()
{
    // Only the lock matters here, not Standby: the samples go into the open library and nothing
    // restarts.
    if (host_.isLocked()) {
        host_.showToast("Adding sample content needs the setup code.");
        return;
    }
    const Dialogs::Alert confirm{
        "Add sample content to your library?",
        "Adds the Rido Dodevo Vezizoze samples: 16 announcements, 2 sequences and their schedules. The schedules "
        "come in switched off, only empty Quick Board buttons are filled, and nothing of yours is changed or "
        "removed.",
        {"Add Samples", "Cancel"}};
    if (dialogs_.alert(confirm) != 0)
        return;
    // The completion captures the host pointer by value and not this, so it doesn't depend on the
    // commands object; the host must still exist when it runs.
    ShellHost* host = &host_;
    DemoLibrary::addSamples(DemoLibrary::bundleFolder(), host_.store(), host_.clock().now(), host_.calendar(),
                            host_.importServices(), [host](transfer::ImportOutcome summary) {
                                if (!summary) {
                                    host->showToast("The samples couldn't be added: " + summary.error().description());
                                    return;
                                }
                                // The same summary text goes into the event log and the toast, so
                                // both tell the operator the same result.
                                const std::string text = summary->text();
                                host->store().logSystemEvent("Added sample content", SystemEventOutcome::ok, "Operator",
                                                             text);
                                host->showToast("Added: " + text);
                            });
}

// Asks nothing and checks neither lock nor Standby. `finished` may be empty; otherwise it is
// called after a failed load as well as a good one, so a caller waiting for it isn't held up by an
// error.
void ShellCommands::loadDemoAtLaunch(std::function<void()> finished)
{
    ShellHost* host = &host_;
    DemoLibrary::load(DemoLibrary::bundleFolder(), host_.store(), host_.clock().now(), host_.calendar(),
                      host_.importServices(), [host, finished](transfer::ImportOutcome summary) {
                          if (!summary)
                              host->showToast("The demo library couldn't load: " + summary.error().description());
                          else
                              host->store().logSystemEvent("Loaded the demo library", SystemEventOutcome::ok, "System",
                                                           summary->text());
                          if (finished)
                              finished();
                      });
}

// ---- library files ---------------------------------------------------------------------------

namespace {

// An announcement keeps its sound as a path relative to the store's audio folder; this joins the
// two without checking that the file exists.
fs::path storedFile(LibraryStore& store, const Announcement& announcement)
{
    return store.audioFolder() / announcement.sourceFile;
}

} // namespace

void ShellCommands::exportLibrary()
{
    const Dialogs::OpenPanel panel{
        true, true, "Export Here",
        "Choose where to put the export folder (schedule, library audio and sound settings)."};
    auto chosen = dialogs_.open(panel);
    if (!chosen)
        return;
    transfer::ExportRequest request;
    request.to = *chosen;
    request.includeProfile = true;
    request.appVersion = host_.appVersion();
    // Runs within this call, so the result is at hand for the toast, the log and the reveal below.
    auto result = transfer::exportShow(request, host_.store(), host_.clock());
    if (!result) {
        host_.showToast("Export failed: " + result.error());
        return;
    }
    std::string detail = result->folder.filename().string();
    // Missing audio doesn't fail the export: the rest is written, the titles left out go into both
    // the toast and the log entry, and the folder is still revealed.
    if (!result->skipped.empty()) {
        const std::string left = joined(result->skipped);
        detail += " \u00B7 left out (audio file missing): " + left;
        host_.showToast("Exported without " + std::to_string(result->skipped.size()) +
                        " announcement(s) whose audio file is missing: " + left);
    }
    host_.store().logSystemEvent("Exported schedule and library", SystemEventOutcome::ok, "Operator", detail);
    host_.reveal(result->folder);
}

void ShellCommands::beginImport()
{
    const Dialogs::OpenPanel panel{true, false, "Import", "Choose an Orvane export folder."};
    auto chosen = dialogs_.open(panel);
    if (!chosen)
        return;
    // Reading and checking a large manifest takes a while: off the main thread.
    ShellHost* host = &host_;
    // The folder path is copied into both steps, since `chosen` is gone by the time they run. The
    // second step stores nothing on an error, so a folder that can't be read leaves any earlier
    // pending import as it was.
    runInBackground(
        runner_, [folder = *chosen] { return transfer::readExportFolder(folder); },
        [host, folder = *chosen](std::expected<TransferManifest, TransferError> manifest) {
            if (!manifest)
                return host->showToast(manifest.error().description());
            // Each choice gets a fresh id, so choosing the same folder twice gives two distinct
            // pending imports.
            host->setPendingImport(PendingImport{QUuid::createUuid(), folder, std::move(*manifest)});
        });
}

void ShellCommands::replaceAudio(const Announcement& announcement)
{
    const Dialogs::OpenPanel panel{false, false, "Replace",
                                   "Choose the new sound for \"" + announcement.title +
                                       "\". Its title, notes, chime, schedules, Quick Board button and sequences "
                                       "stay as they are."};
    auto chosen = dialogs_.open(panel);
    if (!chosen)
        return;
    // Looked up by id after the panel closes, so the replacement works on the store's own entry
    // and not on the caller's reference, and a deleted announcement ends in a toast.
    auto live = host_.store().announcementWithID(announcement.id);
    if (!live) {
        host_.showToast("Couldn't use that file: the announcement is no longer in the library.");
        return;
    }
    ShellHost* host = &host_;
    // Copied, because the completion may run after the caller's announcement is gone.
    const std::string title = announcement.title;
    ImportPipeline::replaceAudioFromFile(
        live, *chosen, host_.store(),
        [host, title](std::expected<void, ImportPipeline::ImportError> done) {
            if (done)
                host->showToast("Replaced the audio of \"" + title + "\"");
            else
                host->showToast("Couldn't use that file: " + done.error().description);
        },
        ImportPipeline::Environment{&runner_, &host_.clock()});
}

void ShellCommands::revealAudio(const Announcement& announcement)
{
    host_.reveal(storedFile(host_.store(), announcement));
}

void ShellCommands::saveSoundCopy(const Announcement& announcement)
{
    const fs::path source = storedFile(host_.store(), announcement);
    // Suggests the title made fit for a file name, with the stored file's extension, so a title
    // "Gate" stored as x.wav is offered as Gate.wav.
    const Dialogs::SavePanel panel{transfer::safeFileName(announcement.title) + source.extension().string(),
                                   "Save a copy of the sound of \"" + announcement.title + "\"."};
    auto chosen = dialogs_.save(panel);
    if (!chosen)
        return;
    const fs::path destination = *chosen;
    std::error_code ec;
    // Compares the files themselves and not the spelling of their paths, so a link to the
    // library's file is caught too. A destination that doesn't exist yet gives false with the
    // reason in ec, which is ignored on purpose: a new name is the usual case.
    if (fs::equivalent(source, destination, ec)) {
        host_.showToast("Couldn't save: that is the library's own file. Choose another name or folder.");
        return;
    }
    ShellHost* host = &host_;
    runInBackground(
        runner_,
        [source, destination, title = announcement.title, notes = announcement.notes]() -> std::string {
            // The copy is written beside the destination and renamed over it only once whole,
            // so a file already there survives a failed copy.
            if (transfer::saveAudioCopy(source, destination, title, notes))
                return {};
            // Reached when saveAudioCopy() didn't succeed: the bytes are then copied as they are,
            // without the title and notes. The partial file lies in the destination's folder, so
            // the rename stays on one file system, and the UUID keeps two saves apart: Gate.wav is
            // first written as .Gate-<uuid>.wav.
            const fs::path partial = destination.parent_path() /
                ("." + destination.stem().string() + "-" +
                 QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + destination.extension().string());
            std::error_code error;
            fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error);
            // Renamed only after a full copy. If either step fails, `error` holds the reason and
            // the destination has not been replaced.
            if (!error)
                fs::rename(partial, destination, error);
            if (error) {
                // A separate code for the clean-up, so that removing the partial file can't
                // overwrite the reason reported below.
                std::error_code ignored;
                fs::remove(partial, ignored);
                return error.message();
            }
            return {};
        },
        [host, name = destination.filename().string()](std::string failure) {
            if (!failure.empty())
                host->showToast("Couldn't save: " + failure);
            else
                host->showToast("Saved " + name);
        });
}

} // namespace orvane
