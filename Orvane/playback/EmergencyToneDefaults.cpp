#include "Orvane/playback/EmergencyToneDefaults.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/sound/ZoneSound.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/model/values/SequenceStep.h"

namespace orvane {

namespace {

bool isEmergency(const std::optional<std::string>& chimeRaw)
{
    return chimeRaw && ChimeChoice::parse(*chimeRaw).isEmergencyTone();
}

} // namespace

std::vector<std::string> clearEmergencyToneDefaults(LibraryStore& store)
{
    std::vector<std::string> notes;
    ModelContext& context = store.context();

    auto profile = store.currentProfile();
    if (ChimeChoice::parse(profile->chimeRaw).isEmergencyTone()) {
        context.modify(profile,
                       [](OutputProfile& p) { p.chimeRaw = ChimeChoice::builtIn(BuiltInChime::twoTone).raw(); });
        notes.push_back("Default chime of \"" + profile->name + "\" changed to " +
                        std::string(displayName(BuiltInChime::twoTone)));
    }

    for (const auto& zone : store.zoneOutputs(profile->id)) {
        ZoneSound zoneSound = sound(*zone);
        if (!isEmergency(zoneSound.chimeRaw))
            continue;
        zoneSound.chimeRaw.reset();
        context.modify(zone, [&](ZoneOutput& z) { setSound(z, zoneSound); });
        notes.push_back("Chime of zone \"" + zone->name + "\" removed");
    }

    for (const auto& sequence : store.allSequences()) {
        if (isEmergency(sequence->chimeRaw)) {
            context.modify(sequence, [](PlaySequence& s) { s.chimeRaw.reset(); });
            notes.push_back("Chime of sequence \"" + sequence->title + "\" removed");
        }
        auto list = steps(*sequence);
        bool changed = false;
        for (auto& step : list) {
            if (isEmergency(step.chimeRaw)) {
                step.chimeRaw.reset();
                changed = true;
            }
        }
        if (changed) {
            setSteps(context, sequence, list);
            notes.push_back("Step chimes of sequence \"" + sequence->title + "\" removed");
        }
    }

    if (!notes.empty())
        store.save();
    return notes;
}

} // namespace orvane
