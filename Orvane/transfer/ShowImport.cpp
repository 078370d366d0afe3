#include "Orvane/transfer/ShowImport.h"

#include "Orvane/base/FileIO.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/EmergencyTone.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/playback/EmergencyToneDefaults.h"
#include "Orvane/transfer/DateShift.h"
#include "Orvane/transfer/ExportFolder.h"
#include "Orvane/transfer/SoundLimits.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <map>

namespace orvane::transfer {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kChimeRef = "custom:Chimes/";

std::string plural(std::int64_t n, std::string_view word)
{
    return fmt::format("{} {}{}", n, word, n == 1 ? "" : "s");
}

bool sameContent(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec)
        return false;
    auto x = readWholeFile(a);
    auto y = readWholeFile(b);
    return x && y && *x == *y;
}

// "name 2.ext", "name 3.ext", ... for a clashing file name.
std::string numberedName(const std::string& name, int n)
{
    const fs::path p(name);
    const std::string stem = p.stem().string();
    const std::string ext = p.extension().string();
    if (stem.empty())
        return fmt::format("{} {}", name, n);
    return fmt::format("{} {}{}", stem, n, ext);
}

class Import {
public:
    Import(const fs::path& folder, TransferManifest manifest, LibraryStore& store, const Options& options,
           TimePoint now, const Calendar& calendar, const ImportServices& services)
        : folder_(folder),
          m_(std::move(manifest)),
          store_(store),
          context_(store.context()),
          options_(options),
          now_(now),
          calendar_(calendar),
          services_(services)
    {
    }

    Summary run()
    {
        copyChimes();
        importItems();
        importSequences();
        importZones();
        buildZoneNames();
        importBoardZones();
        importCues();
        importSoundSettings();
        store_.save();
        clearEmergencyToneDefaultsNoting(store_, [this](const std::string& note) { log(note); });
        return summary_;
    }

private:
    void log(const std::string& line) const
    {
        if (services_.log)
            services_.log(line);
    }

    // ---- 1. custom chimes ----------------------------------------------------------------

    void copyChimes()
    {
        std::error_code ec;
        const fs::path source = folder_ / "Chimes";
        if (!fs::is_directory(fs::symlink_status(source, ec)))
            return;
        fs::directory_iterator it(source, ec);
        if (ec)
            return;
        const fs::path target = store_.chimesFolder();
        fs::create_directories(target, ec);
        std::map<std::string, std::string> renamed;
        for (const auto& entry : it) {
            std::error_code entryError;
            if (!entry.is_regular_file(entryError) || entry.is_symlink(entryError))
                continue; // regular files only: no links, folders or devices
            const std::string name = entry.path().filename().string();
            std::string chosen = name;
            bool copy = true;
            for (int n = 2;; ++n) {
                const fs::path dest = target / chosen;
                if (!fs::exists(fs::symlink_status(dest, entryError)))
                    break;
                if (sameContent(entry.path(), dest)) {
                    copy = false; // the library holds this very sound already
                    break;
                }
                chosen = numberedName(name, n);
            }
            if (copy) {
                fs::copy_file(entry.path(), target / chosen, entryError);
                if (entryError)
                    continue;
                ++summary_.chimes;
            }
            if (chosen != name) {
                renamed[name] = chosen;
                log(fmt::format("Imported chime \"{}\" differs from the library's; kept as \"{}\"", name, chosen));
            }
        }
        if (!renamed.empty())
            rewriteChimeReferences(renamed);
    }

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

    void importItems()
    {
        for (const auto& item : m_.items) {
            std::expected<ImportedAudio, std::string> result = std::unexpected(std::string("no audio importer"));
            if (services_.importAudio)
                result = services_.importAudio(folder_ / item.file, store_, item.title,
                                               sourceKindFromRaw(item.sourceKind), item.sourceDetail);
            if (!result) {
                summary_.failed.push_back(item.title);
                continue;
            }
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
        auto occupant = store_.itemOnSlot(slot);
        if (options_.boardEmptySlotsOnly) {
            if (occupant)
                return;
            if (auto a = x.announcement(); a && a->quickBoardSlot)
                return;
        }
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
            for (const auto& step : entry.steps) {
                if (auto it = ids_.find(step.announcementID); it != ids_.end()) {
                    SequenceStep s = step;
                    s.announcementID = it->second;
                    kept.push_back(std::move(s));
                }
            }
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
        if (!options_.importProfile || !m_.profile || !m_.profile->zones || m_.profile->zones->empty())
            return;
        auto profile = store_.currentProfile();
        for (const auto& zone : store_.zoneOutputs(profile->id))
            context_.remove(zone);
        if (auto targets = context_.fetch<ZoneTarget>()) {
            for (const auto& target : *targets)
                context_.remove(target);
        }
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
            zone.order = order++;
            if (entry.sound)
                setSound(zone, limitedZoneSound(*entry.sound, entry.name, services_.log));
            context_.insert(std::move(zone));
        }
        store_.save();
    }

    // ---- 5. zone-name map ----------------------------------------------------------------

    void buildZoneNames()
    {
        auto profile = store_.currentProfile();
        for (const auto& zone : store_.zoneOutputs(profile->id))
            zoneIDs_.emplace(zone->name, zone->id); // the first of a name wins
    }

    std::vector<QUuid> zoneIDsFor(const std::vector<std::string>& names) const
    {
        std::vector<QUuid> out;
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
        for (const auto& [key, names] : *m_.boardZones) {
            auto ids = zoneIDsFor(names);
            if (!ids.empty())
                store_.setZoneTarget(ids, ZoneTargetKind::slot, key);
        }
    }

    // ---- 7. schedules --------------------------------------------------------------------

    bool isFinished(const Recurrence& rule) const
    {
        if (const auto* once = std::get_if<Recurrence::Once>(&rule.value))
            return once->at <= now_;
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
        if (!endDay || !today)
            return false;
        if (*endDay < *today)
            return true;
        return *endDay == *today && !rule.nextOccurrence(now_, calendar_);
    }

    bool isEmergency(const QUuid& target)
    {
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
            const Recurrence rule = shiftRecurrence(entry.recurrence, options_.shiftDays, calendar_);
            if (options_.skipFinishedCues && isFinished(rule)) {
                ++summary_.skippedCues;
                continue;
            }
            if (isEmergency(target->second)) {
                ++summary_.emergencyCues;
                continue;
            }
            Cue cue = Cue::make(target->second, rule, entry.label, now_);
            cue.isEnabled = entry.isEnabled && !options_.cuesOff;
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
        const ProcessingChain chain = limitedChain(p.processing, services_.log);
        const std::int64_t gap = limitedGap(p.preRollGapMS, services_.log);
        context_.modify(profile, [&](OutputProfile& o) {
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
    TransferManifest m_;
    LibraryStore& store_;
    ModelContext& context_;
    const Options options_;
    const TimePoint now_;
    const Calendar& calendar_;
    const ImportServices& services_;
    std::map<QUuid, QUuid> ids_;
    std::map<std::string, QUuid> zoneIDs_;
    Summary summary_;
};

} // namespace

std::string Summary::text() const
{
    std::vector<std::string> parts;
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
    if (!failed.empty())
        parts.push_back(fmt::format("{} failed: {}", failed.size(), fmt::join(failed, ", ")));
    return fmt::format("{}", fmt::join(parts, " \u00B7 "));
}

std::expected<Summary, TransferError> importShow(const fs::path& folder, const TransferManifest& manifest,
                                                 LibraryStore& store, const Options& options, TimePoint now,
                                                 const Calendar& calendar, const ImportServices& services)
{
    if (auto checked = checkManifest(manifest, folder); !checked)
        return std::unexpected(checked.error());
    return Import(folder, manifest, store, options, now, calendar, services).run();
}

} // namespace orvane::transfer
