/*
 * Gives a MIDI message its readable label and its JSON form. Reading checks the fields one after
 * another and returns the first error, so a caller gets either a complete message or one reason
 * for the failure.
 */
#include "Orvane/control/MIDIMessage.h"

#include <fmt/format.h>

namespace orvane {

std::string MIDIMessage::label() const
{
    return fmt::format("{} {}, channel {}", kind == Kind::note ? "Note" : "Program", number, channel);
}

Json MIDIMessage::toJson() const
{
    Json j = Json::object();
    j["kind"] = std::string(rawValue(kind));
    j["channel"] = channel;
    j["number"] = number;
    return j;
}

JsonResult<MIDIMessage> MIDIMessage::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::unexpected(JsonError{"A MIDI message must be an object."});
    const auto kind = json::requireString(value, "kind");
    if (!kind)
        return std::unexpected(kind.error());
    const auto channel = json::requireInt(value, "channel");
    if (!channel)
        return std::unexpected(channel.error());
    const auto number = json::requireInt(value, "number");
    if (!number)
        return std::unexpected(number.error());
    MIDIMessage m;
    // The names must equal those rawValue() writes, letter case included: "Note" is an unknown
    // kind. Without the explicit error, an unknown name would load as a note, the default kind.
    if (*kind == "note")
        m.kind = Kind::note;
    else if (*kind == "program")
        m.kind = Kind::program;
    else
        return std::unexpected(JsonError{"Unknown MIDI message kind \"" + *kind + "\"."});
    m.channel = static_cast<int>(*channel);
    m.number = static_cast<int>(*number);
    return m;
}

} // namespace orvane
