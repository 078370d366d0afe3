#include "Orvane/base/Clock.h"

#include "Orvane/base/Json.h"

#include <cmath>

namespace orvane {

double toReferenceSeconds(TimePoint t) {
    using namespace std::chrono;
    const double unixSeconds = duration<double>(t.time_since_epoch()).count();
    return unixSeconds - double(json::kReferenceDateUnixSeconds);
}

TimePoint fromReferenceSeconds(double seconds) {
    using namespace std::chrono;
    const double unixSeconds = seconds + double(json::kReferenceDateUnixSeconds);
    return TimePoint(duration_cast<system_clock::duration>(duration<double>(unixSeconds)));
}

} // namespace orvane
