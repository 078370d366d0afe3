#pragma once
// Whether a sequence would sound the emergency attention tone anywhere: its own chime, a
// step's chime, or the chime override of a step's announcement. Main thread (reads the store).

namespace orvane {

class LibraryStore;
struct PlaySequence;

bool usesEmergencyTone(const PlaySequence& sequence, LibraryStore& store);

} // namespace orvane
