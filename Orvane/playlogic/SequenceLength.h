#pragma once
// The one rule for a sequence's total play length, shown by the library rows and inspector,
// used to sort sequences, and shown on Quick Board pads and paired phones. Reads only.
// Main thread (it fetches from the store).

#include "Orvane/model/values/ChimeChoice.h"

#include <functional>
#include <optional>

namespace orvane {

class LibraryStore;
struct PlaySequence;

struct SequenceLengthSources {
    // Seconds of a chime's sound; none when it cannot be made. Unset: built-in chimes are
    // synthesised, custom chimes loaded from the library.
    std::function<std::optional<double>(const ChimeChoice&)> chimeSeconds;
    // The chime before the first step when that step has none of its own. Unset: the
    // sequence's own chime, else the current output profile's chime.
    std::function<std::optional<ChimeChoice>(const PlaySequence&)> sequenceChime;
};

// Seconds: steps whose announcement is gone are left out; waits count as no time; laid out
// on a millisecond grid by SequenceMixer::totalSeconds. 0 without playable steps.
double sequenceLength(const PlaySequence& sequence, LibraryStore& store, const SequenceLengthSources& sources = {});

// The default chime lengths above, for a caller that keeps its own cache.
std::optional<double> chimeSoundSeconds(const ChimeChoice& chime, LibraryStore& store);

} // namespace orvane
