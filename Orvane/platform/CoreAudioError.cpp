#include "Orvane/platform/CoreAudioError.h"

#include <fmt/format.h>

namespace orvane {

std::string fourCharText(std::uint32_t code)
{
    std::string text;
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

} // namespace orvane
