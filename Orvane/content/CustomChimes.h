#pragma once
// The operator's own sounds as chimes: listed from the library's Audio/Chimes folder, and made
// from a sound file by decoding it to the house format, checking its length, levelling it to
// the chime loudness and storing it as a CAF file there. Synchronous file work, called on the
// main thread by the chime picker.

#include "Orvane/audio/AudioLoadError.h"
#include "Orvane/model/values/ChimeChoice.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
class LibraryStore;
}

namespace orvane::CustomChimes {

// A chime lasts at most this long; exactly this long is accepted.
inline constexpr double kMaxSeconds = 12;
// Integrated loudness of every chime, custom and built-in.
inline constexpr double kTargetLUFS = -20;

struct ImportError {
    enum class Kind {
        tooLong,      // `seconds` is the sound's length
        unmeasurable, // silence, or nothing above the loudness gates: no level to bring it to
        load,         // the loader's error: see loadError
        file,         // the chime folder or file could not be made or written
    };
    Kind kind = Kind::load;
    double seconds = 0;
    std::optional<AudioFileLoader::LoadError> loadError;
    std::string detail; // the file system's words, for `file`

    static ImportError tooLong(double seconds) { return {Kind::tooLong, seconds, std::nullopt, {}}; }

    // The operator's text.
    std::string description() const;

    bool operator==(const ImportError&) const = default;
};

// Every "custom:Chimes/<name>" whose file is in the chime folder with the extension exactly
// "caf", in file-name order, letter case ignored, as the user's language sorts. Empty when the
// folder cannot be listed (before the first import it does not exist).
std::vector<ChimeChoice> list(const LibraryStore& store);

// Makes a chime of the sound: Chimes/<name>.caf, or "<name> 2.caf", "<name> 3.caf"... when taken.
// Nothing is written when it fails before the file is made.
std::expected<ChimeChoice, ImportError> importChime(const std::filesystem::path& sound, const LibraryStore& store);

} // namespace orvane::CustomChimes
