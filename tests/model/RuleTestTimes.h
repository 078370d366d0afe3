#pragma once
// Instants for the schedule rule tests, written as wall-clock times with their UTC offset
// ("2025-03-09 03:00 -04:00") and converted by plain arithmetic, so that expected values never
// pass through the calendar code under test.

#include "Orvane/base/Clock.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace orvane::testing {

inline TimePoint wall(const std::string& text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, oh = 0, om = 0;
    char sign = '+';
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d %c%d:%d", &y, &mo, &d, &h, &mi, &sign, &oh, &om) != 8)
        throw std::invalid_argument("bad wall time: " + text);
    using namespace std::chrono;
    const sys_days date{year{y} / month{unsigned(mo)} / day{unsigned(d)}};
    const minutes offset = hours{oh} + minutes{om};
    return TimePoint(date) + hours{h} + minutes{mi} - (sign == '-' ? -offset : offset);
}

} // namespace orvane::testing
