#pragma once
// The sequence list row's texts and the sequence inspector's step edits: the steps summary,
// the used-by text, the length text, steps added, removed, moved and rewritten, and the step
// editor's start rule. Every edit writes the whole step list back and saves at once. Main
// thread.

#include "Orvane/model/store/ModelContext.h"
#include "Orvane/model/values/SequenceStep.h"

#include <QUuid>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {

class LibraryStore;
struct Announcement;
struct PlaySequence;

// "Welcome → Parking → GO → Raffle": titles ("Missing" for a deleted announcement), a step
// after the first that waits for GO prefixed "GO → ".
std::string stepsSummary(const PlaySequence& sequence, LibraryStore& store);
// "2 schedules · Quick Board 3", "1 schedule", "Quick Board 7", or "—".
std::string sequenceUsedByText(const PlaySequence& sequence, LibraryStore& store);
// The announcement inspector's "Used by": schedules, Quick Board, sequences, or "Not scheduled".
std::string announcementUsedByText(const Announcement& announcement, LibraryStore& store);
// The inspector's Length row: m:ss of the length, " + waits for GO" when any step waits.
std::string sequenceLengthText(const PlaySequence& sequence, double lengthSeconds);

// Step edits on the stored sequence (fetched by id; nothing happens when it is gone).
void addStep(LibraryStore& store, const QUuid& sequenceID, const QUuid& announcementID);
void removeStep(LibraryStore& store, const QUuid& sequenceID, const QUuid& stepID);
// Moves the steps at `sources` (keeping their order) to `destination`, a position counted in
// the list before the move, as a list's drag reports it.
void moveSteps(LibraryStore& store, const QUuid& sequenceID, const std::set<int>& sources, int destination);
std::vector<SequenceStep> movedSteps(std::vector<SequenceStep> steps, const std::set<int>& sources, int destination);
// The step with the id, or a placeholder (new ids, after 1 s, no chime, 0 dB) when none has it.
SequenceStep stepOrPlaceholder(const PlaySequence& sequence, const QUuid& stepID);
// Replaces the step with the same id (none: nothing replaced), writes the list back, saves.
void writeStep(LibraryStore& store, const QUuid& sequenceID, const SequenceStep& step);

// The start choice of every step but the first.
enum class StepRule { after, crossfade, wait };
const char* stepRuleTitle(StepRule rule);
StepRule stepRuleOf(const StepStart& start);
// What a step held under the rules it left while its editor was open: choosing such a rule again
// brings back its gap, crossfade or auto-continue, and leaving a crossfade brings back the chime
// it cleared.
struct StepRuleMemory {
    std::optional<StepStart> after;
    std::optional<StepStart> crossfade;
    std::optional<StepStart> wait;
    std::optional<std::optional<std::string>> chimeBeforeCrossfade;
};
// Choosing a rule: after 1.0 s; crossfade 3.0 s and the step's chime cleared; wait with no
// auto-continue; or, with a memory, what the step last held under that rule. Choosing the rule
// the step has changes nothing.
void chooseStepRule(SequenceStep& step, StepRule rule, StepRuleMemory* memory = nullptr);
// The first step's toggle "Wait for GO before this step": on waits, off is after 0 s.
void setFirstStepWaits(SequenceStep& step, bool waits);
// The ranges of the step editor's steppers (minimum, maximum, step).
struct StepperRange {
    double minimum;
    double maximum;
    double step;
};
inline constexpr StepperRange kGapRange{0, 30, 0.5};
inline constexpr StepperRange kCrossfadeRange{0.5, 10, 0.5};
inline constexpr StepperRange kTrimRange{-12, 6, 1};
// A stored value as its stepper shows it: held inside the range; a value that is not a finite
// number shows at the range's minimum. The stored value is not changed by showing it.
double heldToRange(double value, const StepperRange& range);
// The auto-continue items: 0 ("Keep waiting"), 1, 2, 5, 10, 15, 30 minutes.
std::vector<std::pair<std::int64_t, std::string>> autoContinueItems();

} // namespace orvane
