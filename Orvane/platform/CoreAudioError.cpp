/*
 * Turns a failed audio call into text, tersely in errorDescription and in plain words in
 * operatorText. getFailed and setFailed build the context from the selector, as in "get 'dOut'",
 * and actionInWords later compares that exact text, so the two spellings must change together.
 * reasonInWords picks the cause and the advice from the status alone, whatever the call was.
 */
#include "Orvane/platform/CoreAudioError.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace orvane {

std::string fourCharText(std::uint32_t code)
{
    std::string text;
    // Takes the highest byte first, so 0x644F7574 gives 'dOut'. One unprintable byte discards the
    // whole text, quotes included.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>((code >> shift) & 0xFF);
        if (byte < 0x20 || byte > 0x7E)
            return {};
        text.push_back(static_cast<char>(byte));
    }
    return "'" + text + "'";
}

CoreAudioError CoreAudioError::getFailed(OSStatus code, std::uint32_t selector)
{
    // A selector with an unprintable byte leaves just "get ", which still meets the prefix test in
    // actionInWords.
    return status(code, "get " + fourCharText(selector));
}

CoreAudioError CoreAudioError::setFailed(OSStatus code, std::uint32_t selector)
{
    return status(code, "set " + fourCharText(selector));
}

std::string CoreAudioError::errorDescription() const
{
    if (const auto* failed = std::get_if<Status>(&value))
        return fmt::format("Sound server {} failed ({} {})", failed->context, failed->code, fourCharText(failed->code));
    return std::get<NotFound>(value).what + " not found";
}

namespace {

// What a call did, as the operator would say it.
std::string actionInWords(const std::string& context)
{
    static const std::array<std::pair<std::string_view, std::string_view>, 12> known{{
        {"set 'dOut'", "set the default output"},
        {"set 'sOut'", "set the output for alert sounds"},
        {"set 'dIn '", "set the default input"},
        {"set 'oink'", "hold the PA device for Orvane alone"},
        {"set 'mute'", "mute an output"},
        {"set 'vmvc'", "set an output's volume"},
        {"get 'dev#'", "list the sound devices"},
        {"get 'dOut'", "read the default output"},
        {"get 'sOut'", "read the output for alert sounds"},
        {"get 'dIn '", "read the default input"},
        {"pin output device", "play on the chosen PA device"},
        {"start output", "start the PA output"},
    }};
    // Exact matches come first, because the prefix tests below would give every get and set the
    // same general wording.
    for (const auto& [call, words] : known)
        if (context == call)
            return std::string(words);
    if (context.starts_with("get "))
        return "read a sound device's settings";
    if (context.starts_with("set "))
        return "change a sound device's settings";
    // Other contexts go into the sentence as they stand, so they should be phrased to follow
    // "Could not".
    return context;
}

// Why it failed and what to do, by the status.
std::pair<std::string_view, std::string_view> reasonInWords(OSStatus code)
{
    switch (code) {
    case audioStatus::notRunning:
        return {"the sound server is not running or does not answer",
                "Check that the computer's sound server runs, then try again."};
    case audioStatus::badObject:
        return {"the device is no longer there", "Check that the device is plugged in and switched on."};
    case audioStatus::badDevice:
        return {"the device cannot serve for this", "Choose another device."};
    case audioStatus::illegalOperation:
        return {"the sound server refused it", "Try again; if it keeps failing, restart the sound server."};
    case audioStatus::unknownProperty:
        return {"the sound server does not offer it", "Nothing on this computer can change that."};
    default:
        return {"the sound server did not confirm the change",
                "Try again; if it keeps failing, restart the sound server."};
    }
}

} // namespace

std::string CoreAudioError::operatorText() const
{
    if (const auto* failed = std::get_if<Status>(&value)) {
        // Both views point at string literals, so they stay valid after reasonInWords has
        // returned.
        const auto [why, todo] = reasonInWords(failed->code);
        return fmt::format("Could not {}: {}. {} ({}, {} {})", actionInWords(failed->context), why, todo,
                           failed->context, failed->code, fourCharText(failed->code));
    }
    return "Could not find the " + std::get<NotFound>(value).what + ".";
}

} // namespace orvane
