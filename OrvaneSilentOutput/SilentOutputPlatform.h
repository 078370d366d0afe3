#pragma once
// What the driver takes from the machine: the host clock, its timebase and the system log.
// Everything goes through one table so a test build can script time and collect the log.

#include <cstdint>

struct SilentOutputPlatform {
    // Host clock ticks since an arbitrary start, monotonic.
    uint64_t (*hostTime)();
    // Ticks are numerator / denominator nanoseconds.
    void (*hostTimebase)(uint32_t* numerator, uint32_t* denominator);
    // One line to the system log at its default level.
    void (*log)(const char* line);
};

// The table in use: the machine's own unless a test build has put another in its place.
const SilentOutputPlatform& silentOutputPlatform();

// Exported by the test build only, as "OrvaneSilentOutputTestReset": puts `platform` in place
// (null: the machine's own) and returns the driver's state to what it is when the library has
// just been loaded. Never called while other threads are inside the driver.
using SilentOutputTestResetFunction = void (*)(const SilentOutputPlatform* platform);
#ifdef ORVANE_SILENT_OUTPUT_TEST_SEAM
extern "C" void OrvaneSilentOutputTestReset(const SilentOutputPlatform* platform);
// Puts `platform` in place of the machine's own (null: the machine's own again).
void resetSilentOutputPlatform(const SilentOutputPlatform* platform);
#endif
