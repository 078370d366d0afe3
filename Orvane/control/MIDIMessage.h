#pragma once
// One MIDI message as MIDI control knows it: a note-on or a program change, its channel
// (1-16) and its note or program number (0-127). Value type.

#include "Orvane/base/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct MIDIMessage {
    enum class Kind { note, program };

    Kind kind = Kind::note;
    int channel = 1;
    int number = 0;

    bool operator==(const MIDIMessage&) const = default;

    // "Note 36, channel 10", "Program 4, channel 1".
    std::string label() const;

    // {"kind", "channel", "number"}, all three required when reading.
    Json toJson() const;
    static JsonResult<MIDIMessage> fromJson(const Json& value);
};

constexpr std::string_view rawValue(MIDIMessage::Kind kind)
{
    return kind == MIDIMessage::Kind::note ? "note" : "program";
}

} // namespace orvane

template <> struct std::hash<orvane::MIDIMessage> {
    std::size_t operator()(const orvane::MIDIMessage& m) const noexcept
    {
        return (static_cast<std::size_t>(m.kind) << 16) ^ (static_cast<std::size_t>(m.channel) << 8) ^
            static_cast<std::size_t>(m.number);
    }
};
