#pragma once
// A copy of an announcement's AAC-family sound re-wrapped, without re-encoding, into an M4A
// file that carries its title, the album "Orvane" and its notes as description. Blocking file
// work: call it off the main thread or accept the wait (it only copies packets).

#include <filesystem>
#include <string>

namespace orvane::transfer {

// For a source whose extension (any case) is m4a, aac or mp4: copies its audio streams into an
// M4A container at `destination` (an .aac or .mp4 destination keeps its name), with the
// metadata above (no description when it is empty), through a temporary file in the
// destination's folder renamed into place. True when the destination now holds the complete
// copy. False, with the destination as it was (a file already there is kept), for every other
// type and on any failure (the caller then copies the file unchanged).
bool saveAudioCopy(const std::filesystem::path& source, const std::filesystem::path& destination,
                   const std::string& title, const std::string& description);

} // namespace orvane::transfer
