#pragma once
// A small host for the silent output driver: loads a build of it with dlopen, asks its factory
// for the driver, and offers the property and IO calls with the arguments a host would pass.
// The test build also takes a scripted clock and collects the log lines.

#include "OrvaneSilentOutput/PluginInterface.h"
#include "OrvaneSilentOutput/SilentOutputPlatform.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace silentoutput_test {

inline constexpr AudioObjectID kPlugIn = 1;
inline constexpr AudioObjectID kDevice = 2;
inline constexpr AudioObjectID kStream = 3;

inline constexpr AudioObjectPropertyScope kGlobal = kAudioObjectPropertyScopeGlobal;
inline constexpr AudioObjectPropertyScope kOutput = kAudioObjectPropertyScopeOutput;
inline constexpr AudioObjectPropertyScope kInput = kAudioObjectPropertyScopeInput;

// The loaded library: stays loaded for the rest of the process.
struct DriverLibrary {
    PlugInFactoryFunction create = nullptr;
    SilentOutputTestResetFunction testReset = nullptr; // only in the test build
};

// Loads the library at `path` once; fails the calling test if it cannot.
const DriverLibrary& loadDriverLibrary(const std::string& path);

// The clock and log the test build runs on while a test holds it.
struct ScriptedPlatform {
    static inline std::atomic<uint64_t> now{0};
    static inline std::atomic<uint32_t> numerator{1};
    static inline std::atomic<uint32_t> denominator{1};

    static std::vector<std::string> logLines();
    // Back to a 1/1 timebase at host time 0 with an empty log.
    static void reset();
    static const SilentOutputPlatform table;
};

// A driver reference and its function table, with helpers for the common calls.
class DriverHost {
public:
    explicit DriverHost(AudioServerPlugInDriverRef driver) : driver_(driver) { }

    AudioServerPlugInDriverRef driver() const { return driver_; }
    const AudioServerPlugInDriverInterface& table() const { return **driver_; }

    static AudioObjectPropertyAddress address(AudioObjectPropertySelector selector,
                                              AudioObjectPropertyScope scope = kGlobal)
    {
        return {selector, scope, kAudioObjectPropertyElementMain};
    }

    bool has(AudioObjectID object, AudioObjectPropertySelector selector,
             AudioObjectPropertyScope scope = kGlobal) const;
    // The value's bytes, read with exactly as much room as its reported size.
    std::vector<uint8_t> read(AudioObjectID object, AudioObjectPropertySelector selector,
                              AudioObjectPropertyScope scope = kGlobal) const;
    uint32_t readUInt32(AudioObjectID object, AudioObjectPropertySelector selector,
                        AudioObjectPropertyScope scope = kGlobal) const;
    bool isRunning() const;

    OSStatus startIO() const { return table().StartIO(driver_, kDevice, 7); }
    OSStatus stopIO() const { return table().StopIO(driver_, kDevice, 7); }

    struct TimeStamp {
        OSStatus status;
        double sampleTime;
        uint64_t hostTime;
        uint64_t seed;
    };
    TimeStamp zeroTimeStamp() const;

private:
    AudioServerPlugInDriverRef driver_;
};

// The contents of a string reference handed out in a property value.
std::string textOf(const std::vector<uint8_t>& value);

// "uid " and similar, for messages.
std::string codeText(uint32_t code);

} // namespace silentoutput_test
