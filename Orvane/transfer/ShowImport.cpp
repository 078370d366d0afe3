/*
 * Brings the contents of an export folder into the library and answers with a Summary or an error.
 * One Import object runs the steps as a chain of completions: check the manifest, copy the chimes,
 * import the items one by one, then finish does the store-only steps in a single pass. Early steps
 * fill maps from manifest ids and zone names to library ids, and later steps read them, so the
 * order matters. The completions hold shared pointers to the object, which keeps it alive until
 * the last one is gone.
 */
#include "Orvane/transfer/ShowImport.h"

#include "Orvane/base/FileIO.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/EmergencyTone.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/playback/EmergencyToneDefaults.h"
#include "Orvane/transfer/DateShift.h"
#include "Orvane/transfer/ExportFolder.h"
#include "Orvane/transfer/FolderFile.h"
#include "Orvane/transfer/SoundLimits.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <QUuid>

#include <algorithm>
#include <map>
#include <memory>

namespace orvane::transfer {

namespace fs = std::filesystem;

namespace {

// What follows this prefix is the plain file name, which is also the key used in
// ChimeCopies::renamed.
constexpr std::string_view kChimeRef = "custom:Chimes/";
// Failed items logged one by one with their reason; the rest are counted in one line.
constexpr std::size_t kFailuresLogged = 50;

std::string plural(std::int64_t n, std::string_view word)
{
    return fmt::format("{} {}{}", n, word, n == 1 ? "" : "s");
}

// "name 2.ext", "name 3.ext", ... for a clashing file name.
std::string numberedName(const std::string& name, int n)
{
    // Only the last extension is split off: "bell.wav" with 2 gives "bell 2.wav". A leading dot
    // counts as part of the stem, so ".wav" gives ".wav 2".
    const fs::path p(name);
    const std::string stem = p.stem().string();
    const std::string ext = p.extension().string();
    if (stem.empty())
        return fmt::format("{} {}", name, n);
    return fmt::format("{} {}{}", stem, n, ext);
}

// Carries the outcome of the file work back to the main thread. The log lines wait in here because
// the copying may run on another thread, and takeChimes passes them on later.
struct ChimeCopies {
    std::int64_t copied = 0;
    std::map<std::string, std::string> renamed; // manifest name -> the name it was kept under
    std::vector<std::string> logLines;
};

// The folder's "Chimes" into the library's chime folder: regular files only (no links,
// folders, pipes or devices), each up to kMaxChimeFileBytes; a clashing name with other bytes
// is kept under a numbered name. Pure file work, for any thread.
ChimeCopies copyChimeFiles(const fs::path& folder, const fs::path& target)
{
    ChimeCopies out;
    std::error_code ec;
    const fs::path source = folder / "Chimes";
    // symlink_status doesn't follow links, so a "Chimes" that is itself a link is treated like a
    // missing one: nothing is copied and the import goes on.
    if (!fs::is_directory(fs::symlink_status(source, ec)))
        return out;
    fs::directory_iterator it(source, ec);
    if (ec)
        return out;
    fs::create_directories(target, ec);
    for (const auto& entry : it) {
        std::error_code entryError;
        if (entry.is_symlink(entryError))
            continue;
        const std::string name = entry.path().filename().string();
        auto file = FolderFile::open(folder, fs::path("Chimes") / name, kMaxChimeFileBytes);
        if (!file) {
            if (file.error().kind == FolderFileError::Kind::tooLarge)
                out.logLines.push_back("Chime sound left out: " + file.error().description);
            continue; // folders and anything but a regular file are not chime sounds
        }
        auto bytes = file->readAll();
        if (!bytes)
            continue;
        std::string chosen = name;
        bool copy = true;
        // Looks for a free name or one that already holds the same bytes. Say the library has
        // "gong.wav" with other bytes and "gong 2.wav" with these: the first differs, the second
        // matches, so nothing is copied and the manifest's "gong.wav" is mapped to "gong 2.wav".
        // Importing the same show again therefore adds no third file.
        for (int n = 2;; ++n) {
            const fs::path dest = target / chosen;
            // Asking about the entry itself, not what it leads to, makes a dangling link count as
            // a taken name.
            if (!fs::exists(fs::symlink_status(dest, entryError)))
                break;
            if (fs::is_regular_file(fs::symlink_status(dest, entryError)) && readWholeFile(dest) == *bytes) {
                copy = false; // the library holds this very sound already
                break;
            }
            chosen = numberedName(name, n);
        }
        if (copy) {
            // After a failed write the chime gets no entry in renamed, so references to it keep
            // the manifest's name.
            if (auto written = writeNewFile(target / chosen, *bytes); !written) {
                out.logLines.push_back(
                    fmt::format("Chime sound \"{}\" could not be copied: {}", name, written.error()));
                continue;
            }
            ++out.copied;
        }
        // Recorded even when nothing was copied, since references must still move to the name
        // under which the library holds the sound.
        if (chosen != name) {
            out.renamed[name] = chosen;
            out.logLines.push_back(
                fmt::format("Imported chime \"{}\" differs from the library's; kept as \"{}\"", name, chosen));
        }
    }
    return out;
}

// State of one import, meant for a single run. It must be owned by a shared_ptr, because run and
// the later steps call shared_from_this. Folder, manifest, options and services are kept as
// copies, but the store is held by reference and services_.runner is a plain pointer target, so
// both must outlive the import.
class Import : public std::enable_shared_from_this<Import> {
public:
    Import(const fs::path& folder, TransferManifest manifest, LibraryStore& store, const Options& options,
           TimePoint now, const Calendar& calendar, ImportServices services, Completion<ImportOutcome> done)
        : folder_(folder),
          m_(std::move(manifest)),
          store_(store),
          context_(store.context()),
          options_(options),
          now_(now),
          calendar_(calendar),
          services_(std::move(services)),
          done_(std::move(done))
    {
    }

    // Runs when the last completion holding the object is released. The folder has links in it,
    // and remove_all deletes the links and not the files they lead to.
    ~Import()
    {
        if (!staging_.empty()) {
            std::error_code ignored;
            fs::remove_all(staging_, ignored);
        }
    }

    void run()
    {
        auto self = shared_from_this();
        // A caller that has already run checkManifest sets this to save the second pass. Otherwise
        // a failed check answers done_ before anything in the library has been changed.
        if (services_.manifestChecked)
            return copyChimes();
        // Read-only work on the manifest, which nothing changes until the check has answered.
        runInBackground(
            runner(), [self] { return checkManifest(self->m_, self->folder_); },
            [self](std::expected<void, TransferError> checked) {
                if (!checked)
                    return self->done_(std::unexpected(checked.error()));
                self->copyChimes();
            });
    }

private:
    // The inline runner stands in when the caller gave none, so the steps are written once for
    // both cases.
    BackgroundRunner& runner() const
    {
        static InlineRunner atOnce;
        return services_.runner ? *services_.runner : atOnce;
    }

    void copyChimes()
    {
        auto self = shared_from_this();
        // The work captures two paths by value and not the Import, and the store is asked for its
        // folder before the hop, so the copying touches no library state.
        runInBackground(
            runner(), [folder = folder_, target = store_.chimesFolder()] { return copyChimeFiles(folder, target); },
            [self](ChimeCopies copies) {
                self->takeChimes(copies);
                self->importItems();
            });
    }

    void reportProgress()
    {
        // Reports just when the count has moved since the last report, so a manifest without items
        // gives no report at all.
        if (services_.progress && next_ != reported_) {
            reported_ = next_;
            services_.progress({next_, m_.items.size()});
        }
    }

    void log(const std::string& line) const
    {
        if (services_.log)
            services_.log(line);
    }

    // After the items: the rest works on the store only and runs at once.
    void finish()
    {
        // Sequences come first because schedules may target them through ids_. Zones are replaced
        // before buildZoneNames maps them, and that map must exist before board zones and cues
        // look names up. A cancelled import skips all of this, but the items added so far are
        // still saved and reported.
        if (!summary_.cancelled) {
            importSequences();
            importZones();
            buildZoneNames();
            importBoardZones();
            importCues();
            importSoundSettings();
        }
        // With 53 failures, itemDone has logged 50 and this line counts the other 3.
        if (summary_.failed.size() > kFailuresLogged)
            log(fmt::format("Couldn't import {} more items of the show (not listed one by one)",
                            summary_.failed.size() - kFailuresLogged));
        store_.save();
        clearEmergencyToneDefaultsNoting(store_, [this](const std::string& note) { log(note); });
        done_(summary_);
    }

    // ---- 1. custom chimes ----------------------------------------------------------------

    void takeChimes(const ChimeCopies& copies)
    {
        summary_.chimes = copies.copied;
        for (const auto& line : copies.logLines)
            log(line);
        if (!copies.renamed.empty())
            rewriteChimeReferences(copies.renamed);
    }

    // Edits the manifest held in memory, so it has to run before importItems: items, sequences,
    // steps, the profile and its zones are then stored with the new names. With "gong.wav" kept as
    // "gong 2.wav", "custom:Chimes/gong.wav" becomes "custom:Chimes/gong 2.wav"; other chime
    // strings stay as they are.
    void rewriteChimeReferences(const std::map<std::string, std::string>& renamed)
    {
        auto rewrite = [&](std::optional<std::string>& chime) {
            if (!chime || !chime->starts_with(kChimeRef))
                return;
            if (auto it = renamed.find(chime->substr(kChimeRef.size())); it != renamed.end())
                *chime = std::string(kChimeRef) + it->second;
        };
        for (auto& item : m_.items)
            rewrite(item.chimeOverride);
        if (m_.sequences) {
            for (auto& sequence : *m_.sequences) {
                rewrite(sequence.chime);
                for (auto& step : sequence.steps)
                    rewrite(step.chimeRaw);
            }
        }
        if (m_.profile) {
            // The profile's chime is a plain string, so it goes through a filled optional to share
            // the helper. rewrite never empties it, which makes the dereference valid.
            std::optional<std::string> chime = m_.profile->chime;
            rewrite(chime);
            m_.profile->chime = *chime;
            if (m_.profile->zones) {
                for (auto& zone : *m_.profile->zones) {
                    if (zone.sound)
                        rewrite(zone.sound->chimeRaw);
                }
            }
        }
    }

    // ---- 2. announcements ----------------------------------------------------------------

    // One item at a time, each finished before the next starts. An importer that answers at
    // once is looped over here; one that answers later resumes the loop from its completion.
    // With a runner, the loop gives the main thread back after each slice and goes on from a
    // hop through the runner, so the window, the scheduler and Stop All are served meanwhile.
    void importItems()
    {
        // Taken anew at each entry, so a resumed loop gets a full slice.
        const auto sliceStart = std::chrono::steady_clock::now();
        while (next_ < m_.items.size()) {
            // Asked between items, so one that has been started is always finished first.
            if (services_.cancelled && services_.cancelled()) {
                summary_.cancelled = true;
                break;
            }
            // Tells whether the completion came during the call or after it; whichever side runs
            // first flips the flag to false. If the completion comes first, it sees true and
            // returns, and the loop sees false and goes on. If the call returns first, the loop
            // sees true and leaves, and the later completion sees false and calls importItems.
            // Calling importItems from an immediate completion instead would deepen the stack with
            // each item.
            auto insideCall = std::make_shared<bool>(true);
            auto self = shared_from_this();
            importItem(m_.items[next_], [self, insideCall](ImportedAudioResult result) {
                self->itemDone(std::move(result));
                if (std::exchange(*insideCall, false))
                    return; // the loop below goes on
                self->importItems();
            });
            if (std::exchange(*insideCall, false)) {
                reportProgress();
                return; // the completion resumes the loop
            }
            // Tested after an item is done, so each slice makes progress however short it is.
            // Without a runner the loop just goes on, as there is no thread to give back to.
            if (services_.runner && std::chrono::steady_clock::now() - sliceStart >= kImportSlice) {
                reportProgress();
                runInBackground(
                    *services_.runner, [] { return true; }, [self](bool) { self->importItems(); });
                return;
            }
        }
        reportProgress();
        finish();
    }

    // Only a regular file inside the folder, within the size limit, reaches the importer, and
    // it reads the file that was checked: the name it gets leads to the open file itself.
    void importItem(const TransferManifest::Item& item, Completion<ImportedAudioResult> done)
    {
        // A missing importer fails item by item through the usual completion, so the titles end up
        // in summary_.failed.
        if (!services_.importAudio)
            return done(std::unexpected(std::string("no audio importer")));
        auto file = FolderFile::open(folder_, item.file, kMaxAudioFileBytes);
        if (!file)
            return done(std::unexpected(file.error().description)); // logged with the failure
        // The link made by stage leads to this object's descriptor, so the file has to stay open
        // until the importer has answered. The callback below holds it, removes the link and then
        // passes the result on.
        auto held = std::make_shared<FolderFile>(std::move(*file));
        auto staged = stage(*held, fs::path(item.file).filename());
        if (!staged)
            return done(std::unexpected(staged.error()));
        services_.importAudio(*staged, held->size(), store_, item.title, sourceKindFromRaw(item.sourceKind),
                              item.sourceDetail, [held, path = *staged, done](ImportedAudioResult result) {
                                  std::error_code ignored;
                                  fs::remove(path, ignored);
                                  done(std::move(result));
                              });
    }

    // A link named like the item's file in the import's own temporary folder, leading to the
    // open file (so the importer keeps the file's name and extension).
    std::expected<fs::path, std::string> stage(const FolderFile& file, const fs::path& name)
    {
        std::error_code ec;
        // Made once, at the first item that gets this far, and reused by the rest.
        // create_directory returns false for a folder that exists already, and that counts as a
        // failure, so the import works just in a folder it made itself.
        if (staging_.empty()) {
            const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
            const fs::path folder = fs::temp_directory_path(ec) / ("ld-import-" + id);
            if (ec || !fs::create_directory(folder, ec) || ec)
                return std::unexpected("The import's temporary folder could not be made: " + ec.message());
            staging_ = folder;
        }
        const fs::path link = staging_ / (name.empty() ? fs::path("audio") : name);
        // Items from different folders may share a file name, and create_symlink fails when the
        // name exists.
        fs::remove(link, ec);
        fs::create_symlink(file.descriptorPath(), link, ec);
        if (ec)
            return std::unexpected("The file could not be prepared for the import: " + ec.message());
        return link;
    }

    void itemDone(ImportedAudioResult result)
    {
        // The one place where next_ advances, so this must run exactly once for each item started.
        // The reference is taken before the step and stays on the finished item.
        const TransferManifest::Item& item = m_.items[next_++];
        if (!result) {
            summary_.failed.push_back(item.title);
            // The summary names the title; the operator log keeps why, for the first failures
            // (finish() counts the rest in one line, so a broken show does not flood the log).
            if (summary_.failed.size() <= kFailuresLogged)
                log("Couldn't import \"" + item.title + "\": " + result.error());
        } else {
            // A matched announcement keeps the library's own notes, chime, gain and kind; the
            // manifest's values go to newly added ones alone. A new item without a kind becomes
            // "speech".
            if (result->outcome == ImportedAudio::Outcome::matched) {
                ++summary_.matched;
            } else {
                if (auto added = store_.announcementWithID(result->announcementID)) {
                    context_.modify(added, [&](Announcement& a) {
                        a.notes = item.notes;
                        a.chimeOverrideRaw = item.chimeOverride;
                        a.extraGainDB = item.extraGainDB;
                        a.kindRaw = item.kind.value_or("speech");
                        setGeneration(a, item.generation);
                    });
                }
                ++summary_.imported;
            }
            // Set for matched and added items alike. A failed item has no entry, and that is how
            // its sequence steps and schedules are later dropped.
            ids_[item.id] = result->announcementID;
            if (options_.importBoard && item.quickBoardSlot) {
                if (auto announcement = store_.announcementWithID(result->announcementID))
                    applySlot(LibraryItem{announcement}, *item.quickBoardSlot);
            }
        }
    }

    // The slot rule: take button s for x, or with boardEmptySlotsOnly only a free button for
    // an item on none.
    void applySlot(const LibraryItem& x, std::int64_t slot)
    {
        // Read before anything changes, because the button's present holder decides both the early
        // return and whom to clear.
        auto occupant = store_.itemOnSlot(slot);
        if (options_.boardEmptySlotsOnly) {
            if (occupant)
                return;
            if (auto a = x.announcement(); a && a->quickBoardSlot)
                return;
        }
        // The old holder is cleared first, so that the button doesn't end up with two items.
        if (occupant)
            occupant->setQuickBoardSlot(context_, std::nullopt);
        x.setQuickBoardSlot(context_, slot);
        store_.save();
        ++summary_.boardSlots;
    }

    // ---- 3. sequences --------------------------------------------------------------------

    void importSequences()
    {
        if (!m_.sequences)
            return;
        for (const auto& entry : *m_.sequences) {
            std::vector<SequenceStep> kept;
            // Steps are kept in their order with the announcement id swapped for the library's; a
            // step whose announcement failed is left out.
            for (const auto& step : entry.steps) {
                if (auto it = ids_.find(step.announcementID); it != ids_.end()) {
                    SequenceStep s = step;
                    s.announcementID = it->second;
                    kept.push_back(std::move(s));
                }
            }
            // Sequences aren't matched against the library as announcements are: each gets a fresh
            // id, so importing the same show twice adds them twice.
            auto sequence = context_.insert(PlaySequence::make(QUuid::createUuid(), entry.title, entry.notes,
                                                               entry.chime, kept, std::nullopt, now_));
            ids_[entry.id] = sequence->id;
            ++summary_.sequences;
            if (options_.importBoard && entry.quickBoardSlot)
                applySlot(LibraryItem{sequence}, *entry.quickBoardSlot);
        }
    }

    // ---- 4. zones ------------------------------------------------------------------------

    void importZones()
    {
        // From here on the current profile's zones are replaced, not merged. A manifest without a
        // profile or with no zones returns here and leaves the library's own zones alone.
        if (!options_.importProfile || !m_.profile || !m_.profile->zones || m_.profile->zones->empty())
            return;
        auto profile = store_.currentProfile();
        for (const auto& zone : store_.zoneOutputs(profile->id))
            context_.remove(zone);
        // Targets refer to zones by id, and the zones above are gone; importBoardZones and
        // importCues set new targets later.
        if (auto targets = context_.fetch<ZoneTarget>()) {
            for (const auto& target : *targets)
                context_.remove(target);
        }
        // The manifest entry names a device without its uid, so the uid is looked up among the
        // present devices and the first of an equal name is taken. Without a match the zone keeps
        // the name and no uid is set.
        const auto devices = services_.outputDevices ? services_.outputDevices() : std::vector<AudioDevice>{};
        std::int64_t order = 0;
        for (const auto& entry : *m_.profile->zones) {
            ZoneOutput zone;
            zone.id = QUuid::createUuid();
            zone.profileID = profile->id;
            zone.name = entry.name;
            if (entry.deviceName) {
                zone.deviceName = *entry.deviceName;
                for (const auto& device : devices) {
                    if (device.name == *entry.deviceName) {
                        zone.deviceUID = device.uid;
                        break;
                    }
                }
            } else {
                zone.deviceName = "PA device";
            }
            zone.channels = entry.channels;
            // Numbered from 0 in manifest order.
            zone.order = order++;
            // The sound goes through limitedZoneSound before it is stored, with the zone's name
            // and the log handed along.
            if (entry.sound)
                setSound(zone, limitedZoneSound(*entry.sound, entry.name, services_.log));
            context_.insert(std::move(zone));
        }
        store_.save();
    }

    // ---- 5. zone-name map ----------------------------------------------------------------

    void buildZoneNames()
    {
        // Reads the store and not the manifest, so when the zones weren't imported the library's
        // existing zones of the same names are used.
        auto profile = store_.currentProfile();
        for (const auto& zone : store_.zoneOutputs(profile->id))
            zoneIDs_.emplace(zone->name, zone->id); // the first of a name wins
    }

    std::vector<QUuid> zoneIDsFor(const std::vector<std::string>& names) const
    {
        std::vector<QUuid> out;
        // Names without a zone are skipped. The callers treat an empty result as no target at all,
        // so a list of unknown names never sets an empty one.
        for (const auto& name : names) {
            if (auto it = zoneIDs_.find(name); it != zoneIDs_.end())
                out.push_back(it->second);
        }
        return out;
    }

    // ---- 6. Quick Board zones ------------------------------------------------------------

    void importBoardZones()
    {
        if (!options_.importBoard || !m_.boardZones)
            return;
        // If none of a button's names is known, the target it has in the library, if there is one,
        // stays.
        for (const auto& [key, names] : *m_.boardZones) {
            auto ids = zoneIDsFor(names);
            if (!ids.empty())
                store_.setZoneTarget(ids, ZoneTargetKind::slot, key);
        }
    }

    // ---- 7. schedules --------------------------------------------------------------------

    bool isFinished(const Recurrence& rule) const
    {
        // A single play is over when its time equals now. A repeating rule is judged by its end
        // day: before today is finished, later is kept, and today depends on whether a play
        // remains. With a daily 09:00 rule ending today, it is finished at 15:00 and kept at
        // 08:00.
        if (const auto* once = std::get_if<Recurrence::Once>(&rule.value))
            return once->at <= now_;
        // The Once case has returned above, but the visitor must compile for each alternative of
        // the variant.
        const auto end = std::visit(
            [](const auto& r) -> std::optional<TimePoint> {
                if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Recurrence::Once>)
                    return std::nullopt;
                else
                    return r.end;
            },
            rule.value);
        if (!end)
            return false; // no end: a rule without a play in the search window is kept
        const auto endDay = calendar_.dayOf(*end);
        const auto today = calendar_.dayOf(now_);
        // If either day can't be worked out, the rule is kept rather than dropped.
        if (!endDay || !today)
            return false;
        if (*endDay < *today)
            return true;
        return *endDay == *today && !rule.nextOccurrence(now_, calendar_);
    }

    bool isEmergency(const QUuid& target)
    {
        // Looks at the library's item and not the manifest's, because a matched announcement keeps
        // its own chime override. Without an override it isn't an emergency item.
        if (auto announcement = store_.announcementWithID(target))
            return announcement->chimeOverrideRaw &&
                ChimeChoice::parse(*announcement->chimeOverrideRaw).isEmergencyTone();
        if (auto sequence = store_.sequenceWithID(target))
            return usesEmergencyTone(*sequence, store_);
        return false;
    }

    void importCues()
    {
        if (!options_.importCues)
            return;
        for (const auto& entry : m_.cues) {
            auto target = ids_.find(entry.announcementID);
            if (target == ids_.end())
                continue;
            // Shifted before the test for finished cues, so the new dates count: a single play on
            // 1 March moved by 14 days is still ahead on 10 March and is kept.
            const Recurrence rule = shiftRecurrence(entry.recurrence, options_.shiftDays, calendar_);
            if (options_.skipFinishedCues && isFinished(rule)) {
                ++summary_.skippedCues;
                continue;
            }
            // Such a schedule isn't created, just counted for the summary. The finished test comes
            // first, so a cue that meets both is counted as skipped.
            if (isEmergency(target->second)) {
                ++summary_.emergencyCues;
                continue;
            }
            Cue cue = Cue::make(target->second, rule, entry.label, now_);
            // cuesOff can switch a schedule off, but a cue that was off in the manifest is never
            // switched on.
            cue.isEnabled = entry.isEnabled && !options_.cuesOff;
            // Copied now because the cue is moved into the context on the next line, while the
            // zone target still needs its id.
            const QUuid cueID = cue.id;
            context_.insert(std::move(cue));
            if (entry.zones) {
                if (auto ids = zoneIDsFor(*entry.zones); !ids.empty())
                    store_.setZoneTarget(ids, ZoneTargetKind::cue, json::uuidText(cueID));
            }
            ++summary_.cues;
        }
    }

    // ---- 8. sound settings ---------------------------------------------------------------

    void importSoundSettings()
    {
        if (!options_.importProfile || !m_.profile)
            return;
        const auto& p = *m_.profile;
        auto profile = store_.currentProfile();
        // Both limits are applied before modify, so the profile is changed in one go with values
        // that have been through them.
        const ProcessingChain chain = limitedChain(p.processing, services_.log);
        const std::int64_t gap = limitedGap(p.preRollGapMS, services_.log);
        context_.modify(profile, [&](OutputProfile& o) {
            // An emergency tone isn't taken over as the profile's chime; the built-in two-tone
            // takes its place.
            o.chimeRaw = ChimeChoice::parse(p.chime).isEmergencyTone()
                ? ChimeChoice::builtIn(BuiltInChime::twoTone).raw()
                : p.chime;
            o.preRollGapMS = gap;
            setProcessing(o, chain);
            o.presetName = p.presetName;
            o.isolationRaw = p.isolation;
            o.lockdownHog = p.lockdownHog;
            o.lockdownSilenceMac = p.lockdownSilenceMac;
            o.lockdownFocus = p.lockdownFocus;
        });
        summary_.profile = true;
    }

    const fs::path folder_;
    // Not const, unlike its neighbours: the chime references in it are rewritten before the items
    // are imported.
    TransferManifest m_;
    LibraryStore& store_;
    ModelContext& context_;
    const Options options_;
    const TimePoint now_;
    const Calendar calendar_;
    const ImportServices services_;
    Completion<ImportOutcome> done_;
    std::size_t next_ = 0;     // the next item to import
    std::size_t reported_ = 0; // items counted in the last progress report
    fs::path staging_;         // the import's temporary folder, once made
    // Manifest id to library id, for announcements and then sequences; both kinds share the map
    // because a cue may target either.
    std::map<QUuid, QUuid> ids_;
    std::map<std::string, QUuid> zoneIDs_;
    Summary summary_;
};

} // namespace

// The counts of added announcements and schedules appear even at 0, while the other parts need
// something to tell. Three added, one matched and two cues give "3 announcements added · 1 already
// in the library · 2 schedules".
std::string Summary::text() const
{
    std::vector<std::string> parts;
    if (cancelled)
        parts.push_back("Cancelled");
    parts.push_back(plural(imported, "announcement") + " added");
    if (matched > 0)
        parts.push_back(fmt::format("{} already in the library", matched));
    if (sequences > 0)
        parts.push_back(plural(sequences, "sequence"));
    if (chimes > 0)
        parts.push_back(plural(chimes, "chime sound"));
    parts.push_back(plural(cues, "schedule"));
    if (skippedCues > 0)
        parts.push_back(fmt::format("{} past schedule{} left out", skippedCues, skippedCues == 1 ? "" : "s"));
    if (emergencyCues > 0)
        parts.push_back(plural(emergencyCues, "schedule") + " for emergency-tone announcements left out");
    if (boardSlots > 0)
        parts.push_back(plural(boardSlots, "Quick Board button"));
    if (profile)
        parts.push_back("sound settings");
    if (!failed.empty()) {
        // The smaller of the two, so the range joined below can't run past the end of failed.
        const std::size_t named = std::min(failed.size(), kTitlesShown);
        std::string titles = fmt::format("{}", fmt::join(failed.begin(), failed.begin() + std::ptrdiff_t(named), ", "));
        if (failed.size() > named)
            titles += fmt::format(" and {} more", failed.size() - named);
        parts.push_back(fmt::format("{} failed: {}", failed.size(), titles));
    }
    return fmt::format("{}", fmt::join(parts, " \u00B7 "));
}

// May return before the import is done, with done called later. No caller needs to hold the
// Import: its pending completions do, and the last one to go destroys it.
void importShow(const fs::path& folder, const TransferManifest& manifest, LibraryStore& store, const Options& options,
                TimePoint now, const Calendar& calendar, const ImportServices& services, Completion<ImportOutcome> done)
{
    std::make_shared<Import>(folder, manifest, store, options, now, calendar, services, std::move(done))->run();
}

} // namespace orvane::transfer
