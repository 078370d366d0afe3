#include "Orvane/base/Clock.h"

#include "Orvane/base/Json.h"

#include <cmath>

namespace orvane {

namespace {
constexpr std::chrono::seconds kReferenceOffset{json::kReferenceDateUnixSeconds};
}

double toReferenceSeconds(TimePoint t)
{
    // Whole seconds and the fraction apart: a count of nanoseconds since 1970 has more digits
    // than a double holds, so converting it whole would round twice.
    using namespace std::chrono;
    const auto since = t.time_since_epoch() - kReferenceOffset;
    const auto whole = floor<seconds>(since);
    return double(whole.count()) + duration<double>(since - whole).count();
}

TimePoint fromReferenceSeconds(double seconds)
{
    using namespace std::chrono;
    const double whole = std::floor(seconds);
    const auto fraction = round<system_clock::duration>(duration<double>(seconds - whole));
    return TimePoint(kReferenceOffset + duration_cast<system_clock::duration>(duration<double>(whole)) + fraction);
}

} // namespace orvane
