#pragma once
// The emergency attention tones may never be a default chime: only an announcement's own
// chime, played behind the Emergency PIN, may sound one. Main thread only.

#include <string>
#include <vector>

namespace orvane {

class LibraryStore;

// The current profile's default chime, when it is an emergency tone, becomes "builtin:twoTone";
// a sequence's chime, a step's chime or a zone's own chime that is one becomes none. Returns
// one note per change and saves when anything changed.
std::vector<std::string> clearEmergencyToneDefaults(LibraryStore& store);

} // namespace orvane
