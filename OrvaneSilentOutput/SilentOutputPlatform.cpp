// The machine's own clock and log: the monotonic clock in nanoseconds (a 1/1 timebase) and syslog.

#include "SilentOutputPlatform.h"

#include <atomic>
#include <syslog.h>
#include <time.h>

namespace {

uint64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened to 64 bits before the multiplication; 2 s and 5 ns give 2000000005.
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

void nanosecondTimebase(uint32_t* numerator, uint32_t* denominator)
{
    *numerator = 1;
    *denominator = 1;
}

void systemLog(const char* line)
{
    // The text goes in as an argument of "%s", so a percent sign in it is printed and not read as
    // a conversion.
    syslog(LOG_USER | LOG_NOTICE, "%s", line);
}

constexpr SilentOutputPlatform kMachinePlatform{monotonicNanoseconds, nanosecondTimebase, systemLog};

std::atomic<const SilentOutputPlatform*> gPlatform{&kMachinePlatform};

} // namespace

const SilentOutputPlatform& silentOutputPlatform()
{
    // Pairs with the release store in resetSilentOutputPlatform, so a caller that gets a new table
    // also sees its contents.
    return *gPlatform.load(std::memory_order_acquire);
}

#ifdef ORVANE_SILENT_OUTPUT_TEST_SEAM
void resetSilentOutputPlatform(const SilentOutputPlatform* platform)
{
    gPlatform.store(platform != nullptr ? platform : &kMachinePlatform, std::memory_order_release);
}
#endif
