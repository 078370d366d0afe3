/*
 * Checks a sequence for an emergency tone, from the cheapest place to the dearest: its own chime
 * first, then for each step the step's chime and only then the announcement fetched from the
 * store. The first match ends the search.
 */
#include "Orvane/model/store/EmergencyTone.h"

#include "Orvane/model/entities/PlaySequence.h"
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

bool usesEmergencyTone(const PlaySequence& sequence, LibraryStore& store)
{
    if (isEmergency(sequence.chimeRaw))
        return true;
    for (const auto& step : sequence.stepsData.steps()) {
        if (isEmergency(step.chimeRaw))
            return true;
        // A step whose announcement is no longer in the store counts only by its own chime.
        if (auto announcement = store.announcementWithID(step.announcementID);
            announcement && isEmergency(announcement->chimeOverrideRaw))
            return true;
    }
    return false;
}

} // namespace orvane
