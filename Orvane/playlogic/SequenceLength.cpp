/*
 * Works out how long a whole sequence plays without mixing any audio. Each step's announcement
 * supplies its stored duration, a chime is chosen and measured where one applies, and the
 * collected lengths go to the mixer's layout, which applies gaps and crossfades. The hooks in
 * `sources`, when set, replace the choice of the opening chime or the measuring of chimes.
 */
#include "Orvane/playlogic/SequenceLength.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/BuiltInChimeSound.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/playlogic/SequenceMixer.h"

#include <vector>

namespace orvane {

// A missing file, a failed load or a sample rate not above zero gives none, which also guards the
// divisions. For example, 96000 frames at a rate of 48000 give 2 seconds.
std::optional<double> chimeSoundSeconds(const ChimeChoice& chime, LibraryStore& store)
{
    if (const auto* builtIn = std::get_if<ChimeChoice::BuiltIn>(&chime.value)) {
        const auto buffer = BuiltInChimeSound::buffer(builtIn->chime);
        if (!buffer || buffer->sampleRate() <= 0)
            return std::nullopt;
        return double(buffer->frameLength()) / buffer->sampleRate();
    }
    if (std::holds_alternative<ChimeChoice::Custom>(chime.value)) {
        const auto file = store.chimeFile(chime);
        if (!file)
            return std::nullopt;
        const auto loaded = AudioFileLoader::load(*file);
        if (!loaded || loaded->buffer.sampleRate() <= 0)
            return std::nullopt;
        return double(loaded->buffer.frameLength()) / loaded->buffer.sampleRate();
    }
    return std::nullopt;
}

double sequenceLength(const PlaySequence& sequence, LibraryStore& store, const SequenceLengthSources& sources)
{
    const auto profile = store.currentProfile();
    const double chimeGap = double(profile ? profile->preRollGapMS : 0) / 1000.0;
    std::vector<SequenceMixer::StepLength> lengths;
    const auto all = steps(sequence);
    for (std::size_t k = 0; k < all.size(); ++k) {
        const SequenceStep& step = all[k];
        const auto announcement = store.announcementWithID(step.announcementID);
        if (!announcement)
            continue;
        std::optional<ChimeChoice> chime;
        // A step's own chime wins, and later steps without one get none. For step 0 a hook that is
        // set has the last word: if it returns none, the sequence and the profile are not asked.
        if (step.chimeRaw) {
            chime = ChimeChoice::parse(*step.chimeRaw);
        } else if (k == 0) {
            if (sources.sequenceChime)
                chime = sources.sequenceChime(sequence);
            else if (sequence.chimeRaw)
                chime = ChimeChoice::parse(*sequence.chimeRaw);
            else if (profile)
                chime = ChimeChoice::parse(profile->chimeRaw);
        }
        std::optional<double> chimeSeconds;
        // While this stays empty, the layout adds neither a chime nor the gap after it.
        if (chime && !std::holds_alternative<ChimeChoice::None>(chime->value))
            chimeSeconds = sources.chimeSeconds ? sources.chimeSeconds(*chime) : chimeSoundSeconds(*chime, store);
        lengths.push_back({announcement->duration, chimeSeconds, step.start});
    }
    return SequenceMixer::totalSeconds(lengths, chimeGap);
}

} // namespace orvane
