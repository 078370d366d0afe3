#pragma once
// Whether a sequence would sound an emergency attention tone (built-in attention3 or
// attention8), which only the Emergency PIN may start and the schedule never plays.
// Main thread only (it fetches from the store).

namespace orvane {

class LibraryStore;
struct PlaySequence;

// True when the sequence's chime, the chime of any of its steps, or the chime override of an
// announcement that one of its steps plays is an emergency tone.
bool usesEmergencyTone(const PlaySequence& sequence, LibraryStore& store);

} // namespace orvane
