/*
 * Publishes one plug-in, one device and one output stream, all with ids and formats fixed at
 * compile time. The factory gives out gDriverRef, the host sends it back with each call, and
 * isOwnDriver is how an entry recognises it. The entries share gDriverState: the reference count,
 * host and tick rate are atomics, while the IO fields need stateMutex. Initialize has to run
 * before IO, because it supplies the tick rate for the clock.
 */
#pragma once
// The silent output driver's fixed objects, its one state record and its entry points.
// Internal to the library: a host sees only the factory and the function table.

#include "PluginInterface.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// The three objects the driver publishes; every other id is unknown to it.
constexpr AudioObjectID kObjectID_PlugIn = kAudioObjectPlugInObject;
// Must differ from the plug-in's id 1, from the stream's id 3 and from 0, which stands for no
// object.
constexpr AudioObjectID kObjectID_Device = 2;
constexpr AudioObjectID kObjectID_Stream_Output = 3;

// A double, as the rate properties are; Initialize divides by it to get ticks per frame, so a new
// rate changes the clock as well as the format.
constexpr double kDeviceSampleRate = 48000.0;
// Frame and packet sizes follow from this: with 4-byte samples, two interleaved channels make 8
// bytes per frame.
constexpr uint32_t kDeviceChannelCount = 2;
// At 48000 frames per second this is about 0.341 seconds. With 500 host ticks per frame, one
// period lasts 16384 * 500 = 8,192,000 ticks.
constexpr uint32_t kZeroTimeStampPeriodFrames = 16384;
// A compile-time constant, so it cannot signal a break in the timeline, which Core Audio hosts
// recognise by a changed seed.
constexpr uint64_t kZeroTimeStampSeed = 1;

// Lives as long as the process; constant-initialised, so it is ready before any entry runs.
struct DriverState {
    // Starts at 0, so the first successful QueryInterface brings it to 1. It tracks references
    // only and does not control the record's lifetime.
    std::atomic<uint32_t> refCount{0};
    // Written once by Initialize before IO starts, read afterwards without the lock.
    std::atomic<AudioServerPlugInHostRef> host{nullptr};
    // Stays 0.0 until Initialize has run, so it is not usable for clock arithmetic before then.
    std::atomic<double> hostTicksPerFrame{0.0};
    // Guarded by stateMutex.
    uint64_t ioClientCount = 0;
    // Belongs together with the fields on either side: read or change them within one hold of the
    // lock, or the values may come from different moments.
    uint64_t periodCount = 0;
    uint64_t anchorHostTime = 0;
    // std::mutex has a constexpr constructor, which is what allows constant initialisation of the
    // whole record. It also makes the record impossible to copy, so code has to refer to the one
    // global.
    std::mutex stateMutex;
};

extern DriverState gDriverState;

// The reference a host holds: the address of the pointer to the function table.
extern const AudioServerPlugInDriverRef gDriverRef;

// Compares addresses and never follows the pointer, so null or a stray value simply fails. The
// address of the table itself fails too: only the address of the pointer to it matches. Taking
// const void* lets both the untyped and the typed entries call it.
inline bool isOwnDriver(const void* driver)
{
    return driver == static_cast<const void*>(gDriverRef);
}

// The stream format, the same for the virtual and the physical side.
AudioStreamBasicDescription silentOutputStreamFormat();

// These signatures must match the members of the function table exactly, since function pointers
// of different types do not convert to each other.
HRESULT SilentOutput_QueryInterface(void* driver, PlugInUUIDBytes interfaceID, void** outInterface);
ULONG SilentOutput_AddRef(void* driver);
// Returns the count that remains, and 0 both for a foreign driver and when the count was already
// 0.
ULONG SilentOutput_Release(void* driver);
// Safe values for the clock exist only after this call; calling it again overwrites the stored
// host and tick rate.
OSStatus SilentOutput_Initialize(AudioServerPlugInDriverRef driver, AudioServerPlugInHostRef host);
OSStatus SilentOutput_CreateDevice(AudioServerPlugInDriverRef driver, const void* description,
                                   const AudioServerPlugInClientInfo* clientInfo, AudioObjectID* outDeviceObjectID);
OSStatus SilentOutput_DestroyDevice(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID);
// This and the three entries after it only check the driver and device id, and ignore their
// remaining arguments.
OSStatus SilentOutput_AddDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                      const AudioServerPlugInClientInfo* clientInfo);
OSStatus SilentOutput_RemoveDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                         const AudioServerPlugInClientInfo* clientInfo);
OSStatus SilentOutput_PerformDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                                       uint64_t changeAction, void* changeInfo);
OSStatus SilentOutput_AbortDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                                     uint64_t changeAction, void* changeInfo);

// The property entries take an object id and so serve all three objects, unlike the device entries
// above, which accept the device alone.
Boolean SilentOutput_HasProperty(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                                 ClientProcessID clientProcessID, const AudioObjectPropertyAddress* address);
OSStatus SilentOutput_IsPropertySettable(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                                         ClientProcessID clientProcessID, const AudioObjectPropertyAddress* address,
                                         Boolean* outIsSettable);
OSStatus SilentOutput_GetPropertyDataSize(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                                          ClientProcessID clientProcessID, const AudioObjectPropertyAddress* address,
                                          uint32_t qualifierDataSize, const void* qualifierData, uint32_t* outDataSize);
OSStatus SilentOutput_GetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                                      ClientProcessID clientProcessID, const AudioObjectPropertyAddress* address,
                                      uint32_t qualifierDataSize, const void* qualifierData, uint32_t dataRoom,
                                      uint32_t* outDataSize, void* outData);
OSStatus SilentOutput_SetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                                      ClientProcessID clientProcessID, const AudioObjectPropertyAddress* address,
                                      uint32_t qualifierDataSize, const void* qualifierData, uint32_t dataSize,
                                      const void* data);

// StartIO and StopIO name a client, since several clients can use the device at once and each
// start needs its own stop.
OSStatus SilentOutput_StartIO(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID);
OSStatus SilentOutput_StopIO(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID);
OSStatus SilentOutput_GetZeroTimeStamp(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                       uint32_t clientID, double* outSampleTime, uint64_t* outHostTime,
                                       uint64_t* outSeed);
OSStatus SilentOutput_WillDoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                        uint32_t clientID, uint32_t operationID, Boolean* outWillDo,
                                        Boolean* outWillDoInPlace);
OSStatus SilentOutput_BeginIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                       uint32_t clientID, uint32_t operationID, uint32_t ioBufferFrameSize,
                                       const AudioServerPlugInIOCycleInfo* ioCycleInfo);
// Takes the stream's id besides the device's, because the buffers belong to one stream.
OSStatus SilentOutput_DoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                    AudioObjectID streamObjectID, uint32_t clientID, uint32_t operationID,
                                    uint32_t ioBufferFrameSize, const AudioServerPlugInIOCycleInfo* ioCycleInfo,
                                    void* ioMainBuffer, void* ioSecondaryBuffer);
OSStatus SilentOutput_EndIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID,
                                     uint32_t operationID, uint32_t ioBufferFrameSize,
                                     const AudioServerPlugInIOCycleInfo* ioCycleInfo);
