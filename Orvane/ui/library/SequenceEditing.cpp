/*
 * Builds the display texts for sequences and announcements, and edits a sequence's steps. Stored
 * edits go through editSteps(), which fetches the sequence, changes a copy of its list and writes
 * that back. The rule functions instead change a single SequenceStep in the caller's hands, which
 * reaches the store when the caller passes it to writeStep().
 */
#include "Orvane/ui/library/SequenceEditing.h"

#include "Orvane/base/DurationText.h"
#include "Orvane/base/Joined.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/library/CountText.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// The sequence is looked up by id for each edit, so one deleted meanwhile ends the call before
// `edit` runs. An edit that changes nothing is still written and saved.
template <typename F> void editSteps(LibraryStore& store, const QUuid& sequenceID, F&& edit)
{
    const auto sequence = store.sequenceWithID(sequenceID);
    if (!sequence)
        return;
    std::vector<SequenceStep> list = steps(*sequence);
    edit(list);
    setSteps(store.context(), sequence, list);
    store.save();
}

} // namespace

std::string stepsSummary(const PlaySequence& sequence, LibraryStore& store)
{
    std::vector<std::string> pieces;
    const auto list = steps(sequence);
    for (std::size_t k = 0; k < list.size(); ++k) {
        const auto announcement = store.announcementWithID(list[k].announcementID);
        std::string piece = announcement ? announcement->title : "Missing";
        // A first step that waits gets no prefix, since no arrow leads to it. Steps A, B (waits)
        // and C give "A → GO → B → C".
        if (k > 0 && std::holds_alternative<StepStart::WaitForGo>(list[k].start.value))
            piece = "GO \u2192 " + piece;
        pieces.push_back(std::move(piece));
    }
    return joined(pieces, " \u2192 ");
}

// Schedules are found by the id they play, so the announcement lookup also serves a sequence's id.
// A count of zero adds no part to the text.
std::string sequenceUsedByText(const PlaySequence& sequence, LibraryStore& store)
{
    std::vector<std::string> parts;
    if (const auto cues = store.cuesForAnnouncement(sequence.id).size())
        parts.push_back(countText(cues, "schedule"));
    if (sequence.quickBoardSlot)
        parts.push_back("Quick Board " + std::to_string(*sequence.quickBoardSlot));
    return parts.empty() ? "\u2014" : joined(parts, " \u00B7 ");
}

std::string announcementUsedByText(const Announcement& announcement, LibraryStore& store)
{
    std::vector<std::string> parts;
    if (const auto cues = store.cuesForAnnouncement(announcement.id).size())
        parts.push_back(countText(cues, "schedule"));
    if (announcement.quickBoardSlot)
        parts.push_back("Quick Board " + std::to_string(*announcement.quickBoardSlot));
    if (const auto sequences = store.sequencesUsingAnnouncement(announcement.id).size())
        parts.push_back(countText(sequences, "sequence"));
    return parts.empty() ? "Not scheduled" : joined(parts, " \u00B7 ");
}

// The length comes from the caller and can't include the waits, hence the suffix. A waiting first
// step counts here, unlike in stepsSummary().
std::string sequenceLengthText(const PlaySequence& sequence, double lengthSeconds)
{
    std::string text = formatMinutesSeconds(lengthSeconds);
    const auto list = steps(sequence);
    if (std::any_of(list.begin(), list.end(),
                    [](const SequenceStep& s) { return std::holds_alternative<StepStart::WaitForGo>(s.start.value); }))
        text += " + waits for GO";
    return text;
}

void addStep(LibraryStore& store, const QUuid& sequenceID, const QUuid& announcementID)
{
    editSteps(store, sequenceID, [&](std::vector<SequenceStep>& list) {
        SequenceStep step;
        step.announcementID = announcementID;
        // The first step has nothing before it to leave a gap after, so it starts at 0 s; later
        // ones get 1 s.
        step.start = StepStart::afterPrevious(list.empty() ? 0 : 1);
        list.push_back(step);
    });
}

// An unknown id removes nothing. The start rule of the step that follows is not adjusted here,
// even when that step becomes the first.
void removeStep(LibraryStore& store, const QUuid& sequenceID, const QUuid& stepID)
{
    editSteps(store, sequenceID, [&](std::vector<SequenceStep>& list) {
        std::erase_if(list, [&](const SequenceStep& s) { return s.id == stepID; });
    });
}

// Splits the list into moved and staying steps, then inserts the moved ones as a block. For A, B,
// C, D with sources {0, 2} and destination 3, A and C move, B and D stay and `before` is 2, so the
// block goes in at 3 - 2 = 1: B, A, C, D. Source indexes outside the list are ignored.
std::vector<SequenceStep> movedSteps(std::vector<SequenceStep> steps, const std::set<int>& sources, int destination)
{
    const int count = int(steps.size());
    destination = std::clamp(destination, 0, count);
    std::vector<SequenceStep> moving, staying;
    int before = 0; // moved steps that stood before the destination
    for (int i = 0; i < count; ++i) {
        if (sources.contains(i)) {
            moving.push_back(std::move(steps[std::size_t(i)]));
            if (i < destination)
                ++before;
        } else {
            staying.push_back(std::move(steps[std::size_t(i)]));
        }
    }
    // The destination counts positions in the old list, so the moved steps that stood before it
    // are subtracted. The result is the number of staying steps before the destination, and so
    // never lies past their end.
    const auto at = staying.begin() + (destination - before);
    staying.insert(at, std::make_move_iterator(moving.begin()), std::make_move_iterator(moving.end()));
    return staying;
}

void moveSteps(LibraryStore& store, const QUuid& sequenceID, const std::set<int>& sources, int destination)
{
    editSteps(store, sequenceID,
              [&](std::vector<SequenceStep>& list) { list = movedSteps(std::move(list), sources, destination); });
}

// Lets an editor still showing a removed step have something to display. The placeholder isn't
// part of the sequence, and its fresh announcement id refers to no library item.
SequenceStep stepOrPlaceholder(const PlaySequence& sequence, const QUuid& stepID)
{
    for (const auto& step : steps(sequence))
        if (step.id == stepID)
            return step;
    SequenceStep placeholder;
    placeholder.announcementID = QUuid::createUuid();
    placeholder.start = StepStart::afterPrevious(1);
    return placeholder;
}

void writeStep(LibraryStore& store, const QUuid& sequenceID, const SequenceStep& step)
{
    editSteps(store, sequenceID, [&](std::vector<SequenceStep>& list) {
        // A step removed while its editor was open finds no match, so a late write doesn't bring
        // it back.
        const auto it = std::find_if(list.begin(), list.end(), [&](const SequenceStep& s) { return s.id == step.id; });
        if (it != list.end())
            *it = step;
    });
}

const char* stepRuleTitle(StepRule rule)
{
    switch (rule) {
    case StepRule::after:
        return "After previous";
    case StepRule::crossfade:
        return "Crossfade";
    case StepRule::wait:
        return "Wait for GO";
    }
    return "";
}

StepRule stepRuleOf(const StepStart& start)
{
    if (std::holds_alternative<StepStart::Crossfade>(start.value))
        return StepRule::crossfade;
    if (std::holds_alternative<StepStart::WaitForGo>(start.value))
        return StepRule::wait;
    return StepRule::after;
}

// Switches the rule in three moves: remember the start being left, set the new start from memory
// or a default, then restore the chime when leaving a crossfade. A step 4.5 s after the previous
// one, switched to crossfade and back with the same memory, gets its 4.5 s and its chime again;
// without a memory it would get 1.0 s and no chime.
void chooseStepRule(SequenceStep& step, StepRule rule, StepRuleMemory* memory)
{
    const StepRule from = stepRuleOf(step.start);
    if (from == rule)
        return;
    if (memory) {
        auto& slot = from == StepRule::after ? memory->after
            : from == StepRule::crossfade    ? memory->crossfade
                                             : memory->wait;
        // Must come before the switch below, which overwrites the start and, for a crossfade,
        // clears the chime.
        slot = step.start;
        if (rule == StepRule::crossfade)
            memory->chimeBeforeCrossfade = step.chimeRaw;
    }
    const auto remembered = [&](const std::optional<StepStart> StepRuleMemory::*slot) -> std::optional<StepStart> {
        return memory ? memory->*slot : std::nullopt;
    };
    switch (rule) {
    case StepRule::after:
        step.start = remembered(&StepRuleMemory::after).value_or(StepStart::afterPrevious(1.0));
        break;
    case StepRule::crossfade:
        step.start = remembered(&StepRuleMemory::crossfade).value_or(StepStart::crossfade(3.0));
        step.chimeRaw.reset();
        break;
    case StepRule::wait:
        step.start = remembered(&StepRuleMemory::wait).value_or(StepStart::waitForGo());
        break;
    }
    // The outer optional tells whether a crossfade was entered with this memory, the inner one
    // whether the step had a chime then. A step that was a crossfade from the beginning has no
    // outer value, so its chime field is left alone.
    if (memory && from == StepRule::crossfade && memory->chimeBeforeCrossfade)
        step.chimeRaw = *memory->chimeBeforeCrossfade;
}

double heldToRange(double value, const StepperRange& range)
{
    // Checked first because std::clamp would pass NaN through and turn positive infinity into the
    // maximum. With kGapRange, 45 gives 30, and infinity gives 0. Values are not rounded to the
    // range's step, so 0.7 stays 0.7.
    if (!std::isfinite(value))
        return range.minimum;
    return std::clamp(value, range.minimum, range.maximum);
}

// Has no memory: turning the wait on and off again leaves 0 s, the start addStep() gives a first
// step.
void setFirstStepWaits(SequenceStep& step, bool waits)
{
    step.start = waits ? StepStart::waitForGo() : StepStart::afterPrevious(0);
}

// Each pair holds the minutes and the label, with 0 standing for no automatic continue.
std::vector<std::pair<std::int64_t, std::string>> autoContinueItems()
{
    std::vector<std::pair<std::int64_t, std::string>> items{{0, "Keep waiting"}};
    for (const std::int64_t m : {1, 2, 5, 10, 15, 30})
        items.emplace_back(m, "Go on after " + std::to_string(m) + " min");
    return items;
}

} // namespace orvane
