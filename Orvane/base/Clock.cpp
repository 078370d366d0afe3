#include "Orvane/base/Clock.h"

#include "Orvane/base/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

namespace {

using namespace std::chrono;

constexpr seconds kReferenceOffset{json::kReferenceDateUnixSeconds};
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

} // namespace

double toReferenceSeconds(TimePoint t)
{
    // The exact value as decimal text (whole seconds, nine decimals), read back by the reader
    // that rounds to the nearest double: a sum of two doubles would round twice.
    // Whole seconds and nanoseconds apart: the offset taken from the nanosecond count itself
    // would overflow it for the earliest dates a TimePoint holds.
    const auto sinceEpoch = duration_cast<nanoseconds>(t.time_since_epoch());
    const auto wholeSinceEpoch = floor<seconds>(sinceEpoch);
    auto nanos = (sinceEpoch - wholeSinceEpoch).count(); // in [0, 10^9)
    auto whole = (wholeSinceEpoch - kReferenceOffset).count();
    std::string text;
    if (whole < 0 && nanos > 0) {
        // -3 s + 0.25 s is -2.75 s
        whole += 1;
        nanos = kNanosPerSecond - nanos;
        text = "-";
    } else if (whole < 0) {
        text = "-";
    }
    text += std::to_string(whole < 0 ? -whole : whole);
    const std::string digits = std::to_string(nanos);
    text += "." + std::string(9 - digits.size(), '0') + digits;
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TimePoint fromReferenceSeconds(double seconds)
{
    // The number as it reads: the shortest decimal that is this double and no other, to the
    // nanosecond. "290246400.999" is 290246400 s and 999 000 000 ns, although the double lies
    // 13 ns above; so an instant of whole microseconds written as a number reads back as
    // itself, and a number read and written again is the same double.
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
    const std::string_view digits(text, written.ec == std::errc() ? std::size_t(written.ptr - text) : 0);
    const bool negative = digits.starts_with('-');
    const std::string_view unsignedDigits = digits.substr(negative ? 1 : 0);
    const std::size_t point = std::min(unsignedDigits.find('.'), unsignedDigits.size());
    std::int64_t whole = 0;
    std::from_chars(unsignedDigits.data(), unsignedDigits.data() + point, whole);
    const std::string_view fraction = unsignedDigits.substr(std::min(point + 1, unsignedDigits.size()));
    std::int64_t nanos = 0;
    for (std::size_t k = 0; k < 9; ++k)
        nanos = nanos * 10 + (k < fraction.size() ? fraction[k] - '0' : 0);
    // More than nine decimals (only within some weeks of 2001): the nearest nanosecond.
    if (fraction.size() > 9 && fraction[9] >= '5')
        ++nanos;
    // The offset is added in whole seconds first: a count of nanoseconds since 2001 overflows
    // where one since 1970 still holds (before about 1708).
    const std::int64_t sign = negative ? -1 : 1;
    const nanoseconds sinceEpoch = kReferenceOffset + std::chrono::seconds(sign * whole) + nanoseconds(sign * nanos);
    return TimePoint(duration_cast<system_clock::duration>(sinceEpoch));
}

bool canHoldReferenceSeconds(double seconds)
{
    // About 1680 to 2260: the nanosecond count of a TimePoint spans about 1678 to 2262.
    constexpr double kLimitUnixSeconds = 9.2e9;
    return std::fabs(seconds + double(json::kReferenceDateUnixSeconds)) <= kLimitUnixSeconds;
}

} // namespace orvane
