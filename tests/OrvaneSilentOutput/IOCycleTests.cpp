// The IO cycle on the scripted host clock: starting and stopping, zero time stamps to the tick,
// the IO operations, and all of it from several threads at once.

#include "ScriptedDriverTest.h"

#include <functional>
#include <thread>

namespace silentoutput_test {
namespace {

using IOCycleTest = ScriptedDriverTest;

// Well away from zero, so a stamp wrongly counted from host time 0 cannot match an expected one.
constexpr uint64_t kAnchor = 5'000'000'000;  // host time of the first start in most cases
constexpr uint64_t kMillisecond = 1'000'000; // ticks, on a 1/1 timebase
// A 125/3 timebase makes 500 ticks a frame, so a period is exactly 8192000 ticks.
constexpr uint64_t kExactPeriod = 8'192'000;

// Each stamp call moves the timeline on by at most one period, and only if that period's boundary
// has been reached. Every row gives the clock positions relative to the start and the stamp
// expected from each call in turn.
TEST_F(IOCycleTest, ZeroTimeStampsFollowTheHostClockOnePeriodAtATime)
{
    struct Call {
        uint64_t at; // ticks after the anchor
        double sample;
        uint64_t hostAfterAnchor;
    };
    struct Case {
        const char* what;
        uint32_t numerator, denominator;
        std::vector<Call> calls;
    };
    // At 48000 frames a second, 16384 frames last 341333333.3 ns, and the host time is rounded
    // down. A call at 700 ms has passed two boundaries (341333333 and 682666666), so a first call
    // there still answers sample 16384 and only the second answers 32768.
    const Case cases[] = {
        {"calls within each period",
         1,
         1,
         {{100 * kMillisecond, 0, 0}, {400 * kMillisecond, 16384, 341333333}, {700 * kMillisecond, 32768, 682666666}}},
        {"a late first call catches up one period per call",
         1,
         1,
         {{700 * kMillisecond, 16384, 341333333}, {700 * kMillisecond, 32768, 682666666}}},
        {"a boundary counts from its first tick", 1, 1, {{0, 0, 0}, {341333332, 0, 0}, {341333333, 16384, 341333333}}},
        {"five boundaries passed without a call",
         125,
         3,
         {{5 * kExactPeriod + 100, 16384, kExactPeriod},
          {5 * kExactPeriod + 100, 32768, 2 * kExactPeriod},
          {5 * kExactPeriod + 100, 49152, 3 * kExactPeriod},
          {5 * kExactPeriod + 100, 65536, 4 * kExactPeriod},
          {5 * kExactPeriod + 100, 81920, 5 * kExactPeriod},
          {6 * kExactPeriod - 1, 81920, 5 * kExactPeriod}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once for the test; it is run again here for each
        // row.
        SetUp();
        const DriverHost host = initialized(c.numerator, c.denominator);
        // The clock has to be set before the start, because the start takes its anchor from it.
        ScriptedPlatform::now = kAnchor;
        ASSERT_EQ(host.startIO(), 0);
        for (const Call& call : c.calls) {
            ScriptedPlatform::now = kAnchor + call.at;
            const DriverHost::TimeStamp stamp = host.zeroTimeStamp();
            SCOPED_TRACE("at anchor + " + std::to_string(call.at));
            EXPECT_EQ(stamp.status, 0);
            EXPECT_EQ(stamp.sampleTime, call.sample);
            EXPECT_EQ(stamp.hostTime, kAnchor + call.hostAfterAnchor);
            EXPECT_EQ(stamp.seed, 1u);
        }
        // Balances the row's start, so no client is carried over into the next row.
        EXPECT_EQ(host.stopIO(), 0);
    }
}

TEST_F(IOCycleTest, FirstStartAnchorsAndLastStopEndsRunning)
{
    const DriverHost host = initialized(125, 3);

    // Before any start the time stamps count from host time 0.
    ScriptedPlatform::now = kExactPeriod - 1;
    // One tick short of the first boundary, so no period is taken and the stamp stays at 0.
    EXPECT_EQ(host.zeroTimeStamp().hostTime, 0u);
    EXPECT_FALSE(host.isRunning());

    ScriptedPlatform::now = kAnchor;
    EXPECT_EQ(host.startIO(), 0);
    ScriptedPlatform::now = kAnchor + 3 * kExactPeriod; // a later start does not move the anchor
    // Three periods are due by now. Had this second start moved the anchor here, the stamps below
    // would begin at kAnchor + 3 * kExactPeriod instead of one period after the old anchor.
    EXPECT_EQ(host.startIO(), 0);
    // Two starts and one stop leave one client, so the device must still run.
    EXPECT_EQ(host.stopIO(), 0);
    EXPECT_TRUE(host.isRunning());
    EXPECT_EQ(host.zeroTimeStamp().hostTime, kAnchor + kExactPeriod);
    EXPECT_EQ(host.zeroTimeStamp().hostTime, kAnchor + 2 * kExactPeriod);

    EXPECT_EQ(host.stopIO(), 0);
    EXPECT_FALSE(host.isRunning());
    // The count must stay at zero here. If it dropped to -1, the next start would only bring it
    // back to 0 and the device would not count as running.
    EXPECT_EQ(host.stopIO(), 0) << "a stop without clients is harmless";
    EXPECT_FALSE(host.isRunning());
    // Stopped, the stamps still run on from the last anchor.
    EXPECT_EQ(host.zeroTimeStamp().sampleTime, 3 * 16384.0);

    // The next first start anchors afresh at its own time, from sample 0.
    ScriptedPlatform::now = kAnchor + 10 * kExactPeriod + 7;
    // The clock is seven ticks off the old timeline's grid, so the host time expected below can
    // only come from an anchor taken at this start.
    EXPECT_EQ(host.startIO(), 0);
    EXPECT_TRUE(host.isRunning());
    const DriverHost::TimeStamp restarted = host.zeroTimeStamp();
    EXPECT_EQ(restarted.sampleTime, 0.0);
    EXPECT_EQ(restarted.hostTime, kAnchor + 10 * kExactPeriod + 7);
    EXPECT_EQ(restarted.seed, 1u);
    EXPECT_EQ(host.stopIO(), 0);
    EXPECT_FALSE(host.isRunning());
}

TEST_F(IOCycleTest, OnlyTheFinalMixIsTakenAndAlwaysInPlace)
{
    const DriverHost host = initialized();
    const auto& fn = host.table();
    struct Case {
        uint32_t operation;
        Boolean willDo;
    };
    for (const Case& c :
         {Case{fourCharCode("rite"), 1}, Case{fourCharCode("read"), 0}, Case{fourCharCode("mixo"), 0}, Case{0, 0}}) {
        const uint32_t operation = c.operation;
        SCOPED_TRACE(codeText(operation));
        // Both flags begin at 7, a value the driver never answers, so a flag left unset fails the
        // checks. In place is answered 1 even for operations that are declined.
        Boolean willDo = 7;
        Boolean inPlace = 7;
        EXPECT_EQ(fn.WillDoIOOperation(driver, kDevice, 7, operation, &willDo, &inPlace), 0);
        EXPECT_EQ(willDo, c.willDo);
        EXPECT_EQ(inPlace, 1);
        // Both result pointers may be null; the call must still succeed.
        EXPECT_EQ(fn.WillDoIOOperation(driver, kDevice, 7, operation, nullptr, nullptr), 0);
    }
}

// One whole cycle as the audio server runs it: the mixed output goes in and comes back untouched.
TEST_F(IOCycleTest, FullCycleLeavesTheMixedOutputUntouched)
{
    const DriverHost host = initialized();
    const auto& fn = host.table();
    constexpr uint32_t kFrames = 512;
    // Two samples for each frame, so the buffers hold 1024 floats.
    std::vector<float> mix(2 * kFrames);
    std::vector<float> secondary(2 * kFrames);
    for (size_t i = 0; i < mix.size(); ++i) {
        // Values run from -0.5 to about 0.49 and none is exactly zero, because 97 is odd. A buffer
        // overwritten with silence would therefore differ in every sample.
        mix[i] = float(i % 97) / 97.0f - 0.5f;
        // The negated copy differs from the mix at every index, so copying either buffer over the
        // other would show as well.
        secondary[i] = -mix[i];
    }
    const std::vector<float> mixBefore = mix;
    const std::vector<float> secondaryBefore = secondary;

    ScriptedPlatform::now = kAnchor;
    ASSERT_EQ(host.startIO(), 0);
    for (int cycle = 0; cycle < 3; ++cycle) {
        ScriptedPlatform::now += 10 * kMillisecond;
        EXPECT_EQ(host.zeroTimeStamp().status, 0);
        Boolean willDo = 0;
        Boolean inPlace = 0;
        const uint32_t writeMix = kAudioServerPlugInIOOperationWriteMix;
        // The order is the one a host keeps: ask whether the operation is wanted, then begin, do
        // and end it, all between StartIO and StopIO.
        ASSERT_EQ(fn.WillDoIOOperation(driver, kDevice, 7, writeMix, &willDo, &inPlace), 0);
        ASSERT_EQ(willDo, 1);
        EXPECT_EQ(fn.BeginIOOperation(driver, kDevice, 7, writeMix, kFrames, nullptr), 0);
        EXPECT_EQ(
            fn.DoIOOperation(driver, kDevice, kStream, 7, writeMix, kFrames, nullptr, mix.data(), secondary.data()), 0);
        EXPECT_EQ(fn.EndIOOperation(driver, kDevice, 7, writeMix, kFrames, nullptr), 0);
    }
    EXPECT_EQ(host.stopIO(), 0);
    EXPECT_EQ(mix, mixBefore);
    EXPECT_EQ(secondary, secondaryBefore);
}

// Every IO entry refuses a foreign driver and any object but the device (and, for the operation
// itself, any stream but the output stream), and changes nothing when it does.
TEST_F(IOCycleTest, IOEntriesRefuseOtherObjects)
{
    const DriverHost host = initialized(125, 3);
    const auto& fn = host.table();
    ScriptedPlatform::now = kAnchor;
    ASSERT_EQ(host.startIO(), 0);
    // Two periods are now due and none is taken yet. The accepted stamp call at the end must
    // answer 16384; had a refused call consumed a period, it would answer 32768.
    ScriptedPlatform::now = kAnchor + 2 * kExactPeriod;

    float buffer[16] = {0.25f};
    // A copy of the interface pointer at another address. It leads to the same function table, so
    // the driver can refuse it only by comparing the reference itself, not what it points to.
    AudioServerPlugInDriverInterface* otherTable = *driver;
    const AudioServerPlugInDriverRef foreign = &otherTable;
    const uint32_t writeMix = kAudioServerPlugInIOOperationWriteMix;
    using Entry = std::function<OSStatus(AudioServerPlugInDriverRef, AudioObjectID)>;
    // Wraps each entry so that only the driver and the object vary; all other arguments are valid,
    // which leaves the refusal to those two alone.
    const std::pair<const char*, Entry> entries[] = {
        {"StartIO", [&](auto d, auto o) { return fn.StartIO(d, o, 7); }},
        {"StopIO", [&](auto d, auto o) { return fn.StopIO(d, o, 7); }},
        {"GetZeroTimeStamp",
         [&](auto d, auto o) {
             double s;
             uint64_t h, seed;
             return fn.GetZeroTimeStamp(d, o, 7, &s, &h, &seed);
         }},
        {"WillDoIOOperation",
         [&](auto d, auto o) {
             Boolean w = 7, p = 7;
             return fn.WillDoIOOperation(d, o, 7, writeMix, &w, &p);
         }},
        {"BeginIOOperation", [&](auto d, auto o) { return fn.BeginIOOperation(d, o, 7, writeMix, 8, nullptr); }},
        {"DoIOOperation",
         [&](auto d, auto o) { return fn.DoIOOperation(d, o, kStream, 7, writeMix, 8, nullptr, buffer, nullptr); }},
        {"EndIOOperation", [&](auto d, auto o) { return fn.EndIOOperation(d, o, 7, writeMix, 8, nullptr); }},
    };
    for (const auto& [name, entry] : entries) {
        SCOPED_TRACE(name);
        // The other two known objects, plus 0 and 4, which lie just outside the range of ids in
        // use.
        for (AudioObjectID object : {kPlugIn, kStream, 0u, 4u})
            EXPECT_EQ(entry(driver, object), kAudioHardwareBadObjectError) << "object " << object;
        EXPECT_EQ(entry(foreign, kDevice), kAudioHardwareBadObjectError);
    }
    for (AudioObjectID stream : {kPlugIn, kDevice, 0u, 4u})
        EXPECT_EQ(fn.DoIOOperation(driver, kDevice, stream, 7, writeMix, 8, nullptr, buffer, nullptr),
                  kAudioHardwareBadObjectError);

    // Still one client, and no period was taken by the refused calls.
    EXPECT_EQ(host.zeroTimeStamp().sampleTime, 16384.0);
    // One stop must be enough. A refused StartIO that had still been counted would leave the
    // device running after it.
    EXPECT_EQ(host.stopIO(), 0);
    EXPECT_FALSE(host.isRunning());
}

// Clients start, stop, stamp and mix from several threads while the clock runs; every stamp lies
// on the grid, each thread sees them in order, and the count of clients comes out right.
TEST_F(IOCycleTest, ConcurrentClientsKeepOneConsistentTimeline)
{
    const DriverHost host = initialized(125, 3);
    const auto& fn = host.table();
    ScriptedPlatform::now = kAnchor;
    ASSERT_EQ(host.startIO(), 0); // holds the anchor for the whole run

    constexpr int kClients = 4;
    constexpr int kRounds = 1500;
    // The client threads only record what they see in these flags; the main thread checks them
    // after the joins.
    std::atomic<int> clientsDone{0};
    std::atomic<bool> offGrid{false};
    std::atomic<bool> outOfOrder{false};
    std::atomic<bool> notRunning{false};
    std::atomic<bool> mixChanged{false};

    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        // The clock runs until every client has finished, so each client thread must reach its
        // increment of clientsDone or the joins below would never return.
        while (clientsDone.load() < kClients) {
            // A step is 2730666 ticks, just under a third of a period, so stamp calls fall both
            // inside periods and across boundaries.
            ScriptedPlatform::now.fetch_add(kExactPeriod / 3);
            std::this_thread::yield();
        }
    });
    for (int client = 0; client < kClients; ++client) {
        // The client number is captured by value, because the loop variable changes while the
        // threads run.
        threads.emplace_back([&, client] {
            std::vector<float> mix(64, float(client));
            // Below any sample time the driver answers, so the first round cannot count as out of
            // order.
            double lastSample = -1;
            for (int round = 0; round < kRounds; ++round) {
                fn.StartIO(driver, kDevice, client);
                double sample = 0;
                uint64_t hostTime = 0, seed = 0;
                fn.GetZeroTimeStamp(driver, kDevice, client, &sample, &hostTime, &seed);
                const auto period = uint64_t(sample / 16384.0);
                // The cast drops any fraction, so a sample time off the grid does not survive the
                // way back: 40000 gives period 2, and 2 * 16384 is 32768. On the grid, sample
                // 32768 must pair with kAnchor + 16384000. This relies on the main thread's
                // client, which keeps the count above zero so that no start here moves the anchor.
                if (double(period) * 16384.0 != sample || hostTime != kAnchor + period * kExactPeriod || seed != 1)
                    offGrid = true;
                // Equal stamps are allowed, since several calls can fall within one period.
                if (sample < lastSample)
                    outOfOrder = true;
                lastSample = sample;
                if (!host.isRunning())
                    notRunning = true;
                Boolean willDo = 0, inPlace = 0;
                fn.WillDoIOOperation(driver, kDevice, client, kAudioServerPlugInIOOperationWriteMix, &willDo, &inPlace);
                // 32 frames of two channels cover exactly the 64 samples of this thread's own
                // buffer.
                fn.DoIOOperation(driver, kDevice, kStream, client, kAudioServerPlugInIOOperationWriteMix, 32, nullptr,
                                 mix.data(), nullptr);
                if (mix != std::vector<float>(64, float(client)))
                    mixChanged = true;
                fn.StopIO(driver, kDevice, client);
            }
            ++clientsDone;
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_FALSE(offGrid);
    EXPECT_FALSE(outOfOrder);
    EXPECT_FALSE(notRunning) << "the holding client keeps the device running";
    EXPECT_FALSE(mixChanged);
    EXPECT_TRUE(host.isRunning());
    // Only the main thread's client is left, so this single stop has to end running.
    EXPECT_EQ(host.stopIO(), 0);
    EXPECT_FALSE(host.isRunning()) << "every start was matched by its stop";
}

} // namespace
} // namespace silentoutput_test
