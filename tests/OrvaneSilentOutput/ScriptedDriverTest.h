#pragma once
// Tests on the test build of the driver, freshly reset to its just-loaded state and running on
// the scripted clock, so every test starts from a reference count of 0 and no IO clients.

#include "DriverHost.h"

#include <gtest/gtest.h>

namespace silentoutput_test {

class ScriptedDriverTest : public testing::Test {
protected:
    void SetUp() override
    {
        const DriverLibrary& library = loadDriverLibrary(ORVANE_SILENT_OUTPUT_TESTING_LIBRARY);
        ASSERT_NE(library.testReset, nullptr);
        ScriptedPlatform::reset();
        library.testReset(&ScriptedPlatform::table);
        create = library.create;
        driver = static_cast<AudioServerPlugInDriverRef>(create(nullptr, &kAudioServerPlugInTypeUUID));
        ASSERT_NE(driver, nullptr);
    }

    // What the audio server does after loading: ask for the driver interface, then initialise.
    DriverHost initialized(uint32_t numerator = 1, uint32_t denominator = 1)
    {
        ScriptedPlatform::numerator = numerator;
        ScriptedPlatform::denominator = denominator;
        void* interface = nullptr;
        EXPECT_EQ((*driver)->QueryInterface(driver, kAudioServerPlugInDriverInterfaceUUID, &interface), 0);
        EXPECT_EQ(interface, static_cast<void*>(driver));
        EXPECT_EQ((*driver)->Initialize(driver, nullptr), 0);
        return DriverHost(driver);
    }

    PlugInFactoryFunction create = nullptr;
    AudioServerPlugInDriverRef driver = nullptr;
};

} // namespace silentoutput_test
