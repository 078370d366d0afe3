/*
 * Finds the sample export folder, imports it through the transfer layer, and prepares the shell
 * that restarts the program. load and addSamples differ only in their options: both go through
 * importWith, which reads the manifest before it hands over to importShow. Outcomes, early
 * failures included, are reported through `done`. The functions share no state, so they can be
 * called in any order.
 */
#include "Orvane/app/DemoLibrary.h"

#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/transfer/ExportFolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <system_error>

namespace orvane::DemoLibrary {

namespace fs = std::filesystem;

std::optional<fs::path> bundleFolder()
{
    fs::path folder;
    // A variable that is set but empty counts as unset. A non-empty one replaces the installed
    // path entirely: if it names no folder, the result is none, with no second try.
    if (const char* overridden = std::getenv(kSampleFolderVariable); overridden && *overridden) {
        folder = overridden;
    } else {
        // The parent of the program's folder is the install prefix: a program in /usr/bin looks
        // under /usr/share/Orvane.
        const fs::path program = QCoreApplication::applicationDirPath().toStdString();
        folder = program.parent_path() / "share" / "Orvane" / kSampleFolderName;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    return folder;
}

transfer::Options loadOptions()
{
    transfer::Options o;
    o.shiftDays = 0;
    o.importCues = true;
    o.importBoard = true;
    o.importProfile = false;
    o.skipFinishedCues = false;
    o.cuesOff = false;
    o.boardEmptySlotsOnly = false;
    return o;
}

transfer::Options addSamplesOptions()
{
    // Starts from loadOptions, so a change made there applies to this import as well.
    transfer::Options o = loadOptions();
    o.cuesOff = true;
    o.boardEmptySlotsOnly = true;
    return o;
}

namespace {

void importWith(const std::optional<fs::path>& folder, LibraryStore& store, TimePoint now, const Calendar& calendar,
                const transfer::ImportServices& services, const transfer::Options& options,
                Completion<transfer::ImportOutcome> done)
{
    // Both early failures call `done` before this function returns, so a caller must have its own
    // state ready before the call.
    if (!folder)
        return done(std::unexpected(TransferError::notAnExport()));
    auto manifest = transfer::readExportFolder(*folder);
    if (!manifest)
        return done(std::unexpected(manifest.error()));
    // The caller's services are const, so the flag is set on a copy. It states that the manifest
    // has been checked, which holds only because readExportFolder succeeded above.
    transfer::ImportServices checked = services;
    checked.manifestChecked = true; // by the reader above
    transfer::importShow(*folder, *manifest, store, options, now, calendar, checked, std::move(done));
}

} // namespace

void load(const std::optional<fs::path>& folder, LibraryStore& store, TimePoint now, const Calendar& calendar,
          const transfer::ImportServices& services, Completion<transfer::ImportOutcome> done)
{
    importWith(folder, store, now, calendar, services, loadOptions(), std::move(done));
}

void addSamples(const std::optional<fs::path>& folder, LibraryStore& store, TimePoint now, const Calendar& calendar,
                const transfer::ImportServices& services, Completion<transfer::ImportOutcome> done)
{
    importWith(folder, store, now, calendar, services, addSamplesOptions(), std::move(done));
}

void removeStore(const fs::path& folder)
{
    // For "/data/Orvane Demo/" filename() is empty, and the parent path "/data/Orvane Demo"
    // supplies the name to compare. This comparison is the guard in front of a recursive delete.
    fs::path name = folder.filename();
    if (name.empty())
        name = folder.parent_path().filename(); // a path given with a trailing separator
    if (name != kStoreFolderName)
        return;
    std::error_code ec;
    fs::remove_all(folder, ec);
}

std::string relaunchScript(pid_t pid)
{
    // kill -0 sends no signal and only tests whether the process can be signalled, here every 0.2
    // seconds. exec then replaces the shell with the program.
    return "while kill -0 " + std::to_string(pid) + " 2>/dev/null; do sleep 0.2; done; exec \"$0\"";
}

bool startRelaunchShell(const fs::path& program, pid_t pid)
{
    // With sh -c, the first argument after the script becomes $0. The program's path travels that
    // way instead of inside the script text, so spaces or quotes in it are not parsed by the
    // shell.
    const QStringList arguments{QStringLiteral("-c"), QString::fromStdString(relaunchScript(pid)),
                                QString::fromStdString(program.string())};
    return QProcess::startDetached(QStringLiteral("/bin/sh"), arguments);
}

} // namespace orvane::DemoLibrary
