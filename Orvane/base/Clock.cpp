#include "Orvane/base/Clock.h"

#include "Orvane/base/Json.h"

#include <cmath>

namespace orvane {

namespace {
constexpr std::chrono::seconds kReferenceOffset{json::kReferenceDateUnixSeconds};
}

double toReferenceSeconds(TimePoint t)
{
    // Subtract in whole ticks first, so only one rounding happens (to double).
    return std::chrono::duration<double>(t.time_since_epoch() - kReferenceOffset).count();
}

TimePoint fromReferenceSeconds(double seconds)
{
    using namespace std::chrono;
    const double whole = std::floor(seconds);
    const auto fraction = round<system_clock::duration>(duration<double>(seconds - whole));
    return TimePoint(kReferenceOffset + duration_cast<system_clock::duration>(duration<double>(whole)) + fraction);
}

} // namespace orvane
