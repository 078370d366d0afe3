// The factory, interface queries, the reference count, Initialize and the device-management entries.

#include "ScriptedDriverTest.h"

#include <algorithm>
#include <thread>

namespace silentoutput_test {
namespace {

constexpr PlugInUUIDBytes kSomeOtherUUID{
    {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};

using LifecycleTest = ScriptedDriverTest;

// The count seen from outside: AddRef answers it plus one, Release takes that back.
uint32_t countOf(AudioServerPlugInDriverRef driver)
{
    // Raises the count and takes it back in two separate calls, so the answer is only reliable
    // while no other thread changes the count.
    const uint32_t raised = (*driver)->AddRef(driver);
    (*driver)->Release(driver);
    return raised - 1;
}

TEST_F(LifecycleTest, FactoryServesOnlyTheAudioServerPlugInType)
{
    struct Case {
        const char* what;
        const PlugInUUIDBytes* type;
        bool servesDriver;
    };
    const Case cases[] = {
        {"the plug-in type", &kAudioServerPlugInTypeUUID, true},
        {"the driver interface", &kAudioServerPlugInDriverInterfaceUUID, false},
        {"the base interface", &IUnknownUUID, false},
        {"another type", &kSomeOtherUUID, false},
        {"no type", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The factory hands out the same driver object on every call, and null for any type it
        // does not serve.
        EXPECT_EQ(create(nullptr, c.type), c.servesDriver ? static_cast<void*>(driver) : nullptr);
    }
    EXPECT_EQ(countOf(driver), 0u) << "the factory leaves the count alone";
    EXPECT_EQ((*driver)->_reserved, nullptr);
}

TEST_F(LifecycleTest, QueryInterfaceHandsOutTheDriverForTheTwoKnownInterfaces)
{
    struct Case {
        const char* what;
        PlugInUUIDBytes interface;
        HRESULT result;
    };
    const Case cases[] = {
        {"base interface", IUnknownUUID, 0},
        {"driver interface", kAudioServerPlugInDriverInterfaceUUID, 0},
        {"plug-in type", kAudioServerPlugInTypeUUID, E_NOINTERFACE},
        {"another interface", kSomeOtherUUID, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t before = countOf(driver);
        int sentinel = 0;
        // Points at a local variable, so a refused query that writes to the result, even a null,
        // is noticed.
        void* out = &sentinel;
        EXPECT_EQ((*driver)->QueryInterface(driver, c.interface, &out), c.result);
        EXPECT_EQ(out, c.result == 0 ? static_cast<void*>(driver) : static_cast<void*>(&sentinel));
        // A successful query hands the caller a reference of its own; a refused one must not.
        EXPECT_EQ(countOf(driver), before + (c.result == 0 ? 1 : 0));
    }

    // Holds the same table pointer at a different address, which makes it a foreign reference
    // although calls through it would reach the same functions.
    AudioServerPlugInDriverInterface* otherTable = *driver;
    void* out = nullptr;
    EXPECT_EQ((*driver)->QueryInterface(&otherTable, IUnknownUUID, &out), kAudioHardwareBadObjectError);
    EXPECT_EQ((*driver)->QueryInterface(driver, IUnknownUUID, nullptr), kAudioHardwareBadObjectError);
    EXPECT_EQ(out, nullptr);
    // One reference for each of the two successful queries; none of the refused ones added any.
    EXPECT_EQ(countOf(driver), 2u);
}

TEST_F(LifecycleTest, ReferenceCountNeverGoesBelowZero)
{
    const auto& fn = **driver;
    // Releasing at zero answers 0 and leaves the count there, which the AddRef that follows
    // confirms by answering 1.
    EXPECT_EQ(fn.Release(driver), 0u);
    EXPECT_EQ(fn.AddRef(driver), 1u);
    EXPECT_EQ(fn.AddRef(driver), 2u);
    EXPECT_EQ(fn.Release(driver), 1u);
    EXPECT_EQ(fn.Release(driver), 0u);
    EXPECT_EQ(fn.Release(driver), 0u);

    AudioServerPlugInDriverInterface* otherTable = *driver;
    EXPECT_EQ(fn.AddRef(&otherTable), 0u);
    EXPECT_EQ(fn.Release(&otherTable), 0u);
    EXPECT_EQ(fn.AddRef(driver), 1u) << "foreign references leave the count alone";
}

// Racing releases each take exactly one step down, and none below zero.
TEST_F(LifecycleTest, ConcurrentReleasesCountDownExactlyOnceEach)
{
    // Eight threads release 5000 times each, 40000 in all, which is twice the references taken.
    // The surplus makes the threads race at zero as well as on the way down.
    constexpr uint32_t kReferences = 20000;
    constexpr int kThreads = 8;
    for (uint32_t i = 0; i < kReferences; ++i)
        (*driver)->AddRef(driver);

    // Each thread appends only to its own inner vector and the outer one keeps its size, so no
    // lock is needed.
    std::vector<std::vector<uint32_t>> results(kThreads);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            // Holds every thread until all have started, so that the releases really overlap.
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (uint32_t i = 0; i < 2 * kReferences / kThreads; ++i)
                results[t].push_back((*driver)->Release(driver));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::vector<uint32_t> all;
    for (const auto& some : results)
        all.insert(all.end(), some.begin(), some.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 2 * kReferences);
    // kReferences releases succeed, answering kReferences-1 down to 0; the rest answer 0.
    EXPECT_EQ(std::count(all.begin(), all.end(), 0u), std::ptrdiff_t(kReferences + 1));
    // After sorting, the zeros fill indices 0 to 20000, so index 20001 must hold 1 and index 39999
    // must hold 19999. A step taken twice or skipped would shift or repeat a value.
    for (uint32_t i = 1; i < kReferences; ++i)
        ASSERT_EQ(all[kReferences + i], i);
    // Shows that the count ended at exactly zero and not below it.
    EXPECT_EQ((*driver)->AddRef(driver), 1u);
}

TEST_F(LifecycleTest, InitializeLogsOnceForItsOwnDriverOnly)
{
    AudioServerPlugInDriverInterface* otherTable = *driver;
    EXPECT_EQ((*driver)->Initialize(&otherTable, nullptr), kAudioHardwareBadObjectError);
    // A refused Initialize must leave no trace in the log, so that the single line expected below
    // belongs to the accepted call.
    EXPECT_TRUE(ScriptedPlatform::logLines().empty());

    initialized();
    EXPECT_EQ(ScriptedPlatform::logLines(), std::vector<std::string>{"Orvane Silent Output loaded"});
}

TEST_F(LifecycleTest, DeviceManagementIsAcceptedForTheDeviceAndCreationIsUnsupported)
{
    const auto& fn = **driver;
    AudioServerPlugInDriverInterface* otherTable = *driver;
    const AudioServerPlugInDriverRef foreign = &otherTable;

    // Creation and destruction answer that they are unsupported even for a foreign driver, so the
    // reference does not decide the result here.
    for (AudioServerPlugInDriverRef ref : {driver, foreign}) {
        // An arbitrary marker that shows the refused call leaves the id untouched.
        AudioObjectID created = 0xABCD;
        EXPECT_EQ(fn.CreateDevice(ref, nullptr, nullptr, &created), kAudioHardwareUnsupportedOperationError);
        EXPECT_EQ(created, 0xABCDu);
        EXPECT_EQ(fn.DestroyDevice(ref, kDevice), kAudioHardwareUnsupportedOperationError);
    }

    struct Case {
        AudioServerPlugInDriverRef driver;
        AudioObjectID object;
        OSStatus result;
    };
    // Only the driver's own reference together with the device is accepted; each other row changes
    // just one of the two.
    for (const Case& c :
         {Case{driver, kDevice, 0}, Case{driver, kPlugIn, kAudioHardwareBadObjectError},
          Case{driver, kStream, kAudioHardwareBadObjectError}, Case{driver, 0, kAudioHardwareBadObjectError},
          Case{foreign, kDevice, kAudioHardwareBadObjectError}}) {
        SCOPED_TRACE("object " + std::to_string(c.object) + (c.driver == foreign ? ", foreign driver" : ""));
        // All four entries accept a null pointer for their last argument and share the same check
        // of driver and object, so one expected result serves them all.
        EXPECT_EQ(fn.AddDeviceClient(c.driver, c.object, nullptr), c.result);
        EXPECT_EQ(fn.RemoveDeviceClient(c.driver, c.object, nullptr), c.result);
        EXPECT_EQ(fn.PerformDeviceConfigurationChange(c.driver, c.object, 1, nullptr), c.result);
        EXPECT_EQ(fn.AbortDeviceConfigurationChange(c.driver, c.object, 1, nullptr), c.result);
    }
}

} // namespace
} // namespace silentoutput_test
