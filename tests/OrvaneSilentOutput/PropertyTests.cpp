// Every property of the three objects through the host, on the shipped build and the test build.

#include "DriverHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

namespace silentoutput_test {
namespace {

// One expected answer, held either as raw bytes or, for a string property, as the text behind the
// returned reference. The reference is a pointer chosen by the driver, so its bytes can't be
// written down in advance. When text is set, bytes stays empty and isList stays false.
struct Expected {
    std::vector<uint8_t> bytes;      // the raw value, unless it is a string
    std::optional<std::string> text; // the contents of a string reference
    bool isList = false;

    // A string property answers one reference, so its size is that of the pointer however long the
    // text is. Other values are as large as their raw bytes, which may be zero for an empty list.
    uint32_t size() const { return text ? uint32_t(sizeof(PlugInStringRef)) : uint32_t(bytes.size()); }
};

// Adds the object bytes of value directly after what is there, without padding, so a struct must
// be appended field by field with each field in its exact width. A double adds 8 bytes and a
// uint32_t adds 4.
template <typename T> void append(std::vector<uint8_t>& bytes, const T& value)
{
    const size_t at = bytes.size();
    // resize may move the storage, so the position is kept as an index and data() is read only
    // afterwards.
    bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// The caller says whether the values form a list, because the count can't tell: "dch2" holds two
// numbers that come as one fixed value, while "dev#" is a list of just one. The flag decides what
// a buffer that is too small must lead to.
Expected u32s(std::initializer_list<uint32_t> values, bool isList)
{
    Expected expected;
    for (uint32_t value : values)
        append(expected.bytes, value);
    expected.isList = isList;
    return expected;
}

Expected u32(uint32_t value)
{
    return u32s({value}, false);
}
// With no values this gives zero bytes, which is how an empty list is expected: success, with size
// 0.
Expected u32List(std::initializer_list<uint32_t> values)
{
    return u32s(values, true);
}
// The array parameter accepts only a literal of exactly four characters plus its terminator, so a
// code of the wrong length doesn't compile.
Expected code(const char (&text)[5])
{
    return u32(fourCharCode(text));
}

// Here isList doesn't mean that each double is an element. The two doubles of "nsr#" are the lower
// and upper end of one 16-byte range, so that list has a single element.
Expected f64s(std::initializer_list<double> values, bool isList)
{
    Expected expected;
    for (double value : values)
        append(expected.bytes, value);
    expected.isList = isList;
    return expected;
}

// Only the contents are stored; the test follows the returned reference and compares the text it
// finds there.
Expected text(const char* contents)
{
    Expected expected;
    expected.text = contents;
    return expected;
}

// The stream format written out field by field: 48 kHz, float, packed, two 32-bit channels.
std::vector<uint8_t> formatBytes()
{
    std::vector<uint8_t> bytes;
    append(bytes, 48000.0);
    // The order and width of the fields are those of AudioStreamBasicDescription: after the 8-byte
    // rate come eight 32-bit fields, 40 bytes in all. The values depend on each other: 2 channels
    // of 32 bits make 8 bytes per frame, and 1 frame per packet makes 8 bytes per packet as well.
    // Flags 9 is float (1) plus packed (8).
    for (uint32_t field : {fourCharCode("lpcm"), 9u, 8u, 1u, 8u, 2u, 32u, 0u})
        append(bytes, field);
    return bytes;
}

Expected format()
{
    Expected expected;
    expected.bytes = formatBytes();
    return expected;
}

// One list element: the 40-byte format followed by the lowest and highest sample rate, 56 bytes
// together. Both ends are 48000 because the device has a single rate.
Expected rangedFormat()
{
    Expected expected;
    expected.bytes = formatBytes();
    append(expected.bytes, 48000.0);
    append(expected.bytes, 48000.0);
    expected.isList = true;
    return expected;
}

// One row of the table: an object, a property in one scope, and the answer it must give. The
// selector needs at least four characters, so a shorter code is padded with a space, as in "uid ".
struct PropertyCase {
    AudioObjectID object;
    const char* selector;
    AudioObjectPropertyScope scope;
    Expected value;

    uint32_t selectorCode() const
    {
        // The selector is a pointer here, not an array, so its four characters are copied into a
        // zero-terminated array of five, the same form that code() passes to fourCharCode.
        char chars[5] = {};
        std::memcpy(chars, selector, 4);
        return fourCharCode(chars);
    }
};

// The device's stream list and default-device flags answer by scope; nothing else does.
bool isScoped(const PropertyCase& c)
{
    // As a std::string the selector is compared by content; comparing the char pointers would
    // compare addresses.
    const std::string s = c.selector;
    // The object matters as well as the selector: "ownd" also exists on the plug-in and the
    // stream, and there it must answer alike in every scope.
    return c.object == kDevice && (s == "stm#" || s == "ownd" || s == "dflt" || s == "sflt");
}

// This table serves two tests: it lists the answers to check, and it defines which object and
// selector pairs are known at all. A property added to the driver needs a row here, and one that
// depends on the scope needs a row per scope and an entry in isScoped. The ids inside the values
// are literal: 2 is the device and 3 its stream. "uidd" has no row because it needs a qualifier;
// it has its own test.
std::vector<PropertyCase> propertyCases()
{
    return {
        {kPlugIn, "bcls", kGlobal, code("aobj")},
        {kPlugIn, "clas", kGlobal, code("aplg")},
        {kPlugIn, "stdv", kGlobal, u32(0)},
        {kPlugIn, "lmak", kGlobal, text("Qandor")},
        {kPlugIn, "ownd", kGlobal, u32List({2})},
        {kPlugIn, "dev#", kGlobal, u32List({2})},
        {kPlugIn, "rsrc", kGlobal, text("")},

        {kDevice, "bcls", kGlobal, code("aobj")},
        {kDevice, "clas", kGlobal, code("adev")},
        {kDevice, "stdv", kGlobal, u32(1)},
        {kDevice, "lnam", kGlobal, text("Orvane Silent Output")},
        {kDevice, "lmak", kGlobal, text("Qandor")},
        {kDevice, "uid ", kGlobal, text("com.qandor.orvane.silentoutput.device")},
        {kDevice, "muid", kGlobal, text("com.qandor.orvane.silentoutput.model")},
        {kDevice, "tran", kGlobal, code("virt")},
        {kDevice, "akin", kGlobal, u32List({2})},
        {kDevice, "clkd", kGlobal, u32(0)},
        {kDevice, "livn", kGlobal, u32(1)},
        {kDevice, "goin", kGlobal, u32(0)},
        {kDevice, "dflt", kGlobal, u32(1)},
        {kDevice, "dflt", kOutput, u32(1)},
        {kDevice, "dflt", kInput, u32(0)},
        {kDevice, "sflt", kGlobal, u32(1)},
        {kDevice, "sflt", kOutput, u32(1)},
        {kDevice, "sflt", kInput, u32(0)},
        {kDevice, "ltnc", kGlobal, u32(0)},
        {kDevice, "saft", kGlobal, u32(0)},
        {kDevice, "stm#", kGlobal, u32List({3})},
        {kDevice, "stm#", kOutput, u32List({3})},
        {kDevice, "stm#", kInput, u32List({})},
        {kDevice, "ownd", kGlobal, u32List({3})},
        {kDevice, "ownd", kOutput, u32List({3})},
        {kDevice, "ownd", kInput, u32List({})},
        {kDevice, "ctrl", kGlobal, u32List({})},
        {kDevice, "nsrt", kGlobal, f64s({48000.0}, false)},
        {kDevice, "nsr#", kGlobal, f64s({48000.0, 48000.0}, true)},
        {kDevice, "hidn", kGlobal, u32(0)},
        {kDevice, "dch2", kGlobal, u32s({1, 2}, false)},
        {kDevice, "ring", kGlobal, u32(16384)},

        {kStream, "bcls", kGlobal, code("aobj")},
        {kStream, "clas", kGlobal, code("astr")},
        {kStream, "stdv", kGlobal, u32(2)},
        {kStream, "ownd", kGlobal, u32List({})},
        {kStream, "sact", kGlobal, u32(1)},
        {kStream, "sdir", kGlobal, u32(0)},
        {kStream, "term", kGlobal, code("spkr")},
        {kStream, "schn", kGlobal, u32(1)},
        {kStream, "ltnc", kGlobal, u32(0)},
        {kStream, "sfmt", kGlobal, format()},
        {kStream, "pft ", kGlobal, format()},
        {kStream, "sfma", kGlobal, rangedFormat()},
        {kStream, "pfta", kGlobal, rangedFormat()},
    };
}

std::string describe(AudioObjectID object, uint32_t selector, AudioObjectPropertyScope scope)
{
    return "object " + std::to_string(object) + " " + codeText(selector) + " scope " + codeText(scope);
}

// Runs each test once per driver library, whose path is the parameter. A fatal failure in SetUp
// makes GoogleTest skip the test body, so the bodies use driver without checking it.
class PropertyTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const DriverLibrary& library = loadDriverLibrary(GetParam());
        ASSERT_NE(library.create, nullptr);
        // Only a library that exports the reset hook is put on the scripted platform and back to
        // its initial state. Without the hook, the driver keeps whatever state earlier tests in
        // the process left, so the tests here must not depend on a fresh one.
        if (library.testReset != nullptr) {
            ScriptedPlatform::reset();
            library.testReset(&ScriptedPlatform::table);
        }
        driver = static_cast<AudioServerPlugInDriverRef>(library.create(nullptr, &kAudioServerPlugInTypeUUID));
        ASSERT_NE(driver, nullptr);
        void* interface = nullptr;
        ASSERT_EQ((*driver)->QueryInterface(driver, kAudioServerPlugInDriverInterfaceUUID, &interface), 0);
        ASSERT_EQ((*driver)->Initialize(driver, nullptr), 0);
    }

    // The driver reference points to a pointer to the function table, hence the double
    // dereference. It needs the driver that SetUp obtains.
    const AudioServerPlugInDriverInterface& fn() const { return **driver; }

    AudioServerPlugInDriverRef driver = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Builds, PropertyTest,
                         testing::Values(ORVANE_SILENT_OUTPUT_LIBRARY, ORVANE_SILENT_OUTPUT_TESTING_LIBRARY),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // The name follows from the position, so the order of the two
                             // libraries in Values must match it: index 0 is the shipped build.
                             return std::string(info.index == 0 ? "Shipped" : "TestBuild");
                         });

// Each property: known, not settable, its size, its value, what too little room does, and that
// setting it is refused and changes nothing; properties that ignore the scope answer alike in all.
TEST_P(PropertyTest, EveryPropertyAnswersItsSizeAndValue)
{
    const DriverHost host(driver);
    // The checks in the loop are non-fatal, so one wrong property doesn't hide the others; the
    // trace names the row that failed.
    for (const PropertyCase& c : propertyCases()) {
        const uint32_t selector = c.selectorCode();
        SCOPED_TRACE(describe(c.object, selector, c.scope));
        const AudioObjectPropertyAddress where = DriverHost::address(selector, c.scope);
        const uint32_t size = c.value.size();

        EXPECT_TRUE(host.has(c.object, selector, c.scope));
        // Starts as 1, so a call that reports success without writing the answer fails the next
        // check.
        Boolean settable = 1;
        EXPECT_EQ(fn().IsPropertySettable(driver, c.object, 0, &where, &settable), 0);
        EXPECT_EQ(settable, 0);

        const std::vector<uint8_t> value = host.read(c.object, selector, c.scope);
        if (c.value.text)
            EXPECT_EQ(textOf(value), *c.value.text);
        else
            EXPECT_EQ(value, c.value.bytes);

        // More room than needed: the same value, the true size.
        std::vector<uint8_t> roomy(size + 16, 0xAB);
        // A value that no property here has as its size, so it shows whether the driver wrote the
        // size.
        uint32_t written = 0xDEAD;
        EXPECT_EQ(fn().GetPropertyData(driver, c.object, 0, &where, 0, nullptr, uint32_t(roomy.size()), &written,
                                       roomy.data()),
                  0);
        EXPECT_EQ(written, size);
        // For a string these bytes are the reference itself, so both reads must return the same
        // pointer, not just equal text.
        EXPECT_TRUE(std::equal(value.begin(), value.end(), roomy.begin()));
        // This is the first byte behind the value. The 16 extra bytes make it exist even when the
        // value is empty.
        EXPECT_EQ(roomy[size], 0xAB);

        // Empty lists are left out: there is no smaller room than zero, and size - 1 would wrap to
        // 0xFFFFFFFF.
        if (size > 0) {
            // The buffer has the full size while the driver is told one byte less, so a write that
            // ignored the room would show up in these bytes instead of running past the vector.
            std::vector<uint8_t> tight(size, 0xAB);
            written = 0xDEAD;
            const OSStatus status =
                fn().GetPropertyData(driver, c.object, 0, &where, 0, nullptr, size - 1, &written, tight.data());
            // Each non-empty list in the table has one element, so one byte too few leaves room
            // for none: 55 bytes can't hold the 56 of a ranged format. That counts as success with
            // zero bytes, whereas a single value has to fit whole or is an error that leaves the
            // size untouched.
            if (c.value.isList) {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(written, 0u);
            } else {
                EXPECT_EQ(status, kAudioHardwareBadPropertySizeError);
                EXPECT_EQ(written, 0xDEADu);
            }
            EXPECT_EQ(tight, std::vector<uint8_t>(size, 0xAB)) << "nothing may be written without room";
        }

        // Eight bytes longer than the value and filled with another pattern, so there is data to
        // send even for an empty list.
        std::vector<uint8_t> other(value.size() + 8, 0x5A);
        EXPECT_EQ(fn().SetPropertyData(driver, c.object, 0, &where, 0, nullptr, uint32_t(other.size()), other.data()),
                  kAudioHardwareUnsupportedOperationError);
        EXPECT_EQ(host.read(c.object, selector, c.scope), value);

        // Rows of scoped properties cover their scopes themselves. The rest are listed in the
        // global scope only, and must return the same bytes in the others.
        if (!isScoped(c)) {
            for (AudioObjectPropertyScope scope : {kOutput, kInput, fourCharCode("ptru")})
                EXPECT_EQ(host.read(c.object, selector, scope), value) << "in scope " << codeText(scope);
        }
    }
}

// An object answers exactly its own properties: anything else, on any object id, is unknown to
// every property entry.
TEST_P(PropertyTest, AnythingOutsideTheTablesIsUnknown)
{
    const DriverHost host(driver);
    // Starts with the one property that propertyCases leaves out, so that it isn't expected to be
    // unknown.
    std::set<std::pair<AudioObjectID, uint32_t>> known{{kPlugIn, fourCharCode("uidd")}};
    // Codes that belong to no object are mixed with those of the table. Each is asked of each
    // object, so "lnam", known on the device, must be unknown on the stream.
    std::set<uint32_t> selectors{fourCharCode("uidd"), fourCharCode("zzzz"), fourCharCode("vmvc"), 0u};
    for (const PropertyCase& c : propertyCases()) {
        known.insert({c.object, c.selectorCode()});
        selectors.insert(c.selectorCode());
    }
    // Besides the three objects: id 0, the id just after the stream, and the largest possible id.
    for (AudioObjectID object : {0u, kPlugIn, kDevice, kStream, 4u, 0xFFFFFFFFu}) {
        for (uint32_t selector : selectors) {
            SCOPED_TRACE(describe(object, selector, kGlobal));
            const bool isKnown = known.contains({object, selector});
            EXPECT_EQ(host.has(object, selector), isKnown);
            if (isKnown)
                continue;
            const AudioObjectPropertyAddress where = DriverHost::address(selector);
            // This and the size start with odd values, so the checks at the end can tell that
            // refused calls left both alone.
            Boolean settable = 7;
            uint32_t size = 0xDEAD;
            uint8_t data[64] = {};
            EXPECT_EQ(fn().IsPropertySettable(driver, object, 0, &where, &settable),
                      kAudioHardwareUnknownPropertyError);
            EXPECT_EQ(fn().GetPropertyDataSize(driver, object, 0, &where, 0, nullptr, &size),
                      kAudioHardwareUnknownPropertyError);
            EXPECT_EQ(fn().GetPropertyData(driver, object, 0, &where, 0, nullptr, sizeof(data), &size, data),
                      kAudioHardwareUnknownPropertyError);
            EXPECT_EQ(fn().SetPropertyData(driver, object, 0, &where, 0, nullptr, 4, data),
                      kAudioHardwareUnknownPropertyError);
            EXPECT_EQ(settable, 7);
            EXPECT_EQ(size, 0xDEADu);
        }
    }
}

// A foreign driver reference or a null address makes every property unknown; a missing out
// pointer is refused before the property is even looked at.
TEST_P(PropertyTest, BadArgumentsAreRefused)
{
    // The foreign reference leads to the same working function table but lies at another address.
    // Only a driver that compares the reference itself, not the table behind it, can tell them
    // apart.
    AudioServerPlugInDriverInterface* otherTable = *driver;
    const AudioServerPlugInDriverRef foreign = &otherTable;
    const AudioObjectPropertyAddress name = DriverHost::address(kAudioObjectPropertyName);
    const AudioObjectPropertyAddress unknown = DriverHost::address(fourCharCode("zzzz"));
    Boolean settable = 0;
    uint32_t size = 0;
    uint8_t data[16] = {};

    // Each row spoils one argument and keeps the other valid, so a refusal can be traced to that
    // argument.
    struct Call {
        const char* what;
        AudioServerPlugInDriverRef driver;
        const AudioObjectPropertyAddress* address;
    };
    for (const Call& call : {Call{"foreign driver", foreign, &name}, Call{"null address", driver, nullptr}}) {
        SCOPED_TRACE(call.what);
        // HasProperty returns a yes or no instead of a status, so "unknown" is 0 here and an error
        // code in the calls below.
        EXPECT_EQ(fn().HasProperty(call.driver, kDevice, 0, call.address), 0);
        EXPECT_EQ(fn().IsPropertySettable(call.driver, kDevice, 0, call.address, &settable),
                  kAudioHardwareUnknownPropertyError);
        EXPECT_EQ(fn().GetPropertyDataSize(call.driver, kDevice, 0, call.address, 0, nullptr, &size),
                  kAudioHardwareUnknownPropertyError);
        EXPECT_EQ(fn().GetPropertyData(call.driver, kDevice, 0, call.address, 0, nullptr, sizeof(data), &size, data),
                  kAudioHardwareUnknownPropertyError);
        EXPECT_EQ(fn().SetPropertyData(call.driver, kDevice, 0, call.address, 0, nullptr, sizeof(data), data),
                  kAudioHardwareUnknownPropertyError);
    }

    // The same error for a known and an unknown property shows the order of the checks: were the
    // property looked up first, "zzzz" would give the unknown-property error.
    for (const AudioObjectPropertyAddress* where : {&name, &unknown}) {
        SCOPED_TRACE(codeText(where->mSelector));
        EXPECT_EQ(fn().IsPropertySettable(driver, kDevice, 0, where, nullptr), kAudioHardwareIllegalOperationError);
        EXPECT_EQ(fn().GetPropertyDataSize(driver, kDevice, 0, where, 0, nullptr, nullptr),
                  kAudioHardwareIllegalOperationError);
        EXPECT_EQ(fn().GetPropertyData(driver, kDevice, 0, where, 0, nullptr, sizeof(data), nullptr, data),
                  kAudioHardwareIllegalOperationError);
        EXPECT_EQ(fn().GetPropertyData(driver, kDevice, 0, where, 0, nullptr, sizeof(data), &size, nullptr),
                  kAudioHardwareIllegalOperationError);
    }
}

// The plug-in finds its device by the exact unique identifier, given as one string reference.
TEST_P(PropertyTest, TranslatesTheDeviceUniqueIdentifier)
{
    const std::string uid = "com.qandor.orvane.silentoutput.device";
    const std::string shouted = "com.qandor.orvane.silentoutput.Device";
    const std::string model = "com.qandor.orvane.silentoutput.model";
    const std::string longer = uid + " ";
    // The string is described by pointer and length, so the std::string objects above must stay
    // alive and unchanged while the calls run.
    const PlugInString uidString{uid.data(), uint32_t(uid.size())};
    const PlugInString shoutedString{shouted.data(), uint32_t(shouted.size())};
    const PlugInString modelString{model.data(), uint32_t(model.size())};
    const PlugInString longerString{longer.data(), uint32_t(longer.size())};
    // Shares the buffer of the full identifier and is only one shorter in length, so the missing
    // character still follows in memory. A comparison that ignored the length would wrongly match.
    const PlugInString prefixString{uid.data(), uint32_t(uid.size() - 1)};

    struct Case {
        const char* what;
        PlugInStringRef string;
        uint32_t qualifierSize;
        bool nullQualifier;
        uint32_t room;
        OSStatus status;
        AudioObjectID device;
    };
    // An identifier that matches nothing is no error: the call succeeds with device 0. Errors are
    // kept for wrong sizes: the qualifier must be exactly one 8-byte reference, and the room at
    // least the 4 bytes of an id.
    const Case cases[] = {
        {"the identifier", &uidString, 8, false, 4, 0, 2},
        {"the identifier, more room", &uidString, 8, false, 64, 0, 2},
        {"another letter case", &shoutedString, 8, false, 4, 0, 0},
        {"the model identifier", &modelString, 8, false, 4, 0, 0},
        {"one character more", &longerString, 8, false, 4, 0, 0},
        {"one character less", &prefixString, 8, false, 4, 0, 0},
        {"a null string", nullptr, 8, false, 4, 0, 0},
        {"room for less than an id", &uidString, 8, false, 3, kAudioHardwareBadPropertySizeError, 0},
        {"a 4-byte qualifier", &uidString, 4, false, 4, kAudioHardwareBadPropertySizeError, 0},
        {"a 16-byte qualifier", &uidString, 16, false, 4, kAudioHardwareBadPropertySizeError, 0},
        {"no qualifier", &uidString, 8, true, 4, kAudioHardwareBadPropertySizeError, 0},
    };
    const AudioObjectPropertyAddress where = DriverHost::address(kAudioPlugInPropertyTranslateUIDToDevice);
    uint32_t size = 0;
    // The size is asked without a qualifier, since the answer is one object id whatever string is
    // looked up.
    ASSERT_EQ(fn().GetPropertyDataSize(driver, kPlugIn, 0, &where, 0, nullptr, &size), 0);
    EXPECT_EQ(size, 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two references, so that the row claiming a 16-byte qualifier has 16 real bytes behind
        // it.
        PlugInStringRef qualifier[2] = {c.string, c.string};
        uint8_t data[64];
        std::memset(data, 0xAB, sizeof(data));
        uint32_t written = 0xDEAD;
        EXPECT_EQ(fn().GetPropertyData(driver, kPlugIn, 0, &where, c.qualifierSize,
                                       c.nullQualifier ? nullptr : qualifier, c.room, &written, data),
                  c.status);
        if (c.status == 0) {
            // Also holds for the row with 64 bytes of room: the size reported is what was written,
            // not what was offered.
            EXPECT_EQ(written, 4u);
            AudioObjectID device = 0xFFFF;
            std::memcpy(&device, data, sizeof(device));
            EXPECT_EQ(device, c.device);
        } else {
            EXPECT_EQ(written, 0xDEADu);
            EXPECT_EQ(data[0], 0xAB);
        }
    }
}

} // namespace
} // namespace silentoutput_test
