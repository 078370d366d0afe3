#pragma once
// The emergency attention tones may never be a default chime: only an announcement's own
// chime, played behind the Emergency PIN, may sound one. Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace orvane {

class LibraryStore;

// Every profile's default chime, when it is an emergency tone, becomes "builtin:twoTone"; a
// zone's own chime, a sequence's chime or a step's chime that is one becomes none. Returns one
// note per change (one a sequence for its steps), in the operator's words, and saves when
// anything changed.
std::vector<std::string> clearEmergencyToneDefaults(LibraryStore& store);
// The same, with each note written to `log` (the operator log) and as the system event
// "Emergency tone removed" from "System": at every launch and after every show import.
void clearEmergencyToneDefaultsNoting(LibraryStore& store, const std::function<void(const std::string&)>& log);

} // namespace orvane
