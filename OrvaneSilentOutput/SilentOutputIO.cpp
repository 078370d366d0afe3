// The IO cycle: starting and stopping, zero time stamps on the host clock, and the IO operations,
// of which only the final mix is taken, and then discarded.
//
// The device runs on the host clock at exactly 48000 frames per second from the moment its first
// IO client starts. Time stamps lie on the grid anchor + n x (ticks per period), sample n x 16384,
// and advance by at most one period per call, so the timeline never jumps and the seed stays 1.

#include "SilentOutputDriver.h"
#include "SilentOutputPlatform.h"

namespace {

OSStatus checkDevice(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID)
{
    if (!isOwnDriver(driver) || deviceObjectID != kObjectID_Device)
        return kAudioHardwareBadObjectError;
    return kAudioHardwareNoError;
}

// Host time of the start of period `period`: the product in floating point, truncated toward zero.
uint64_t periodHostTime(uint64_t period, double ticksPerPeriod)
{
    return gDriverState.anchorHostTime + uint64_t(double(period) * ticksPerPeriod);
}

} // namespace

OSStatus SilentOutput_StartIO(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t)
{
    if (const OSStatus status = checkDevice(driver, deviceObjectID); status != kAudioHardwareNoError)
        return status;
    std::lock_guard lock(gDriverState.stateMutex);
    if (gDriverState.ioClientCount == 0) {
        gDriverState.periodCount = 0;
        gDriverState.anchorHostTime = silentOutputPlatform().hostTime();
    }
    ++gDriverState.ioClientCount;
    return kAudioHardwareNoError;
}

OSStatus SilentOutput_StopIO(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t)
{
    if (const OSStatus status = checkDevice(driver, deviceObjectID); status != kAudioHardwareNoError)
        return status;
    std::lock_guard lock(gDriverState.stateMutex);
    if (gDriverState.ioClientCount > 0)
        --gDriverState.ioClientCount;
    return kAudioHardwareNoError;
}

OSStatus SilentOutput_GetZeroTimeStamp(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t,
                                       double* outSampleTime, uint64_t* outHostTime, uint64_t* outSeed)
{
    if (const OSStatus status = checkDevice(driver, deviceObjectID); status != kAudioHardwareNoError)
        return status;
    const double ticksPerPeriod =
        gDriverState.hostTicksPerFrame.load(std::memory_order_relaxed) * double(kZeroTimeStampPeriodFrames);

    std::lock_guard lock(gDriverState.stateMutex);
    const uint64_t now = silentOutputPlatform().hostTime();
    const uint64_t next = gDriverState.periodCount + 1;
    const uint64_t nextHostTime = periodHostTime(next, ticksPerPeriod);
    uint64_t period = gDriverState.periodCount;
    uint64_t hostTime = 0;
    if (nextHostTime <= now) {
        gDriverState.periodCount = next;
        period = next;
        hostTime = nextHostTime;
    } else {
        hostTime = periodHostTime(period, ticksPerPeriod);
    }
    *outSampleTime = double(period * kZeroTimeStampPeriodFrames);
    *outHostTime = hostTime;
    *outSeed = kZeroTimeStampSeed;
    return kAudioHardwareNoError;
}

OSStatus SilentOutput_WillDoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t,
                                        uint32_t operationID, Boolean* outWillDo, Boolean* outWillDoInPlace)
{
    if (const OSStatus status = checkDevice(driver, deviceObjectID); status != kAudioHardwareNoError)
        return status;
    if (outWillDo != nullptr)
        *outWillDo = operationID == kAudioServerPlugInIOOperationWriteMix ? 1 : 0;
    if (outWillDoInPlace != nullptr)
        *outWillDoInPlace = 1;
    return kAudioHardwareNoError;
}

OSStatus SilentOutput_BeginIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t,
                                       uint32_t, uint32_t, const AudioServerPlugInIOCycleInfo*)
{
    return checkDevice(driver, deviceObjectID);
}

OSStatus SilentOutput_DoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                    AudioObjectID streamObjectID, uint32_t, uint32_t, uint32_t,
                                    const AudioServerPlugInIOCycleInfo*, void*, void*)
{
    if (const OSStatus status = checkDevice(driver, deviceObjectID); status != kAudioHardwareNoError)
        return status;
    if (streamObjectID != kObjectID_Stream_Output)
        return kAudioHardwareBadObjectError;
    // The mix is silent by design: the buffers are neither read nor written.
    return kAudioHardwareNoError;
}

OSStatus SilentOutput_EndIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t,
                                     uint32_t, uint32_t, const AudioServerPlugInIOCycleInfo*)
{
    return checkDevice(driver, deviceObjectID);
}
