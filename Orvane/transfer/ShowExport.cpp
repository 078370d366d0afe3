/*
 * Writes the library's show into a folder: audio files first, then the chime folder, and the
 * manifest last, filled in along the way. The ids of announcements whose audio was written decide
 * which sequence steps are kept and, together with the sequence ids, which schedules are. Zones
 * are written by name instead of id, so another library can match them. An error before the last
 * step returns without touching manifest.json.
 */
#include "Orvane/transfer/ShowExport.h"

#include "Orvane/base/DateForm.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/transfer/AudioCopy.h"
#include "Orvane/transfer/FileNames.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace orvane::transfer {

namespace fs = std::filesystem;

namespace {

std::string errorText(std::string_view what, const fs::path& path, const std::error_code& ec)
{
    return fmt::format("{} \"{}\": {}", what, path.string(), ec.message());
}

TransferManifest::Item itemOf(const Announcement& a, std::string file)
{
    TransferManifest::Item item;
    item.id = a.id;
    item.title = a.title;
    item.notes = a.notes;
    item.file = std::move(file);
    item.sourceKind = a.sourceKindRaw;
    item.sourceDetail = a.sourceDetail;
    item.chimeOverride = a.chimeOverrideRaw;
    item.extraGainDB = a.extraGainDB;
    item.quickBoardSlot = a.quickBoardSlot;
    item.kind = a.kindRaw;
    item.generation = generation(a);
    return item;
}

// An empty zone list leaves out.zones unset; the import treats both the same and keeps the
// library's zones.
TransferManifest::Profile profileOf(const OutputProfile& p, std::vector<TransferManifest::ZoneEntry> zones)
{
    TransferManifest::Profile out;
    out.name = p.name;
    out.chime = p.chimeRaw;
    out.preRollGapMS = p.preRollGapMS;
    out.processing = processing(p);
    out.presetName = p.presetName;
    out.isolation = p.isolationRaw;
    out.lockdownHog = p.lockdownHog;
    out.lockdownSilenceMac = p.lockdownSilenceMac;
    out.lockdownFocus = p.lockdownFocus;
    if (!zones.empty())
        out.zones = std::move(zones);
    return out;
}

} // namespace

std::string exportFolderName(TimePoint now)
{
    return "Orvane Export " + iso8601Text(now).substr(0, 10);
}

// Walks the store's zones and not zoneIDs, so the order is the store's, and ids of removed zones
// or of other profiles drop out.
std::optional<std::vector<std::string>> zoneNames(const std::vector<QUuid>& zoneIDs, LibraryStore& store)
{
    if (zoneIDs.empty())
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto& zone : store.zoneOutputs(store.currentProfile()->id)) {
        if (std::find(zoneIDs.begin(), zoneIDs.end(), zone->id) != zoneIDs.end())
            names.push_back(zone->name);
    }
    if (names.empty())
        return std::nullopt;
    return names;
}

std::expected<ExportResult, std::string> exportShow(const ExportRequest& request, LibraryStore& store,
                                                    const Clock& clock)
{
    ExportResult result;
    // Two exports into one place on the same UTC day get the same default name and so share a
    // folder.
    result.folder = request.to / request.folderName.value_or(exportFolderName(clock.now()));
    std::error_code ec;
    const fs::path audio = result.folder / "Audio";
    fs::create_directories(audio, ec);
    if (ec)
        return std::unexpected(errorText("Couldn't create the folder", audio, ec));

    // Announcements and their audio.
    TransferManifest manifest;
    std::set<std::string> usedNames;
    std::set<QUuid> exported;
    for (const auto& a : store.allAnnouncements()) {
        auto source = store.audioFile(a->sourceFile);
        // Not being in exported, this announcement also loses its sequence steps and schedules
        // below.
        if (!source) {
            result.skipped.push_back(a->title);
            continue;
        }
        // extension() keeps the dot: "bell.m4a" gives ".m4a" and then "m4a"; a name without one
        // gives "audio".
        std::string extension = fs::path(a->sourceFile).extension().string();
        extension = extension.empty() ? "audio" : extension.substr(1);
        const std::string name = exportFileName(a->title, a->id, extension, usedNames);
        const fs::path destination = audio / name;
        fs::remove(destination, ec);
        // When saveAudioCopy reports failure, the plain file is copied over whatever the attempt
        // left. Only a failure of that second copy ends the export.
        if (!saveAudioCopy(*source, destination, a->title, a->notes)) {
            fs::copy_file(*source, destination, fs::copy_options::overwrite_existing, ec);
            if (ec)
                return std::unexpected(errorText("Couldn't copy the audio of", *source, ec));
        }
        manifest.items.push_back(itemOf(*a, "Audio/" + name));
        exported.insert(a->id);
    }

    // The custom chime folder, whole.
    if (fs::is_directory(store.chimesFolder(), ec)) {
        const fs::path chimes = result.folder / "Chimes";
        // fs::copy without an overwrite option fails on files that exist, so the copy of an
        // earlier export has to go first. ec is then set anew by the copy.
        fs::remove_all(chimes, ec);
        fs::copy(store.chimesFolder(), chimes, fs::copy_options::recursive, ec);
        if (ec)
            return std::unexpected(errorText("Couldn't copy the chimes to", chimes, ec));
    }

    // Sequences, their steps limited to exported announcements.
    std::set<QUuid> known = exported;
    std::vector<TransferManifest::SequenceEntry> sequences;
    // A sequence is written even when none of its steps is left; the import then creates it
    // without steps.
    for (const auto& s : store.allSequences()) {
        TransferManifest::SequenceEntry entry{s->id, s->title, s->notes, s->chimeRaw, {}, s->quickBoardSlot};
        for (const auto& step : steps(*s)) {
            if (exported.contains(step.announcementID))
                entry.steps.push_back(step);
        }
        sequences.push_back(std::move(entry));
        known.insert(s->id);
    }

    // Schedules of exported items and sequences.
    for (const auto& cue : store.allCues()) {
        // A cue's announcementID may hold a sequence's id, which is why known has both kinds.
        if (!known.contains(cue->announcementID))
            continue;
        auto rule = recurrence(*cue);
        if (!rule)
            continue;
        TransferManifest::CueEntry entry{cue->announcementID, cue->label, cue->isEnabled, *rule, std::nullopt};
        if (auto target = store.zoneTarget(ZoneTargetKind::cue, json::uuidText(cue->id)))
            entry.zones = zoneNames(target->zoneIDs, store);
        manifest.cues.push_back(std::move(entry));
    }

    // Zones, Quick Board zones and the profile.
    auto profile = store.currentProfile();
    std::vector<TransferManifest::ZoneEntry> zones;
    for (const auto& z : store.zoneOutputs(profile->id)) {
        TransferManifest::ZoneEntry entry{z->name, z->channels, z->deviceName, std::nullopt};
        // A default sound is left out, and the import then keeps the new zone's default values.
        if (const ZoneSound zs = sound(*z); !(zs == ZoneSound{}))
            entry.sound = zs;
        zones.push_back(std::move(entry));
    }
    std::map<std::string, std::vector<std::string>> board;
    // Keys "1" to "9" are the ones checkManifest accepts at import.
    for (int slot = 1; slot <= 9; ++slot) {
        const std::string key = std::to_string(slot);
        if (auto target = store.zoneTarget(ZoneTargetKind::slot, key)) {
            if (auto names = zoneNames(target->zoneIDs, store))
                board[key] = std::move(*names);
        }
    }
    // Without the profile the zones aren't written, yet schedules and board entries still name
    // them; the import looks those names up among the library's own zones.
    if (request.includeProfile)
        manifest.profile = profileOf(*profile, std::move(zones));
    if (!sequences.empty())
        manifest.sequences = std::move(sequences);
    if (!board.empty())
        manifest.boardZones = std::move(board);
    manifest.formatVersion = TransferManifest::kFormatVersion;
    manifest.exportedAt = clock.now();
    manifest.appVersion = request.appVersion;

    auto bytes = manifest.encode();
    if (!bytes)
        return std::unexpected(bytes.error().message);
    if (auto written = writeFileAtomically(result.folder / "manifest.json", *bytes); !written)
        return std::unexpected(written.error());
    return result;
}

} // namespace orvane::transfer
