// The properties of the plug-in, the device and its output stream. Every value is a constant
// except whether the device is running; nothing is settable.

#include "SilentOutputDriver.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The number beside each text is its length without the terminating null, written by hand, so it
// must change with the text: the device UID has 37 characters, the model UID 36. Property values
// carry the addresses of these objects, which is why they live as long as the library.
constexpr PlugInString kManufacturer{"Qandor", 6};
constexpr PlugInString kDeviceName{"Orvane Silent Output", 20};
constexpr PlugInString kDeviceUID{"com.qandor.orvane.silentoutput.device", 37};
constexpr PlugInString kModelUID{"com.qandor.orvane.silentoutput.model", 36};
constexpr PlugInString kResourceBundlePath{"", 0};

// The three selector lists decide what exists, and valueOf holds the matching values. A selector
// added here without a case there would be reported as known with a value of zero bytes; a case
// without an entry here would not be reached. The UID translation is the one entry that has no
// case on purpose, since the callers answer it themselves.
constexpr AudioObjectPropertySelector kPlugInSelectors[] = {
    kAudioObjectPropertyBaseClass,
    kAudioObjectPropertyClass,
    kAudioObjectPropertyOwner,
    kAudioObjectPropertyManufacturer,
    kAudioObjectPropertyOwnedObjects,
    kAudioPlugInPropertyDeviceList,
    kAudioPlugInPropertyTranslateUIDToDevice,
    kAudioPlugInPropertyResourceBundle,
};

constexpr AudioObjectPropertySelector kDeviceSelectors[] = {
    kAudioObjectPropertyBaseClass,
    kAudioObjectPropertyClass,
    kAudioObjectPropertyOwner,
    kAudioObjectPropertyName,
    kAudioObjectPropertyManufacturer,
    kAudioDevicePropertyDeviceUID,
    kAudioDevicePropertyModelUID,
    kAudioDevicePropertyTransportType,
    kAudioDevicePropertyRelatedDevices,
    kAudioDevicePropertyClockDomain,
    kAudioDevicePropertyDeviceIsAlive,
    kAudioDevicePropertyDeviceIsRunning,
    kAudioDevicePropertyDeviceCanBeDefaultDevice,
    kAudioDevicePropertyDeviceCanBeDefaultSystemDevice,
    kAudioDevicePropertyLatency,
    kAudioDevicePropertySafetyOffset,
    kAudioDevicePropertyStreams,
    kAudioObjectPropertyOwnedObjects,
    kAudioObjectPropertyControlList,
    kAudioDevicePropertyNominalSampleRate,
    kAudioDevicePropertyAvailableNominalSampleRates,
    kAudioDevicePropertyIsHidden,
    kAudioDevicePropertyPreferredChannelsForStereo,
    kAudioDevicePropertyZeroTimeStampPeriod,
};

constexpr AudioObjectPropertySelector kStreamSelectors[] = {
    kAudioObjectPropertyBaseClass,
    kAudioObjectPropertyClass,
    kAudioObjectPropertyOwner,
    kAudioObjectPropertyOwnedObjects,
    kAudioStreamPropertyIsActive,
    kAudioStreamPropertyDirection,
    kAudioStreamPropertyTerminalType,
    kAudioStreamPropertyStartingChannel,
    kAudioStreamPropertyLatency,
    kAudioStreamPropertyVirtualFormat,
    kAudioStreamPropertyPhysicalFormat,
    kAudioStreamPropertyAvailableVirtualFormats,
    kAudioStreamPropertyAvailablePhysicalFormats,
};

template <std::size_t N>
bool contains(const AudioObjectPropertySelector (&selectors)[N], AudioObjectPropertySelector selector)
{
    return std::find(std::begin(selectors), std::end(selectors), selector) != std::end(selectors);
}

bool isKnown(const void* driver, AudioObjectID objectID, const AudioObjectPropertyAddress* address)
{
    // The null test stands before the switch because the cases read through `address`. A foreign
    // driver reference gives the same false as an unknown selector, so the callers below report
    // both as an unknown property.
    if (!isOwnDriver(driver) || address == nullptr)
        return false;
    switch (objectID) {
    case kObjectID_PlugIn:
        return contains(kPlugInSelectors, address->mSelector);
    case kObjectID_Device:
        // Only the selector is compared. Scope and element play no part in whether a property
        // exists; the scope can only change its value, through isOutputFacing.
        return contains(kDeviceSelectors, address->mSelector);
    case kObjectID_Stream_Output:
        return contains(kStreamSelectors, address->mSelector);
    default:
        return false;
    }
}

// The device lists its stream, and may be a default device, in the global and output scopes only.
bool isOutputFacing(AudioObjectPropertyScope scope)
{
    return scope == kAudioObjectPropertyScopeGlobal || scope == kAudioObjectPropertyScopeOutput;
}

// One property's value, built on the stack: the largest is a ranged format of 56 bytes.
struct PropertyValue {
    alignas(8) unsigned char bytes[sizeof(AudioStreamRangedDescription)] = {};
    uint32_t size = 0;
    bool isList = false;

    template <typename T> void set(const T& value)
    {
        // A type larger than the buffer is refused at compile time, so a new, bigger property
        // value needs a bigger buffer first.
        static_assert(sizeof(T) <= sizeof(bytes));
        // The bytes are copied as they are, so T must be a plain type that owns nothing. The size
        // follows from T: a uint32_t gives 4, an array of two gives 8.
        std::memcpy(bytes, &value, sizeof(T));
        size = sizeof(T);
    }
    // Holds exactly one element, and its size is that of the element. The list mark matters only
    // when the caller's buffer is too small, where GetPropertyData treats lists and single values
    // differently.
    template <typename T> void setList(const T& element)
    {
        set(element);
        isList = true;
    }
    void setEmptyList()
    {
        // Zero bytes fit in whatever room the caller has, so reading an empty list succeeds even
        // with a room of 0.
        size = 0;
        isList = true;
    }
    // Stores the address of the text object, not its characters, so `text` must outlive every use
    // the host makes of the value. Passing a local PlugInString would leave the host with a
    // dangling pointer.
    void setString(const PlugInString& text) { set(static_cast<PlugInStringRef>(&text)); }
};

AudioStreamRangedDescription rangedFormat()
{
    // Lower and upper end of the rate range are the same, which offers the host a single rate.
    return {silentOutputStreamFormat(), {kDeviceSampleRate, kDeviceSampleRate}};
}

uint32_t deviceIsRunning()
{
    // The same lock that StartIO and StopIO hold while they change the client count. Asking for
    // the size of this property takes it too, since the size comes from building the value.
    std::lock_guard lock(gDriverState.stateMutex);
    return gDriverState.ioClientCount > 0 ? 1u : 0u;
}

// The value of a known property other than the UID translation, which takes a qualifier.
PropertyValue valueOf(AudioObjectID objectID, const AudioObjectPropertyAddress& address)
{
    PropertyValue value;
    const AudioObjectPropertySelector selector = address.mSelector;
    // Answered ahead of the switch because the plug-in, the device and the stream share one base
    // class.
    if (selector == kAudioObjectPropertyBaseClass) {
        value.set(kAudioObjectClassID);
        return value;
    }
    switch (objectID) {
    case kObjectID_PlugIn:
        // The inner switches have no default: a selector without a case falls through to the
        // return with size 0.
        switch (selector) {
        case kAudioObjectPropertyClass:
            value.set(kAudioPlugInClassID);
            break;
        case kAudioObjectPropertyOwner:
            value.set(kAudioObjectUnknown);
            break;
        case kAudioObjectPropertyManufacturer:
            value.setString(kManufacturer);
            break;
        // The device is the plug-in's only owned object, so both lists hold the same single ID.
        case kAudioObjectPropertyOwnedObjects:
        case kAudioPlugInPropertyDeviceList:
            value.setList(kObjectID_Device);
            break;
        case kAudioPlugInPropertyResourceBundle:
            value.setString(kResourceBundlePath);
            break;
        }
        break;
    case kObjectID_Device:
        switch (selector) {
        case kAudioObjectPropertyClass:
            value.set(kAudioDeviceClassID);
            break;
        case kAudioObjectPropertyOwner:
            value.set(kObjectID_PlugIn);
            break;
        case kAudioObjectPropertyName:
            value.setString(kDeviceName);
            break;
        case kAudioObjectPropertyManufacturer:
            value.setString(kManufacturer);
            break;
        case kAudioDevicePropertyDeviceUID:
            value.setString(kDeviceUID);
            break;
        case kAudioDevicePropertyModelUID:
            value.setString(kModelUID);
            break;
        case kAudioDevicePropertyTransportType:
            value.set(kAudioDeviceTransportTypeVirtual);
            break;
        case kAudioDevicePropertyRelatedDevices:
            value.setList(kObjectID_Device);
            break;
        case kAudioDevicePropertyClockDomain:
            value.set(uint32_t(0));
            break;
        case kAudioDevicePropertyDeviceIsAlive:
            value.set(uint32_t(1));
            break;
        case kAudioDevicePropertyDeviceIsRunning:
            value.set(deviceIsRunning());
            break;
        case kAudioDevicePropertyDeviceCanBeDefaultDevice:
        case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
            // Asked in the input scope, for example, the answer is 0. Both branches are unsigned
            // int, so set stores 4 bytes.
            value.set(isOutputFacing(address.mScope) ? 1u : 0u);
            break;
        case kAudioDevicePropertyLatency:
        case kAudioDevicePropertySafetyOffset:
            value.set(uint32_t(0));
            break;
        case kAudioDevicePropertyStreams:
        case kAudioObjectPropertyOwnedObjects:
            // In other scopes the property still exists but lists nothing: the input scope gives 0
            // bytes, the output scope the 4 bytes of one object ID.
            if (isOutputFacing(address.mScope))
                value.setList(kObjectID_Stream_Output);
            else
                value.setEmptyList();
            break;
        case kAudioObjectPropertyControlList:
            // No control objects exist, in line with isKnown, which accepts only the plug-in, the
            // device and the stream.
            value.setEmptyList();
            break;
        case kAudioDevicePropertyNominalSampleRate:
            value.set(kDeviceSampleRate);
            break;
        case kAudioDevicePropertyAvailableNominalSampleRates:
            value.setList(AudioValueRange{kDeviceSampleRate, kDeviceSampleRate});
            break;
        case kAudioDevicePropertyIsHidden:
            value.set(uint32_t(0));
            break;
        case kAudioDevicePropertyPreferredChannelsForStereo: {
            // Channel numbers count from 1. The pair is stored as one 8-byte value and not marked
            // as a list, so a buffer with less room gets an error and not an empty answer.
            const uint32_t channels[2] = {1, 2};
            value.set(channels);
            break;
        }
        case kAudioDevicePropertyZeroTimeStampPeriod:
            // GetZeroTimeStamp builds its grid from this same constant. The two must stay equal,
            // or the time stamps would not be spaced as the host was told.
            value.set(kZeroTimeStampPeriodFrames);
            break;
        }
        break;
    case kObjectID_Stream_Output:
        switch (selector) {
        case kAudioObjectPropertyClass:
            value.set(kAudioStreamClassID);
            break;
        case kAudioObjectPropertyOwner:
            value.set(kObjectID_Device);
            break;
        case kAudioObjectPropertyOwnedObjects:
            value.setEmptyList();
            break;
        case kAudioStreamPropertyIsActive:
            value.set(uint32_t(1));
            break;
        case kAudioStreamPropertyDirection:
            // Zero means output in Core Audio; an input stream would answer 1.
            value.set(uint32_t(0));
            break;
        case kAudioStreamPropertyTerminalType:
            value.set(kAudioStreamTerminalTypeSpeaker);
            break;
        case kAudioStreamPropertyStartingChannel:
            value.set(uint32_t(1));
            break;
        case kAudioStreamPropertyLatency:
            value.set(uint32_t(0));
            break;
        case kAudioStreamPropertyVirtualFormat:
        // One format serves as both the virtual and the physical one, and the available formats
        // below are built from it as well, so the four answers cannot disagree.
        case kAudioStreamPropertyPhysicalFormat:
            value.set(silentOutputStreamFormat());
            break;
        case kAudioStreamPropertyAvailableVirtualFormats:
        case kAudioStreamPropertyAvailablePhysicalFormats:
            value.setList(rangedFormat());
            break;
        }
        break;
    }
    return value;
}

// The translation needs the caller's qualifier, which valueOf does not receive.
// GetPropertyDataSize and GetPropertyData therefore test for it before they call valueOf, which
// would give an empty value.
bool isUIDTranslation(AudioObjectID objectID, const AudioObjectPropertyAddress& address)
{
    return objectID == kObjectID_PlugIn && address.mSelector == kAudioPlugInPropertyTranslateUIDToDevice;
}

} // namespace

// Describes packed float samples with the channels interleaved. For linear PCM a packet is one
// frame, so bytes per packet and bytes per frame must be equal and both count every channel: two
// channels, for example, make 2 x 4 = 8 bytes. Changing the sample type means changing the flags,
// both byte counts and the bits together.
AudioStreamBasicDescription silentOutputStreamFormat()
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = kDeviceSampleRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
    format.mBytesPerPacket = kDeviceChannelCount * sizeof(float);
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = kDeviceChannelCount * sizeof(float);
    format.mChannelsPerFrame = kDeviceChannelCount;
    format.mBitsPerChannel = 8 * sizeof(float);
    format.mReserved = 0;
    return format;
}

Boolean SilentOutput_HasProperty(AudioServerPlugInDriverRef driver, AudioObjectID objectID, ClientProcessID,
                                 const AudioObjectPropertyAddress* address)
{
    return isKnown(driver, objectID, address) ? 1 : 0;
}

OSStatus SilentOutput_IsPropertySettable(AudioServerPlugInDriverRef driver, AudioObjectID objectID, ClientProcessID,
                                         const AudioObjectPropertyAddress* address, Boolean* outIsSettable)
{
    if (outIsSettable == nullptr)
        return kAudioHardwareIllegalOperationError;
    // The result is written only after this test, so on failure the caller's variable keeps its
    // old value.
    if (!isKnown(driver, objectID, address))
        return kAudioHardwareUnknownPropertyError;
    *outIsSettable = 0;
    return kAudioHardwareNoError;
}

// The size is taken from the value itself, built anew and thrown away, so it matches what
// GetPropertyData writes for the same object and address. The scope counts: the device's stream
// list is 4 bytes in the output scope and 0 in the input scope. The translation has a fixed size
// and is answered without looking at the qualifier.
OSStatus SilentOutput_GetPropertyDataSize(AudioServerPlugInDriverRef driver, AudioObjectID objectID, ClientProcessID,
                                          const AudioObjectPropertyAddress* address, uint32_t, const void*,
                                          uint32_t* outDataSize)
{
    if (outDataSize == nullptr)
        return kAudioHardwareIllegalOperationError;
    if (!isKnown(driver, objectID, address))
        return kAudioHardwareUnknownPropertyError;
    *outDataSize =
        isUIDTranslation(objectID, *address) ? uint32_t(sizeof(AudioObjectID)) : valueOf(objectID, *address).size;
    return kAudioHardwareNoError;
}

OSStatus SilentOutput_GetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID objectID, ClientProcessID,
                                      const AudioObjectPropertyAddress* address, uint32_t qualifierDataSize,
                                      const void* qualifierData, uint32_t dataRoom, uint32_t* outDataSize,
                                      void* outData)
{
    if (outDataSize == nullptr || outData == nullptr)
        return kAudioHardwareIllegalOperationError;
    if (!isKnown(driver, objectID, address))
        return kAudioHardwareUnknownPropertyError;

    if (isUIDTranslation(objectID, *address)) {
        if (dataRoom < sizeof(AudioObjectID))
            return kAudioHardwareBadPropertySizeError;
        // The qualifier must be exactly one string reference, that is, a pointer to the UID text
        // and not the text itself.
        if (qualifierDataSize != sizeof(PlugInStringRef) || qualifierData == nullptr)
            return kAudioHardwareBadPropertySizeError;
        PlugInStringRef uid = nullptr;
        // Copied out because the qualifier arrives as untyped bytes with no promise of alignment.
        std::memcpy(&uid, qualifierData, sizeof(uid));
        // A null or unmatched UID is not an error: the call succeeds and delivers
        // kAudioObjectUnknown.
        const AudioObjectID device =
            uid != nullptr && plugInStringEquals(uid, &kDeviceUID) ? kObjectID_Device : kAudioObjectUnknown;
        std::memcpy(outData, &device, sizeof(device));
        *outDataSize = sizeof(device);
        return kAudioHardwareNoError;
    }

    const PropertyValue value = valueOf(objectID, *address);
    // A value is delivered whole or not at all. With a room of 2 bytes, the 4-byte latency fails
    // with a size error and leaves the output size untouched, while the 4-byte device list
    // succeeds with an output size of 0.
    if (dataRoom < value.size) {
        if (!value.isList)
            return kAudioHardwareBadPropertySizeError;
        *outDataSize = 0;
        return kAudioHardwareNoError;
    }
    // Copies the value's own size, not the room, so bytes of a larger buffer beyond the value stay
    // as they were.
    std::memcpy(outData, value.bytes, value.size);
    *outDataSize = value.size;
    return kAudioHardwareNoError;
}

OSStatus SilentOutput_SetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID objectID, ClientProcessID,
                                      const AudioObjectPropertyAddress* address, uint32_t, const void*, uint32_t,
                                      const void*)
{
    // Tells an unknown property apart from a known one that cannot be changed. The data passed in
    // is not looked at in either case.
    if (!isKnown(driver, objectID, address))
        return kAudioHardwareUnknownPropertyError;
    return kAudioHardwareUnsupportedOperationError;
}
