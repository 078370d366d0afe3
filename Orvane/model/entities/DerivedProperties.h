#pragma once
// Typed values over the JSON and byte forms stored in entities. Reads never fail: an
// unreadable field gives a fixed fallback. A sequence's steps are decoded once, when its
// bytes are set (StoredSteps); the other fields decode anew on every read. Every write
// encodes anew. Writes change the struct only: for a live object, call
// them inside ModelContext::modify, or use the overloads that take the context, which also
// tell observers of a write that left the bytes as they were.

#include "Orvane/model/store/ModelContext.h"

#include <optional>
#include <vector>

namespace orvane {

struct Announcement;
struct Cue;
struct GenerationRecipe;
struct OutputProfile;
struct PlaySequence;
struct ProcessingChain;
struct Recurrence;
struct SequenceStep;
struct ZoneOutput;
struct ZoneSound;

// The sound chain; ProcessingChain::flat() when processingData does not decode.
ProcessingChain processing(const OutputProfile& profile);
// A chain that cannot be encoded leaves processingData as it was.
void setProcessing(OutputProfile& profile, const ProcessingChain& chain);

// The steps in playing order; empty when stepsData (or any one step in it) does not decode.
// A copy of the steps decoded when the bytes were set; `sequence.stepsData.steps()` reads
// them in place.
std::vector<SequenceStep> steps(const PlaySequence& sequence);
// Steps that cannot be encoded leave stepsData as it was.
void setSteps(PlaySequence& sequence, const std::vector<SequenceStep>& steps);

// The generation recipe; none when generationData is absent or does not decode.
std::optional<GenerationRecipe> generation(const Announcement& announcement);
// Stores the recipe; no recipe, or one that cannot be encoded, clears generationData.
void setGeneration(Announcement& announcement, const std::optional<GenerationRecipe>& recipe);

// The rule; none when recurrenceData does not decode.
std::optional<Recurrence> recurrence(const Cue& cue);
// No rule, or one that cannot be encoded, leaves recurrenceData as it was.
void setRecurrence(Cue& cue, const std::optional<Recurrence>& rule);

// On a live object: the write counts as a change of the stored field for observers even when
// the bytes stay the same (an unencodable chain or steps, an absent recipe written again);
// a cue's rule that is missing or unencodable changes nothing and tells no one.
void setProcessing(ModelContext& context, const Live<OutputProfile>& profile, const ProcessingChain& chain);
void setSteps(ModelContext& context, const Live<PlaySequence>& sequence, const std::vector<SequenceStep>& steps);
void setGeneration(ModelContext& context, const Live<Announcement>& announcement,
                   const std::optional<GenerationRecipe>& recipe);
void setRecurrence(ModelContext& context, const Live<Cue>& cue, const std::optional<Recurrence>& rule);

// The waveform's consecutive little-endian 32-bit floats; 1 to 3 trailing bytes are ignored.
std::vector<float> waveformSamples(const Announcement& announcement);
// Loudness above -14 LUFS, or else a peak above -0.5 dBFS (both strict; NaN is never above).
bool isHot(const Announcement& announcement);

// The zone's own sound; the default sound when soundData is absent or does not decode.
ZoneSound sound(const ZoneOutput& zone);
// The default sound, or one that cannot be encoded, is stored as absent.
void setSound(ZoneOutput& zone, const ZoneSound& sound);

} // namespace orvane
