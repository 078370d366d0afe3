/*
 * Runs a driver build loaded with dlopen the way a host would, and turns failed loads and
 * malformed answers into failures of the calling test. The driver's clock and log callbacks work
 * on process-wide state, so a test sets the time first, then calls the driver, then reads the log.
 * Property reads ask for the size, then for the data, and the typed readers build on those bytes.
 */
#include "DriverHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <map>

namespace silentoutput_test {

namespace {

std::mutex gLogMutex;
std::vector<std::string> gLogLines;

uint64_t scriptedHostTime()
{
    return ScriptedPlatform::now.load();
}

void scriptedTimebase(uint32_t* numerator, uint32_t* denominator)
{
    *numerator = ScriptedPlatform::numerator.load();
    *denominator = ScriptedPlatform::denominator.load();
}

void scriptedLog(const char* line)
{
    std::lock_guard lock(gLogMutex);
    // Copies the text, so the caller's pointer has to last only for this call.
    gLogLines.emplace_back(line);
}

} // namespace

const SilentOutputPlatform ScriptedPlatform::table{scriptedHostTime, scriptedTimebase, scriptedLog};

std::vector<std::string> ScriptedPlatform::logLines()
{
    std::lock_guard lock(gLogMutex);
    return gLogLines;
}

void ScriptedPlatform::reset()
{
    now = 0;
    numerator = 1;
    denominator = 1;
    std::lock_guard lock(gLogMutex);
    gLogLines.clear();
}

const DriverLibrary& loadDriverLibrary(const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, DriverLibrary> loaded;
    std::lock_guard lock(mutex);
    if (auto found = loaded.find(path); found != loaded.end())
        return found->second;
    DriverLibrary library;
    // RTLD_LOCAL keeps the builds apart, since they export the same factory name. The handle is
    // not closed, so the function pointers stay valid.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
        // Keeps an entry with null pointers, so a later call for this path returns it without
        // another failure; callers must check create.
        return loaded[path];
    }
    library.create = reinterpret_cast<PlugInFactoryFunction>(dlsym(handle, "OrvaneSilentOutputCreate"));
    library.testReset = reinterpret_cast<SilentOutputTestResetFunction>(dlsym(handle, "OrvaneSilentOutputTestReset"));
    EXPECT_NE(library.create, nullptr) << path << " has no factory";
    return loaded[path] = library;
}

bool DriverHost::has(AudioObjectID object, AudioObjectPropertySelector selector, AudioObjectPropertyScope scope) const
{
    const AudioObjectPropertyAddress where = address(selector, scope);
    return table().HasProperty(driver_, object, 0, &where) != 0;
}

std::vector<uint8_t> DriverHost::read(AudioObjectID object, AudioObjectPropertySelector selector,
                                      AudioObjectPropertyScope scope) const
{
    const AudioObjectPropertyAddress where = address(selector, scope);
    uint32_t size = 0;
    EXPECT_EQ(table().GetPropertyDataSize(driver_, object, 0, &where, 0, nullptr, &size), 0);
    std::vector<uint8_t> bytes(size + 1); // one spare so an empty value still has an address
    // A marker: if the driver leaves it unset, the comparison with size fails.
    uint32_t written = 0xFFFF;
    EXPECT_EQ(table().GetPropertyData(driver_, object, 0, &where, 0, nullptr, size, &written, bytes.data()), 0);
    EXPECT_EQ(written, size);
    // Never grows the vector, even when the reported count is larger than the size asked for.
    bytes.resize(written <= size ? written : size);
    return bytes;
}

uint32_t DriverHost::readUInt32(AudioObjectID object, AudioObjectPropertySelector selector,
                                AudioObjectPropertyScope scope) const
{
    const std::vector<uint8_t> bytes = read(object, selector, scope);
    uint32_t value = 0xFFFFFFFF;
    EXPECT_EQ(bytes.size(), sizeof(value));
    // A value of any other size is reported above and answered as 0xFFFFFFFF.
    if (bytes.size() == sizeof(value))
        std::memcpy(&value, bytes.data(), sizeof(value));
    return value;
}

bool DriverHost::isRunning() const
{
    const uint32_t running = readUInt32(kDevice, kAudioDevicePropertyDeviceIsRunning);
    EXPECT_TRUE(running == 0 || running == 1);
    return running == 1;
}

DriverHost::TimeStamp DriverHost::zeroTimeStamp() const
{
    TimeStamp stamp{-1, -1.0, 0, 0};
    stamp.status = table().GetZeroTimeStamp(driver_, kDevice, 7, &stamp.sampleTime, &stamp.hostTime, &stamp.seed);
    return stamp;
}

std::string textOf(const std::vector<uint8_t>& value)
{
    PlugInStringRef text = nullptr;
    if (value.size() != sizeof(text))
        return "<" + std::to_string(value.size()) + " bytes, not a string reference>";
    std::memcpy(&text, value.data(), sizeof(text));
    if (text == nullptr)
        return "<null>";
    return std::string(text->text, text->length);
}

std::string codeText(uint32_t code)
{
    // Each cast keeps the low byte, so 0x75696420 reads 'uid '. A zero byte ends the text early:
    // code 0 gives an empty pair of quotes.
    const char chars[] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
    return "'" + std::string(chars) + "'";
}

} // namespace silentoutput_test
