/*
 * Converts between bytes and hex or plain text, so that tests can write their inputs and expected
 * values as readable literals.
 */
#pragma once

#include "CairnWire/WireTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cairnwire::test {

// Takes two digits at a time: an odd last digit is dropped, and a pair such as zz makes std::stoul
// throw.
inline Bytes fromHex(std::string_view hex)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::uint8_t(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

inline std::string toHex(const Bytes& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

inline Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}
inline std::string textOf(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace cairnwire::test
