#pragma once
// Every announcement's audio enters the library here: the file is hashed, matched against the
// audio the library already holds, copied byte for byte into Audio/Originals, decoded once to
// the house format into Audio/Cache, measured, and given a row.
//
// importAudio, replaceAudio and replaceAudioFromFile start on the main thread and finish there
// through their completion; the hashing, and the copy with the analysis, run on the given
// BackgroundRunner (base/Async.h). Only the main thread touches the store and its rows. The
// imports and replacements of one library run one after another, so two imports of the same
// bytes started together give one row and one `matched`. The store must outlive the operation.
//
// contentHash, analyze and waveform are pure file or buffer work for any thread.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/AudioLoadError.h"
#include "Orvane/base/Async.h"
#include "Orvane/base/Clock.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/store/ModelContext.h"
#include "Orvane/model/values/SourceKind.h"

#include <QByteArray>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane {
class LibraryStore;
}

namespace orvane::ImportPipeline {

using orvane::SourceKind;

// Points of a stored waveform.
inline constexpr std::size_t kWaveformPoints = 256;
// Bytes read at a time while hashing.
inline constexpr std::size_t kHashChunkBytes = 1 << 20;

// The house format of decoded audio: 48000 Hz, 2 channels, deinterleaved float (the engine's
// working format).
const AudioFormat& analysisFormat();

struct Analysis {
    std::string contentHash;     // as passed in
    double duration = 0;         // decoded frames / 48000
    double loudnessLUFS = 0;     // integrated; -infinity when nothing passes the gates
    double peakDBFS = 0;         // -160 for digital silence
    std::vector<float> waveform; // kWaveformPoints values from 0 to 1

    bool operator==(const Analysis&) const = default;
};

struct ImportResult {
    enum class Kind {
        added,   // this import made the row
        matched, // the library already held the same bytes in this row; nothing was written
    };
    Kind kind = Kind::added;
    Live<Announcement> announcement;
};

// Why audio could not come in. Errors reach the caller unchanged; `description` is the
// operator's text.
struct ImportError {
    enum class Kind {
        read,    // the source could not be opened or read while hashing
        copy,    // the byte-for-byte copy failed (a file already there, disk full, ...)
        load,    // the loader could not decode the copy: see loadError
        write,   // the cache file could not be written
        deleted, // the announcement left the library while its new audio was prepared
        save,    // the store could not save the row; nothing of the attempt stays
    };
    Kind kind = Kind::read;
    std::optional<AudioFileLoader::LoadError> loadError;
    std::string description;

    bool operator==(const ImportError&) const = default;
};

// What the asynchronous operations run on; the defaults are the shared thread pool and the
// system clock (for createdAt and the time in a replacement's file names).
struct Environment {
    BackgroundRunner* runner = nullptr;
    const Clock* clock = nullptr;
    // Read at most this many bytes of the source (the size it had when it was checked); what
    // it grew by since is not read. None: the whole file. The copy holds exactly what was hashed.
    std::optional<std::uintmax_t> sourceBytes;
};

// SHA-256 of the file's bytes, streamed in 1 MiB reads: 64 lower-case hexadecimal digits.
std::expected<std::string, ImportError> contentHash(const std::filesystem::path& file);

// Decodes `file` to the analysis format piece by piece, writing each piece to the new file
// `cacheFile` (CAF, float; an existing file there is an error and stays as it was) and
// measuring it as it passes, so memory stays the same at any length. A cache file that could
// not be written whole is removed.
std::expected<Analysis, ImportError> analyze(const std::filesystem::path& file, const std::filesystem::path& cacheFile,
                                             std::string contentHash);

// `points` values: the largest absolute sample of each of `points` equal spans of frames (each
// at least one frame), over every channel, at most 1. Zeros for a buffer without frames.
std::vector<float> waveform(const AudioBuffer& buffer, std::size_t points);

// The stored form of a waveform: consecutive little-endian 32-bit floats.
QByteArray waveformBlob(std::span<const float> points);

// The extension a stored copy gets: the source name's, in lower case; "audio" without one.
std::string storedExtension(const std::filesystem::path& source);

// A new row for the source, or the row that holds the same bytes. Without a title, the
// source's name without extension; without a detail, its name.
void importAudio(const std::filesystem::path& source, LibraryStore& store, std::optional<std::string> title,
                 SourceKind kind, std::optional<std::string> detail,
                 Completion<std::expected<ImportResult, ImportError>> done, Environment environment = {});

// New audio for an existing row, which keeps its id and everything but its audio fields. The
// old files are deleted once the row is saved with the new ones; on failure the row and its
// old files stay as they were and the new files are removed.
void replaceAudio(Live<Announcement> announcement, const std::filesystem::path& file, LibraryStore& store,
                  Completion<std::expected<void, ImportError>> done, Environment environment = {});

// The operator's replacing of an item's audio with a chosen file: replaceAudio, then the item
// counts as imported from that file, and the system event "Replaced audio" is written.
void replaceAudioFromFile(Live<Announcement> announcement, const std::filesystem::path& file, LibraryStore& store,
                          Completion<std::expected<void, ImportError>> done, Environment environment = {});

} // namespace orvane::ImportPipeline
