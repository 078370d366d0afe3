#pragma once
// Small types shared by the whole library.

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace cairnwire {

using Bytes = std::vector<std::uint8_t>;

// A point in time: seconds since 1970-01-01 00:00:00 UTC, with fractions.
using WireDate = std::chrono::sys_time<std::chrono::duration<double>>;

inline WireDate wireDateFromMilliseconds(double milliseconds)
{
    return WireDate{std::chrono::duration<double>(milliseconds / 1000.0)};
}
inline double millisecondsOf(WireDate date)
{
    return date.time_since_epoch().count() * 1000.0;
}

struct WireError {
    enum class Kind {
        encoding,      // a value cannot be written (a number that is not finite, text not UTF-8)
        decoding,      // bytes that do not read as the expected value
        badKey,        // a peer public key that is not a usable X25519 key
        replay,        // a box whose counter is not above the last accepted one
        decryptFailed, // a box too short or failing authentication
        exhausted,     // the send counter has reached its end; the session cannot seal more
        crypto,        // the cryptographic library failed
        invalidInput,  // an argument a caller must never pass (such as a peer id of wrong length)
    };
    Kind kind;
    std::string message;
    bool operator==(const WireError&) const = default;
};

template <typename T> using WireResult = std::expected<T, WireError>;

} // namespace cairnwire
