// Factory, function table, reference count, Initialize and the device-management entries.

#include "SilentOutputDriver.h"
#include "SilentOutputPlatform.h"

// The single definition behind the header's extern declaration; all entries share this one record.
DriverState gDriverState;

namespace {

// Filled by position, in the order of the struct's members. Neighbours such as AddRef and Release,
// or StartIO and StopIO, have the same signature, so swapping them would still compile and call
// the wrong function.
AudioServerPlugInDriverInterface gDriverInterface = {
    nullptr,
    SilentOutput_QueryInterface,
    SilentOutput_AddRef,
    SilentOutput_Release,
    SilentOutput_Initialize,
    SilentOutput_CreateDevice,
    SilentOutput_DestroyDevice,
    SilentOutput_AddDeviceClient,
    SilentOutput_RemoveDeviceClient,
    SilentOutput_PerformDeviceConfigurationChange,
    SilentOutput_AbortDeviceConfigurationChange,
    SilentOutput_HasProperty,
    SilentOutput_IsPropertySettable,
    SilentOutput_GetPropertyDataSize,
    SilentOutput_GetPropertyData,
    SilentOutput_SetPropertyData,
    SilentOutput_StartIO,
    SilentOutput_StopIO,
    SilentOutput_GetZeroTimeStamp,
    SilentOutput_WillDoIOOperation,
    SilentOutput_BeginIOOperation,
    SilentOutput_DoIOOperation,
    SilentOutput_EndIOOperation,
};

// The extra level of indirection the host expects: it holds the address of this variable, which
// therefore needs static storage.
AudioServerPlugInDriverInterface* gDriverInterfacePtr = &gDriverInterface;

constexpr char kLoadedLogLine[] = "Orvane Silent Output loaded";

} // namespace

// A const at namespace scope is normally local to its file; the extern declaration in the header
// gives this one external linkage.
const AudioServerPlugInDriverRef gDriverRef = &gDriverInterfacePtr;

// C linkage keeps the name unmangled and default visibility exports it, so a host can find the
// factory by name.
extern "C" __attribute__((visibility("default"))) void*
OrvaneSilentOutputCreate(void* /*allocator*/, const PlugInUUIDBytes* requestedTypeUUID)
{
    // Null is tested before the UUID is read. The reference is handed out without touching
    // refCount; counting starts with QueryInterface.
    if (requestedTypeUUID != nullptr && *requestedTypeUUID == kAudioServerPlugInTypeUUID)
        return gDriverRef;
    return nullptr;
}

HRESULT SilentOutput_QueryInterface(void* driver, PlugInUUIDBytes interfaceID, void** outInterface)
{
    if (!isOwnDriver(driver) || outInterface == nullptr)
        return kAudioHardwareBadObjectError;
    if (interfaceID == IUnknownUUID || interfaceID == kAudioServerPlugInDriverInterfaceUUID) {
        // Counted before the pointer is handed out. A failed call changes neither the count nor
        // outInterface.
        gDriverState.refCount.fetch_add(1, std::memory_order_acq_rel);
        *outInterface = gDriverRef;
        return kAudioHardwareNoError;
    }
    return E_NOINTERFACE;
}

ULONG SilentOutput_AddRef(void* driver)
{
    if (!isOwnDriver(driver))
        return 0;
    // fetch_add returns the old value, so one is added to report the new count: 0 becomes 1.
    return gDriverState.refCount.fetch_add(1, std::memory_order_acq_rel) + 1;
}

ULONG SilentOutput_Release(void* driver)
{
    if (!isOwnDriver(driver))
        return 0;
    // Test for zero and decrement as one step, so racing releases never go below zero.
    uint32_t count = gDriverState.refCount.load(std::memory_order_acquire);
    while (count > 0) {
        // A failed exchange reloads count, so the loop tests the fresh value for zero. If two
        // releases race at 1, one swaps in 0; the other then sees 0, leaves the loop and also
        // returns 0. Nothing is freed at zero, because the state is static.
        if (gDriverState.refCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                                        std::memory_order_acquire))
            return count - 1;
    }
    return 0;
}

OSStatus SilentOutput_Initialize(AudioServerPlugInDriverRef driver, AudioServerPlugInHostRef host)
{
    if (!isOwnDriver(driver))
        return kAudioHardwareBadObjectError;
    gDriverState.host.store(host, std::memory_order_release);
    const SilentOutputPlatform& platform = silentOutputPlatform();
    platform.log(kLoadedLogLine);
    uint32_t numerator = 0;
    uint32_t denominator = 0;
    platform.hostTimebase(&numerator, &denominator);
    // The timebase ratio turns ticks into nanoseconds, so its inverse times a billion gives ticks
    // per second. With 125/3 that is 24,000,000, and divided by 48000 it is 500 ticks per frame.
    // The casts matter: 3/125 in integers would be 0.
    const double ticksPerFrame = double(denominator) / double(numerator) * 1000000000.0 / kDeviceSampleRate;
    // A thread that reads this value with acquire order also sees the host stored above.
    gDriverState.hostTicksPerFrame.store(ticksPerFrame, std::memory_order_release);
    return kAudioHardwareNoError;
}

OSStatus SilentOutput_CreateDevice(AudioServerPlugInDriverRef, const void*, const AudioServerPlugInClientInfo*,
                                   AudioObjectID*)
{
    // Refused without looking at any argument, so the caller's output id stays as it was.
    return kAudioHardwareUnsupportedOperationError;
}

OSStatus SilentOutput_DestroyDevice(AudioServerPlugInDriverRef, AudioObjectID)
{
    return kAudioHardwareUnsupportedOperationError;
}

namespace {

// The shared check of the four device entries below, which do nothing else: no client is recorded
// and no change is carried out. Only id 2 passes; the stream's id 3 is a bad object here.
OSStatus acceptForDevice(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID)
{
    if (!isOwnDriver(driver) || deviceObjectID != kObjectID_Device)
        return kAudioHardwareBadObjectError;
    return kAudioHardwareNoError;
}

} // namespace

OSStatus SilentOutput_AddDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                      const AudioServerPlugInClientInfo*)
{
    return acceptForDevice(driver, deviceObjectID);
}

OSStatus SilentOutput_RemoveDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                         const AudioServerPlugInClientInfo*)
{
    return acceptForDevice(driver, deviceObjectID);
}

OSStatus SilentOutput_PerformDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                                       uint64_t, void*)
{
    return acceptForDevice(driver, deviceObjectID);
}

OSStatus SilentOutput_AbortDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                                     uint64_t, void*)
{
    return acceptForDevice(driver, deviceObjectID);
}

#ifdef ORVANE_SILENT_OUTPUT_TEST_SEAM
// Returns the library to its state before Initialize so that tests do not affect each other; the
// tick rate stays 0 until Initialize runs again.
extern "C" __attribute__((visibility("default"))) void OrvaneSilentOutputTestReset(const SilentOutputPlatform* platform)
{
    resetSilentOutputPlatform(platform);
    gDriverState.refCount.store(0);
    gDriverState.host.store(nullptr);
    gDriverState.hostTicksPerFrame.store(0.0);
    // The atomics above need no lock, but the three plain fields below do, and are cleared in one
    // hold so no other holder sees them half reset.
    std::lock_guard lock(gDriverState.stateMutex);
    gDriverState.ioClientCount = 0;
    gDriverState.periodCount = 0;
    gDriverState.anchorHostTime = 0;
}
#endif
