#pragma once
// The eight-character code typed on a phone that cannot scan the invite. Stored and compared
// bare; shown with a hyphen after the fourth character.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cairnwire::PairingCode {

// Digits 2-9 and capitals without I, L and O.
inline constexpr std::string_view alphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
inline constexpr std::size_t length = 8;

// A fresh bare code from the system's secure generator.
std::string generate();
// The same, drawing 64-bit values from `random` (each index by multiply-and-reject).
std::string generate(const std::function<std::uint64_t()>& random);
// Upper-cased, keeping only Unicode letters and numbers (UTF-8 in and out).
std::string normalized(std::string_view typed);
bool isValid(std::string_view typed);
// "ABCD-EFGH" for an 8-character string; anything else unchanged.
std::string formatted(std::string_view code);

} // namespace cairnwire::PairingCode
