// The operator log and the volunteer lock, on a fake clock.

#include "Orvane/app/AppLog.h"
#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/SystemLog.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <openssl/sha.h>

using namespace orvane;
using namespace std::chrono_literals;

// 1001 lines go in and 500 stay, so the oldest one left is number 502. The mirror has no such
// limit and receives them all.
TEST(AppLog, KeepsTheNewest500AndMirrorsEachLineUnchanged)
{
    FakeClock clock;
    AppLog log(clock);
    std::vector<std::string> mirrored;
    // The sink is set for the whole process and refers to a local vector, so it must be taken out
    // again before the test can return. The text is copied because a view does not own its
    // characters.
    setSystemLogSink([&](std::string_view category, std::string_view text) {
        if (category == "console")
            mirrored.emplace_back(text);
    });
    for (int i = 1; i <= 1000; ++i)
        log.add("line " + std::to_string(i));
    // Holds printf directives, so a log that used the text as a format string would change it.
    log.add("100% %s %n");
    setSystemLogSink({});
    ASSERT_EQ(log.lines().size(), 500u);
    EXPECT_EQ(log.lines().front().text, "line 502");
    EXPECT_EQ(log.lines().back().text, "100% %s %n");
    EXPECT_EQ(mirrored.back(), "100% %s %n");
    EXPECT_EQ(mirrored.size(), 1001u);
}

class VolunteerLockTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Stored inside dir, so dir must be declared first; likewise the clock before the executor.
    Defaults defaults{std::filesystem::path(dir.path().toStdString()) / "defaults.json"};
    FakeClock clock;
    FakeExecutor executor{clock};
};

TEST_F(VolunteerLockTest, CodeRuleAndStoredHash)
{
    VolunteerLock lock(defaults, executor);
    // The rule is exactly four ASCII digits: other lengths, letters, a leading blank and
    // full-width digits are refused, and a refusal stores nothing.
    for (const char* bad : {"123", "12345", "12a4", " 123", "", "１２３４"}) {
        EXPECT_FALSE(lock.setCode(bad)) << bad;
        EXPECT_FALSE(lock.hasCode());
    }
    ASSERT_TRUE(lock.setCode("0815"));
    EXPECT_TRUE(lock.hasCode());
    // Computed independently: SHA-256 of the salt text and the digits, lower-case hex.
    const std::string input = "plimsoket-harbinmox:0815";
    unsigned char digest[32];
    SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
    // 64 hex digits and the closing zero, which each snprintf writes and the next one overwrites.
    char hex[65];
    for (int i = 0; i < 32; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(defaults.stringValue(VolunteerLock::kKey), std::string(hex));
    EXPECT_TRUE(VolunteerLock(defaults, executor).hasCode());
}

TEST_F(VolunteerLockTest, LockedWhileLiveUntilTheCodeThenTenMinutes)
{
    VolunteerLock lock(defaults, executor);
    lock.setArmed(true);
    EXPECT_FALSE(lock.isLocked()); // no code: never locked
    EXPECT_TRUE(lock.unlock("anything"));
    lock.setArmed(false);

    ASSERT_TRUE(lock.setCode("2468"));
    lock.setArmed(true);
    EXPECT_TRUE(lock.isLocked());
    EXPECT_FALSE(lock.unlock("1357"));
    EXPECT_TRUE(lock.isLocked());
    EXPECT_TRUE(lock.unlock("2468"));
    EXPECT_FALSE(lock.isLocked());
    executor.advance(300s);
    EXPECT_TRUE(lock.unlock("2468")); // restarts the ten minutes
    // 599 seconds after the second unlock, 899 after the first, it is still open. One more second
    // makes exactly 600 and locks it, which also shows that the new code did not restart the time.
    executor.advance(599s);
    EXPECT_FALSE(lock.isLocked());
    ASSERT_TRUE(lock.setCode("1111")); // a new code keeps it unlocked
    EXPECT_FALSE(lock.isLocked());
    executor.advance(1s);
    EXPECT_TRUE(lock.isLocked());

    // Unlocked, Standby, Live again: locked at once.
    EXPECT_TRUE(lock.unlock("1111"));
    lock.setArmed(false);
    lock.setArmed(true);
    EXPECT_TRUE(lock.isLocked());
    // Without a code there is nothing to lock, even while armed, and any input is accepted.
    lock.clearCode();
    EXPECT_FALSE(lock.isLocked());
    EXPECT_TRUE(lock.verify("9999"));
}
