/*
 * Maps the kind of a load failure to a fixed sentence. Each one is a string literal, so the
 * returned view stays valid after the LoadError is gone.
 */
#include "Orvane/audio/AudioLoadError.h"

namespace orvane::AudioFileLoader {

std::string_view LoadError::description() const
{
    switch (kind) {
    case Kind::allocation:
        return "Could not allocate an audio buffer.";
    case Kind::converter:
        return "Could not create an audio converter for this file.";
    case Kind::empty:
        return "The file contains no audio.";
    case Kind::notFound:
        return "The audio file could not be found.";
    case Kind::unreadable:
        return "The audio file could not be read.";
    case Kind::notAudio:
        return "The file is not in an audio format that can be read.";
    case Kind::damaged:
        return "The audio file is damaged or incomplete.";
    case Kind::tooLong:
        return "The audio file is too long to load.";
    case Kind::decoderMissing:
        return "Audio files cannot be read: FFmpeg's libraries are missing. Install FFmpeg and start Orvane again.";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can report a kind added without a text.
    return "The audio file could not be read.";
}

} // namespace orvane::AudioFileLoader
