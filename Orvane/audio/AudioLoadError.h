#pragma once
// Why an audio file could not be brought into memory. The first three cases are the loader's
// own; the others stand for the file reader's failures (open and decode).

#include <string>
#include <string_view>

namespace orvane::AudioFileLoader {

struct LoadError {
    enum class Kind {
        allocation,     // a buffer could not be allocated
        converter,      // no conversion to the target format, or the conversion failed
        empty,          // the file holds no frames
        notFound,       // no file at that path
        unreadable,     // the file exists but cannot be opened or read (permissions, I/O)
        notAudio,       // not a file in an audio format the reader knows
        damaged,        // the audio data is corrupt or cut short
        tooLong,        // more frames than the 32-bit frame counts hold
        decoderMissing, // the decoding libraries could not be loaded (FFmpegLibrary)
    };

    Kind kind = Kind::converter;
    std::string detail; // the decoder's own words, for the system log; not shown to operators

    // The operator's text.
    std::string_view description() const;

    bool operator==(const LoadError& other) const { return kind == other.kind; }
};

} // namespace orvane::AudioFileLoader
