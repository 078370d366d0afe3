/*
 * Sets the binary contract between a host and an audio driver: plain structs, integer codes and
 * one table of function pointers. A host calls the exported factory with a type UUID, receives a
 * pointer to a pointer to the table, and passes that same reference as the first argument of its
 * calls through the table. A property is found by object id plus selector, scope and element, and
 * its value travels as raw bytes, so both sides must agree on struct sizes as well as on codes.
 * Reordering a field or table slot therefore breaks any side that is not rebuilt with it.
 */
#pragma once
// The audio server's plug-in interface as this driver sees it: object ids, property addresses,
// status codes, the value types the properties hand out, and the driver's function table.
// Shared by the driver and any host that loads it; plain C-compatible layout throughout.

#include <cstddef>
#include <cstdint>
#include <cstring>

// Four-character codes, packed big-end first: fourCharCode("aobj") == 0x616F626A.
constexpr uint32_t fourCharCode(const char (&code)[5])
{
    // The uint8_t cast drops the sign of char, so a byte of 0x80 or more cannot spread ones over
    // the higher bytes; widening to uint32_t before the shift keeps a 24-place shift out of an
    // int's sign bit. The five-element parameter takes four characters and a terminator, which is
    // not read, so a literal of another length fails to compile. "rite" has the bytes 72 69 74 65
    // and gives 0x72697465.
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
        uint32_t(uint8_t(code[3]));
}

using OSStatus = int32_t;
using HRESULT = int32_t;
using ULONG = uint32_t;
using Boolean = uint8_t;
using AudioObjectID = uint32_t;
using AudioClassID = uint32_t;
using AudioObjectPropertySelector = uint32_t;
using AudioObjectPropertyScope = uint32_t;
using AudioObjectPropertyElement = uint32_t;
using ClientProcessID = int32_t;

// ---- Identifiers of the plug-in model -------------------------------------------------------

// Sixteen raw bytes of a UUID, passed by value.
struct PlugInUUIDBytes {
    // An array of single bytes has no byte order to convert and no padding, so the bytes alone
    // decide equality.
    uint8_t bytes[16];
};

// Structs have no built-in equality, so the factory and QueryInterface rely on this one to match
// ids. Being constexpr, it also works on the constants at compile time.
constexpr bool operator==(const PlugInUUIDBytes& a, const PlugInUUIDBytes& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.bytes[i] != b.bytes[i])
            return false;
    return true;
}

// The base interface every plug-in object answers.
inline constexpr PlugInUUIDBytes IUnknownUUID{
    {0xEC, 0x07, 0xF9, 0xCB, 0xDB, 0x60, 0x4C, 0xAB, 0x9C, 0x89, 0xD6, 0x27, 0x1D, 0xE8, 0x4A, 0xEF}};
// The plug-in type the factory is asked for.
inline constexpr PlugInUUIDBytes kAudioServerPlugInTypeUUID{
    {0x78, 0x19, 0x98, 0x99, 0x37, 0x54, 0x4F, 0xC7, 0xA5, 0xBF, 0xCD, 0xC9, 0x9C, 0x03, 0x82, 0x99}};
// The driver interface (the function table below).
inline constexpr PlugInUUIDBytes kAudioServerPlugInDriverInterfaceUUID{
    {0x04, 0xD1, 0xE2, 0x7F, 0x33, 0xCF, 0x49, 0xD8, 0x8B, 0xB7, 0x53, 0x4D, 0x16, 0xDB, 0xD4, 0xBA}};

// ---- Strings --------------------------------------------------------------------------------

// An immutable UTF-8 text; property values and qualifiers carry a pointer to one (8 bytes).
// Whoever made a string owns it; the driver's strings live for the whole process.
struct PlugInString {
    // Equality goes by length and needs no terminator, so readers should stop after length bytes.
    const char* text;
    // Counted in bytes, not characters: a letter that takes two bytes in UTF-8 adds 2.
    uint32_t length;
};
using PlugInStringRef = const PlugInString*;

// Exact, case-sensitive equality of two strings' contents.
inline bool plugInStringEquals(PlugInStringRef a, PlugInStringRef b)
{
    // Two null references are equal here, but a null reference is not equal to an empty string.
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->length != b->length)
        return false;
    // The lengths already match, so both are empty. Answering before text is looked at lets an
    // empty string with null text equal one whose text points somewhere.
    if (a->length == 0)
        return true;
    // Keeps null away from memcmp. A non-empty string without text can therefore equal only
    // itself, through the pointer test above.
    if (a->text == nullptr || b->text == nullptr)
        return false;
    // Bytes are compared as they are, without Unicode normalisation, so an accented letter stored
    // as one code point differs from the same letter stored as base plus accent.
    return std::memcmp(a->text, b->text, a->length) == 0;
}

// ---- Status codes ---------------------------------------------------------------------------

constexpr OSStatus kAudioHardwareNoError = 0;
// The four-character errors are ASCII, so their top bit is clear and they are positive: "!obj" is
// 0x216F626A. Test a status against kAudioHardwareNoError, because a test for negative values
// would miss them.
constexpr OSStatus kAudioHardwareBadObjectError = OSStatus(fourCharCode("!obj"));
// For an object that exists but lacks the property; an id that names no object is the bad-object
// error above.
constexpr OSStatus kAudioHardwareUnknownPropertyError = OSStatus(fourCharCode("who?"));
constexpr OSStatus kAudioHardwareBadPropertySizeError = OSStatus(fourCharCode("!siz"));
constexpr OSStatus kAudioHardwareIllegalOperationError = OSStatus(fourCharCode("nope"));
// CreateDevice and DestroyDevice answer with this, since the driver's set of devices is fixed.
constexpr OSStatus kAudioHardwareUnsupportedOperationError = OSStatus(fourCharCode("unop"));
// Unlike the codes above, this has the top bit set and becomes negative, -2147483644, when cast to
// HRESULT.
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80000004u);

// ---- Objects and classes --------------------------------------------------------------------

constexpr AudioObjectID kAudioObjectUnknown = 0;
// A fixed id, so a host can start from the plug-in object and discover the others through its
// properties.
constexpr AudioObjectID kAudioObjectPlugInObject = 1;

constexpr AudioClassID kAudioObjectClassID = fourCharCode("aobj");
constexpr AudioClassID kAudioPlugInClassID = fourCharCode("aplg");
constexpr AudioClassID kAudioDeviceClassID = fourCharCode("adev");
constexpr AudioClassID kAudioStreamClassID = fourCharCode("astr");

// ---- Property addresses ---------------------------------------------------------------------

struct AudioObjectPropertyAddress {
    // The three parts together form the key: the same selector under another scope or element is a
    // different address.
    AudioObjectPropertySelector mSelector;
    AudioObjectPropertyScope mScope;
    AudioObjectPropertyElement mElement;
};

constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeGlobal = fourCharCode("glob");
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeOutput = fourCharCode("outp");
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeInput = fourCharCode("inpt");
// Element 0 addresses the object as a whole; in Core Audio, single channels are numbered from 1.
constexpr AudioObjectPropertyElement kAudioObjectPropertyElementMain = 0;

// Every object
constexpr AudioObjectPropertySelector kAudioObjectPropertyBaseClass = fourCharCode("bcls");
constexpr AudioObjectPropertySelector kAudioObjectPropertyClass = fourCharCode("clas");
constexpr AudioObjectPropertySelector kAudioObjectPropertyOwner = fourCharCode("stdv");
constexpr AudioObjectPropertySelector kAudioObjectPropertyName = fourCharCode("lnam");
constexpr AudioObjectPropertySelector kAudioObjectPropertyManufacturer = fourCharCode("lmak");
// The value is an array of object ids, so the reader gets the count by dividing the byte size by
// 4: 8 bytes hold two ids.
constexpr AudioObjectPropertySelector kAudioObjectPropertyOwnedObjects = fourCharCode("ownd");
constexpr AudioObjectPropertySelector kAudioObjectPropertyControlList = fourCharCode("ctrl");
// The plug-in
constexpr AudioObjectPropertySelector kAudioPlugInPropertyDeviceList = fourCharCode("dev#");
// The UID to look up comes in as the qualifier and the matching object id goes out as the value,
// so this lookup depends on the qualifier arguments of GetPropertyData.
constexpr AudioObjectPropertySelector kAudioPlugInPropertyTranslateUIDToDevice = fourCharCode("uidd");
constexpr AudioObjectPropertySelector kAudioPlugInPropertyResourceBundle = fourCharCode("rsrc");
// Devices
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceUID = fourCharCode("uid ");
constexpr AudioObjectPropertySelector kAudioDevicePropertyModelUID = fourCharCode("muid");
constexpr AudioObjectPropertySelector kAudioDevicePropertyTransportType = fourCharCode("tran");
constexpr AudioObjectPropertySelector kAudioDevicePropertyRelatedDevices = fourCharCode("akin");
constexpr AudioObjectPropertySelector kAudioDevicePropertyClockDomain = fourCharCode("clkd");
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceIsAlive = fourCharCode("livn");
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceIsRunning = fourCharCode("goin");
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceCanBeDefaultDevice = fourCharCode("dflt");
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceCanBeDefaultSystemDevice = fourCharCode("sflt");
constexpr AudioObjectPropertySelector kAudioDevicePropertyLatency = fourCharCode("ltnc");
constexpr AudioObjectPropertySelector kAudioDevicePropertySafetyOffset = fourCharCode("saft");
constexpr AudioObjectPropertySelector kAudioDevicePropertyStreams = fourCharCode("stm#");
// A single double of 8 bytes, while the list of available rates below is an array of 16-byte
// AudioValueRange records.
constexpr AudioObjectPropertySelector kAudioDevicePropertyNominalSampleRate = fourCharCode("nsrt");
constexpr AudioObjectPropertySelector kAudioDevicePropertyAvailableNominalSampleRates = fourCharCode("nsr#");
constexpr AudioObjectPropertySelector kAudioDevicePropertyIsHidden = fourCharCode("hidn");
constexpr AudioObjectPropertySelector kAudioDevicePropertyPreferredChannelsForStereo = fourCharCode("dch2");
// The distance in frames between two zero time stamps, which must agree with what GetZeroTimeStamp
// reports.
constexpr AudioObjectPropertySelector kAudioDevicePropertyZeroTimeStampPeriod = fourCharCode("ring");
// Streams
constexpr AudioObjectPropertySelector kAudioStreamPropertyIsActive = fourCharCode("sact");
// Core Audio uses 0 for an output stream and 1 for an input stream.
constexpr AudioObjectPropertySelector kAudioStreamPropertyDirection = fourCharCode("sdir");
constexpr AudioObjectPropertySelector kAudioStreamPropertyTerminalType = fourCharCode("term");
constexpr AudioObjectPropertySelector kAudioStreamPropertyStartingChannel = fourCharCode("schn");
// The same code as kAudioDevicePropertyLatency, so the object id decides which latency is meant,
// and one switch cannot have a case for both names.
constexpr AudioObjectPropertySelector kAudioStreamPropertyLatency = fourCharCode("ltnc");
constexpr AudioObjectPropertySelector kAudioStreamPropertyVirtualFormat = fourCharCode("sfmt");
// The trailing space is part of the code: fourCharCode needs exactly four characters.
constexpr AudioObjectPropertySelector kAudioStreamPropertyPhysicalFormat = fourCharCode("pft ");
// The two format lists hold AudioStreamRangedDescription records of 56 bytes, while the two
// current-format properties hold one plain 40-byte description.
constexpr AudioObjectPropertySelector kAudioStreamPropertyAvailableVirtualFormats = fourCharCode("sfma");
constexpr AudioObjectPropertySelector kAudioStreamPropertyAvailablePhysicalFormats = fourCharCode("pfta");

// Property values
constexpr uint32_t kAudioDeviceTransportTypeVirtual = fourCharCode("virt");
constexpr uint32_t kAudioStreamTerminalTypeSpeaker = fourCharCode("spkr");

// ---- Value types ----------------------------------------------------------------------------

struct AudioValueRange {
    // Both ends are inclusive, so a single fixed rate is written with equal ends, such as 48000 to
    // 48000.
    double mMinimum;
    double mMaximum;
};
static_assert(sizeof(AudioValueRange) == 16);

constexpr uint32_t kAudioFormatLinearPCM = fourCharCode("lpcm");
// Flags are combined with a bitwise or: float (1) and packed (8) together give 9.
constexpr uint32_t kAudioFormatFlagIsFloat = 1u << 0;
constexpr uint32_t kAudioFormatFlagIsPacked = 1u << 3;

// The size fields depend on each other and must be changed together. For interleaved PCM a packet
// is one frame, and a frame is channels times bytes per sample: two channels of 32-bit float give
// 2 * 4 = 8 bytes per frame and per packet.
struct AudioStreamBasicDescription {
    double mSampleRate;
    uint32_t mFormatID;
    uint32_t mFormatFlags;
    uint32_t mBytesPerPacket;
    uint32_t mFramesPerPacket;
    uint32_t mBytesPerFrame;
    uint32_t mChannelsPerFrame;
    uint32_t mBitsPerChannel;
    // Fills the last four bytes: the fields before it end at 36, and the double's alignment would
    // pad the struct to 40 anyway.
    uint32_t mReserved;
};
// One double and eight 32-bit fields: 8 + 8 * 4 = 40.
static_assert(sizeof(AudioStreamBasicDescription) == 40);

// Pairs a format with the rates at which it is offered, so one record can cover a span of rates.
struct AudioStreamRangedDescription {
    AudioStreamBasicDescription mFormat;
    AudioValueRange mSampleRateRange;
};
static_assert(sizeof(AudioStreamRangedDescription) == 56);

// ---- IO -------------------------------------------------------------------------------------

// The final mixed output of an IO cycle.
constexpr uint32_t kAudioServerPlugInIOOperationWriteMix = fourCharCode("rite");

// Host-side records the driver is handed but never reads; their layout is the host's own.
struct AudioServerPlugInClientInfo;
// Declared but not defined, so the driver can pass pointers to these records on but cannot read,
// copy or size them.
struct AudioServerPlugInIOCycleInfo;
struct AudioServerPlugInHostInterface;
using AudioServerPlugInHostRef = const AudioServerPlugInHostInterface*;

// ---- The driver's function table ------------------------------------------------------------

struct AudioServerPlugInDriverInterface;
using AudioServerPlugInDriverRef = AudioServerPlugInDriverInterface**;

// Slots are found by position, so their order is part of the contract: inserting one in the middle
// shifts all later ones. The driver fills the table positionally as well, and its initialiser must
// follow the same order.
struct AudioServerPlugInDriverInterface {
    // Keeps the first pointer-sized slot, as in the COM-style layout of CFPlugIn, so
    // QueryInterface comes second.
    void* _reserved;

    // The three reference-counting calls take an untyped pointer, so the callee has to check that
    // it is the driver's own reference.
    HRESULT (*QueryInterface)(void* driver, PlugInUUIDBytes interfaceID, void** outInterface);
    ULONG (*AddRef)(void* driver);
    ULONG (*Release)(void* driver);

    // Must come before IO, because it stores the host reference and the tick rate that later calls
    // read.
    OSStatus (*Initialize)(AudioServerPlugInDriverRef driver, AudioServerPlugInHostRef host);
    OSStatus (*CreateDevice)(AudioServerPlugInDriverRef driver, const void* description,
                             const AudioServerPlugInClientInfo* clientInfo, AudioObjectID* outDeviceObjectID);
    OSStatus (*DestroyDevice)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID);
    OSStatus (*AddDeviceClient)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                const AudioServerPlugInClientInfo* clientInfo);
    OSStatus (*RemoveDeviceClient)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                   const AudioServerPlugInClientInfo* clientInfo);
    // In Core Audio the host calls this once it has let a requested change go ahead, and the abort
    // entry below when it has refused.
    OSStatus (*PerformDeviceConfigurationChange)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                                 uint64_t changeAction, void* changeInfo);
    OSStatus (*AbortDeviceConfigurationChange)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                               uint64_t changeAction, void* changeInfo);

    // Returns a plain yes or no, so it has no way to report an error code.
    Boolean (*HasProperty)(AudioServerPlugInDriverRef driver, AudioObjectID objectID, ClientProcessID clientProcessID,
                           const AudioObjectPropertyAddress* address);
    OSStatus (*IsPropertySettable)(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                                   ClientProcessID clientProcessID, const AudioObjectPropertyAddress* address,
                                   Boolean* outIsSettable);
    // Lets the caller size its buffer before GetPropertyData; it takes the qualifier too, since
    // the size may depend on it.
    OSStatus (*GetPropertyDataSize)(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                                    ClientProcessID clientProcessID, const AudioObjectPropertyAddress* address,
                                    uint32_t qualifierDataSize, const void* qualifierData, uint32_t* outDataSize);
    // dataRoom is the capacity of outData in bytes, and outDataSize reports how many bytes were
    // written.
    OSStatus (*GetPropertyData)(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                                ClientProcessID clientProcessID, const AudioObjectPropertyAddress* address,
                                uint32_t qualifierDataSize, const void* qualifierData, uint32_t dataRoom,
                                uint32_t* outDataSize, void* outData);
    OSStatus (*SetPropertyData)(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                                ClientProcessID clientProcessID, const AudioObjectPropertyAddress* address,
                                uint32_t qualifierDataSize, const void* qualifierData, uint32_t dataSize,
                                const void* data);

    OSStatus (*StartIO)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID);
    OSStatus (*StopIO)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID);
    // The sample time and host time describe the same instant, so they must be taken as a pair. A
    // changed seed tells the host that the timeline has restarted.
    OSStatus (*GetZeroTimeStamp)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID,
                                 double* outSampleTime, uint64_t* outHostTime, uint64_t* outSeed);
    // Asked for each operation: the first answer says whether the driver takes part, the second
    // whether it works within the main buffer alone.
    OSStatus (*WillDoIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID,
                                  uint32_t operationID, Boolean* outWillDo, Boolean* outWillDoInPlace);
    OSStatus (*BeginIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID,
                                 uint32_t operationID, uint32_t ioBufferFrameSize,
                                 const AudioServerPlugInIOCycleInfo* ioCycleInfo);
    // Runs between the Begin and End calls for the same operation, and is the only one of the
    // three that gets the buffers.
    OSStatus (*DoIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                              AudioObjectID streamObjectID, uint32_t clientID, uint32_t operationID,
                              uint32_t ioBufferFrameSize, const AudioServerPlugInIOCycleInfo* ioCycleInfo,
                              void* ioMainBuffer, void* ioSecondaryBuffer);
    OSStatus (*EndIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID,
                               uint32_t operationID, uint32_t ioBufferFrameSize,
                               const AudioServerPlugInIOCycleInfo* ioCycleInfo);
};

// The factory a plug-in exports: the allocator is the host's and may be ignored; the requested
// type is a UUID. Returns the driver reference for a type the plug-in serves, else null.
using PlugInFactoryFunction = void* (*)(void* allocator, const PlugInUUIDBytes* requestedTypeUUID);
