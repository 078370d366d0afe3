#pragma once
// The error of every audio hardware call: a failing status with a short context naming the
// property ("get 'tran'", "set 'dOut'"), or something that had to exist and did not. Its text
// names the sound server, what stands in for the platform audio service here; codes stay.

#include "Orvane/platform/AudioHardware.h"

#include <string>
#include <variant>

namespace orvane {

// The code's four bytes between single quotes when all are printable, else "".
std::string fourCharText(std::uint32_t code);
inline std::string fourCharText(OSStatus code)
{
    return fourCharText(std::uint32_t(code));
}

struct CoreAudioError {
    struct Status {
        OSStatus code = 0;
        std::string context;
        bool operator==(const Status&) const = default;
    };
    struct NotFound {
        std::string what;
        bool operator==(const NotFound&) const = default;
    };
    std::variant<Status, NotFound> value;

    static CoreAudioError status(OSStatus code, std::string context) { return {Status{code, std::move(context)}}; }
    static CoreAudioError notFound(std::string what) { return {NotFound{std::move(what)}}; }
    // "get " or "set " followed by the selector's text.
    static CoreAudioError getFailed(OSStatus code, std::uint32_t selector);
    static CoreAudioError setFailed(OSStatus code, std::uint32_t selector);

    std::string errorDescription() const;
    // For the operator: what failed and why in words, what to do, then the call and code as
    // errorDescription names them, for whoever looks into it. E.g. "Could not set the default
    // output: the sound server did not confirm the change. Try again; if it keeps failing,
    // restart the sound server. (set 'dOut', 2003329396 'what')".
    std::string operatorText() const;
    bool operator==(const CoreAudioError&) const = default;
};

} // namespace orvane
