/*
 * These tests cover how power and sleep facts about the host are gathered: a tool's output is
 * taken as text, parsed into name and value strings, and turned into optional facts. The stages
 * are checked separately, with simulated sources in place of the real system. A value that cannot
 * be read ends as an empty optional in most places, so the tables pair good input with near
 * misses. The background variant needs a running event loop to deliver its answer.
 */
#include "Orvane/devices/HostChecks.h"
#include "Orvane/platform/sim/SimulatedHostSleepSettings.h"
#include "Orvane/platform/sim/SimulatedPowerSources.h"
#include "Orvane/platform/sim/SimulatedProcessRunner.h"
#include "platform/PulseTestServer.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Settings = std::map<std::string, std::string>;

// A line counts if it begins with a space. The words before the first integer form the name, that
// integer is the value and the rest is ignored, so " sleep 1 (sleep prevented by coreaudiod)"
// gives sleep = 1. Values stay text, sign included. A number too large for 64 bits is taken as
// part of the name, and the next integer becomes the value.
TEST(HostChecks, ParsePmset)
{
    struct Case {
        const char* what;
        std::string text;
        Settings expected;
    };
    const std::vector<Case> cases{
        {"a listing",
         "System-wide power settings:\nCurrently in use:\n standby              1\n Sleep On Power Button 1\n"
         " sleep                1 (sleep prevented by coreaudiod)\n autorestart          0\n",
         {{"standby", "1"}, {"Sleep On Power Button", "1"}, {"sleep", "1"}, {"autorestart", "0"}}},
        {"lines not beginning with a space", "sleep 10\nautorestart 1\n\tsleep 3\n", {}},
        {"first piece a number", " 10 sleep\n 5\n", {}},
        {"no number at all", " hibernatefile /var/vm/sleepimage\n", {}},
        {"later line wins", " sleep 10\n sleep 0\n", {{"sleep", "0"}}},
        {"signs and blanks between words",
         " womp   +1\n ttyskeepawake  -2\n",
         {{"womp", "+1"}, {"ttyskeepawake", "-2"}}},
        {"value beyond 64 bits is no number", " sleep 99999999999999999999 3\n", {{"sleep 99999999999999999999", "3"}}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostChecks::parsePmset(c.text), c.expected) << c.what;
}

// One optional sign and then digits to the end of the text, nothing else. The two 64-bit limits
// are both readable, and one past the upper limit gives no value instead of wrapping.
TEST(HostChecks, ReadsIntegersTheStrictWay)
{
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
        {"0", 0},
        {"+7", 7},
        {"-7", -7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1.5", std::nullopt},
        {" 1", std::nullopt},
        {"1x", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(HostChecks::readInteger(text), expected) << text;
}

TEST(HostChecks, ReadTurnsTheSettingsIntoFacts)
{
    using Types = std::optional<std::vector<std::optional<std::string>>>;
    struct Case {
        const char* what;
        Types power;
        Settings settings;
        HostChecks expected;
    };
    // A missing setting and an unusable one differ by field: autorestart "yes" counts as false,
    // while no autorestart at all stays unknown. A sleep value of "1.5" is unknown, as if it were
    // missing. A UPS is not an internal battery, and a source without a type is passed over.
    const std::vector<Case> cases{
        {"laptop that never sleeps and restarts",
         Types{{"AC Power", "InternalBattery"}},
         {{"sleep", "0"}, {"autorestart", "1"}},
         {true, 0, true}},
        {"desktop with a UPS", Types{{"UPS"}}, {{"sleep", "10"}, {"autorestart", "0"}}, {false, 10, false}},
        {"source without a type",
         Types{{std::nullopt, "Mains"}},
         {{"autorestart", "yes"}},
         {false, std::nullopt, false}},
        {"no power information, no settings", std::nullopt, {}, {false, std::nullopt, std::nullopt}},
        {"unreadable sleep value",
         Types{std::vector<std::optional<std::string>>{}},
         {{"sleep", "1.5"}},
         {false, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SimulatedPowerSources power;
        power.types = c.power;
        SimulatedHostSleepSettings sleep;
        sleep.values = c.settings;
        EXPECT_EQ(HostChecks::read(power, sleep), c.expected) << c.what;
    }
}

TEST(HostChecks, ReadInBackgroundAnswersOnTheCallersThread)
{
    // The answer comes back through the event loop, which needs an application object.
    test::coreApplication();
    SimulatedPowerSources power;
    power.types = std::vector<std::optional<std::string>>{"InternalBattery"};
    SimulatedHostSleepSettings sleep;
    sleep.values = {{"sleep", "3"}};
    QObject context;
    std::optional<HostChecks> result;
    Qt::HANDLE answeredOn = nullptr;
    HostChecks::readInBackground(power, sleep, &context, [&](HostChecks checks) {
        result = checks;
        answeredOn = QThread::currentThreadId();
    });
    // Waiting this way keeps processing events; a plain blocking wait on this thread would hold up
    // the very answer it waits for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    EXPECT_EQ(*result, (HostChecks{true, 3, std::nullopt}));
    EXPECT_EQ(answeredOn, QThread::currentThreadId());
}

TEST(HostChecks, RunToolGivesStandardOutputAsUtf8OrNothing)
{
    SimulatedProcessRunner runner;
    std::string output;
    // The script captures output by reference, so assigning to it below changes what the next run
    // prints.
    runner.script("/usr/bin/tool", [&](const std::vector<std::string>&) {
        return ProcessResult{ProcessResult::End::finished, 3, output, "ignored", {}};
    });
    output = " sleep 1 (caf\xc3\xa9)\n";
    EXPECT_EQ(HostChecks::runTool(runner, "/usr/bin/tool", {"-g"}), output) << "the exit status is not looked at";
    EXPECT_EQ(runner.calls().back(), (std::vector<std::string>{"/usr/bin/tool", "-g"}));
    // 0xE9 is a lone Latin-1 letter here, not valid UTF-8, so the whole output is refused.
    output = " sleep 1 (caf\xe9)\n";
    EXPECT_EQ(HostChecks::runTool(runner, "/usr/bin/tool", {"-g"}), std::nullopt);
    output = "\xed\xa0\x80"; // a surrogate written as UTF-8
    EXPECT_EQ(HostChecks::runTool(runner, "/usr/bin/tool", {}), std::nullopt);
    EXPECT_EQ(HostChecks::runTool(runner, "/usr/bin/missing", {}), std::nullopt);
}

} // namespace
} // namespace orvane
