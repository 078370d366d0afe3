#pragma once
// What the engine's tests on the real test sound server start from: skipped without a server,
// else the hardware layer connected to it, a main executor and the system clock. Also the
// chain they play through, so that a level recorded from a sink reads as played.

#include "Orvane/base/Clock.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "engine/EngineFixture.h"
#include "platform/PulseTestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace orvane::test {

class PulseHardwareTest : public ::testing::Test {
protected:
    // A fixture that adds to this returns at once when this skipped or failed.
    void SetUp() override
    {
        if (!testPulseAvailable())
            GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
        coreApplication();
        std::string why;
        hardware = PulseAudioHardware::connect(&why);
        ASSERT_NE(hardware, nullptr) << why;
        executor = std::make_unique<QtMainExecutor>();
    }
    bool setUpStopped() const { return IsSkipped() || HasFatalFailure(); }

    // The device once the hardware layer lists it.
    std::optional<AudioDevice> device(const std::string& uid)
    {
        std::optional<AudioDevice> found;
        waitUntil([&] { return (found = AudioDevice::find(*hardware, uid)).has_value(); });
        return found;
    }

    // Flat, without the compressor, the limiter at full scale.
    static ProcessingChain flatChain()
    {
        ProcessingChain chain = ProcessingChain::flat();
        chain.compressor.enabled = false;
        chain.limiterCeilingDB = 0;
        return chain;
    }

    SystemClock clock;
    std::unique_ptr<PulseAudioHardware> hardware;
    std::unique_ptr<QtMainExecutor> executor;
};

} // namespace orvane::test
