/*
 * Removes the emergency tone wherever it is stored as a chime setting in output profiles, their
 * zones, sequences and sequence steps. The first function edits the store, saves once at the end
 * and returns notes of what changed; the second passes those notes to the log and records them as
 * system events.
 */
#include "Orvane/playback/EmergencyToneDefaults.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/sound/ZoneSound.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/model/values/SequenceStep.h"

namespace orvane {

namespace {

// No chime of its own counts as not the tone, because such an entry uses the default chime.
bool isEmergency(const std::optional<std::string>& chimeRaw)
{
    return chimeRaw && ChimeChoice::parse(*chimeRaw).isEmergencyTone();
}

} // namespace

std::vector<std::string> clearEmergencyToneDefaults(LibraryStore& store)
{
    std::vector<std::string> notes;
    ModelContext& context = store.context();
    const std::string wasTone = " was the emergency tone; now ";

    // Every profile, not only the one in use: switching profiles must not bring the tone back.
    auto profiles = context.fetch<OutputProfile>(); // a failed fetch counts as none
    // Zones are reached through their profile, so a failed fetch skips them too; sequences are
    // still cleared.
    if (!profiles)
        profiles = decltype(profiles)::value_type{};
    for (const auto& profile : *profiles) {
        // The profile holds the default itself and has nothing to fall back on, so it gets a
        // concrete chime, while zones, sequences and steps are just reset.
        if (ChimeChoice::parse(profile->chimeRaw).isEmergencyTone()) {
            context.modify(profile,
                           [](OutputProfile& p) { p.chimeRaw = ChimeChoice::builtIn(BuiltInChime::twoTone).raw(); });
            notes.push_back("Default chime (Settings \u25B8 Sound): it" + wasTone + "Two-tone.");
        }
        for (const auto& zone : store.zoneOutputs(profile->id)) {
            ZoneSound zoneSound = sound(*zone);
            if (!isEmergency(zoneSound.chimeRaw))
                continue;
            // Only the chime changes in this copy; the zone's other sound settings are written
            // back as read.
            zoneSound.chimeRaw.reset();
            context.modify(zone, [&](ZoneOutput& z) { setSound(z, zoneSound); });
            notes.push_back("Zone \"" + zone->name + "\": its chime" + wasTone + "the default chime.");
        }
    }

    for (const auto& sequence : store.allSequences()) {
        if (isEmergency(sequence->chimeRaw)) {
            context.modify(sequence, [](PlaySequence& s) { s.chimeRaw.reset(); });
            notes.push_back("Sequence \"" + sequence->title + "\": its chime" + wasTone + "the default chime.");
        }
        auto list = steps(*sequence);
        bool changed = false;
        for (auto& step : list) {
            if (isEmergency(step.chimeRaw)) {
                step.chimeRaw.reset();
                changed = true;
            }
        }
        // The list is written back once, and only if a step changed: three steps with the tone
        // give one write and one note.
        if (changed) {
            setSteps(context, sequence, list);
            notes.push_back("Sequence \"" + sequence->title + "\": a step's chime" + wasTone + "the default.");
        }
    }

    // The notes double as the changed flag, so an edit added above must also push a note or it may
    // not be saved.
    if (!notes.empty())
        store.save();
    return notes;
}

void clearEmergencyToneDefaultsNoting(LibraryStore& store, const std::function<void(const std::string&)>& log)
{
    // The changes are already saved when the first note is logged.
    for (const auto& note : clearEmergencyToneDefaults(store)) {
        if (log)
            log(note);
        store.logSystemEvent("Emergency tone removed", SystemEventOutcome::warning, "System", note);
    }
}

} // namespace orvane
