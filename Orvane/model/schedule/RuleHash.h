#pragma once
// Hash mixing for the schedule rule values (TimeOfDay, Recurrence).

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orvane::rulehash {

inline void mix(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

inline void mixInt(std::size_t& seed, std::int64_t value)
{
    mix(seed, std::hash<std::int64_t>{}(value));
}

} // namespace orvane::rulehash
