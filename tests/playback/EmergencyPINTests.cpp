/*
 * Checks how the emergency PIN is stored, verified and locked, and what its settings page shows.
 * The PIN object keeps its salt and hash in a Defaults file, while the count of wrong tries and
 * the lock-out live in the object itself. That is why a second object over the same defaults
 * stands for a restart: it knows the PIN but not the tries. Each check is handed its time, so the
 * tests move past a lock-out by adding seconds to t0 instead of waiting.
 */
#include "Orvane/base/Defaults.h"
#include "Orvane/base/Sha256.h"
#include "Orvane/playback/EmergencyPIN.h"
#include "Orvane/playback/EmergencyPINSettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <openssl/evp.h>

using namespace orvane;
using namespace std::chrono_literals;
using Kind = EmergencyPIN::Result::Kind;

namespace {

// The members depend on their order: file is built from dir, and defaults from file. t0 is a fixed
// moment 40 years of 365 days after the clock's epoch, so results don't depend on when the test
// runs.
class EmergencyPINTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "defaults.json";
    Defaults defaults{file};
    TimePoint t0 = TimePoint{} + std::chrono::hours(24 * 365 * 40);
};

} // namespace

TEST(EmergencyPINForm, FourToSixAsciiDigits)
{
    // The length counts bytes and the digits must be ASCII: "12 34" has an allowed length but
    // holds a space, and the four full-width digits take twelve bytes.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1234", true},   {"12345", true},    {"123456", true},
        {"123", false},   {"1234567", false}, {"12a4", false},
        {"12 34", false}, {"", false},        {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94", false}, // full-width
    };
    for (const auto& [pin, valid] : cases)
        EXPECT_EQ(EmergencyPIN::isValidForm(pin), valid) << pin;
}

TEST_F(EmergencyPINTest, NothingStoredAnswersNotSetAndCountsNothing)
{
    EmergencyPIN pin(defaults);
    EXPECT_FALSE(pin.isSet());
    // Seven tries are more than the five that lock, so a count kept while no PIN is set would show
    // up as a lock-out.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(pin.check("0000", t0).kind, Kind::notSet);
    EXPECT_FALSE(pin.lockedUntil());
}

TEST_F(EmergencyPINTest, StoredAsSaltedDerivedHashNeverThePinOrItsPlainDigest)
{
    EmergencyPIN pin(defaults);
    ASSERT_TRUE(pin.set("4711"));
    EXPECT_TRUE(pin.isSet());
    const std::string stored = *defaults.stringValue(EmergencyPIN::kHashKey);
    const std::string salt = *defaults.stringValue(EmergencyPIN::kSaltKey);
    // 32 bytes written as lowercase hex give 64 characters.
    EXPECT_EQ(stored.size(), 64u);
    EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos);
    // EmergencyPIN::hash is the older fixed-salt form, which a newly set PIN must not be stored
    // in.
    EXPECT_NE(stored, EmergencyPIN::hash("4711"));

    // Computed independently: PBKDF2-HMAC-SHA256 over the salt text, 32 bytes.
    unsigned char key[32];
    // The salt goes in as the characters of its stored text, not decoded into bytes first. The 4
    // is the length of the PIN, and the call returns 1 on success.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC("4711", 4, reinterpret_cast<const unsigned char*>(salt.data()),
                                static_cast<int>(salt.size()), EmergencyPIN::kIterations, EVP_sha256(), 32, key),
              1);
    Sha256Digest asDigest;
    std::copy(std::begin(key), std::end(key), asDigest.begin());
    EXPECT_EQ(stored, sha256Hex(asDigest));

    // Same PIN twice: same hash (one salt per installation); it survives a restart.
    ASSERT_TRUE(pin.set("4711"));
    EXPECT_EQ(*defaults.stringValue(EmergencyPIN::kHashKey), stored);
    Defaults reopened(file);
    EmergencyPIN again(reopened);
    EXPECT_TRUE(again.isSet());
    EXPECT_EQ(again.check("4711", t0).kind, Kind::ok);
    // A refused PIN leaves the stored hash as it was, so the old PIN stays valid.
    EXPECT_FALSE(pin.set("12a4"));
    EXPECT_EQ(*defaults.stringValue(EmergencyPIN::kHashKey), stored);
}

TEST_F(EmergencyPINTest, OlderFixedSaltFormStillVerifiesAndIsUpgraded)
{
    // The older form, computed here from its definition.
    const std::string legacy = sha256Hex(sha256("kvoltramidusanx-wharfline:2468"));
    EXPECT_EQ(EmergencyPIN::hash("2468"), legacy);
    defaults.set(EmergencyPIN::kHashKey, legacy);
    EmergencyPIN pin(defaults);
    // A wrong PIN must not rewrite the older hash. The upgrade waits for a successful check, the
    // moment when the plain PIN is known and can be hashed anew.
    EXPECT_EQ(pin.check("1357", t0).kind, Kind::wrong);
    EXPECT_EQ(*defaults.stringValue(EmergencyPIN::kHashKey), legacy);
    EXPECT_EQ(pin.check("2468", t0).kind, Kind::ok);
    EXPECT_NE(*defaults.stringValue(EmergencyPIN::kHashKey), legacy);
    // Both answers are now checked against the upgraded hash.
    EXPECT_EQ(pin.check("2468", t0).kind, Kind::ok);
    EXPECT_EQ(pin.check("1357", t0).kind, Kind::wrong);
}

TEST_F(EmergencyPINTest, FiveWrongTriesLockForAMinuteAndARightOneResetsTheCount)
{
    EmergencyPIN pin(defaults);
    ASSERT_TRUE(pin.set("1234"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pin.check("9999", t0).kind, Kind::wrong);
    EXPECT_EQ(pin.check("1234", t0).kind, Kind::ok);
    // Three wrong tries came before the right one and four follow. Without the reset the second of
    // these four would be the fifth in all and would lock. With it, the fifth in a row locks, and
    // that try itself answers locked instead of wrong.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pin.check("9999", t0).kind, Kind::wrong);
    EXPECT_EQ(pin.check("9999", t0), EmergencyPIN::Result::locked(t0 + 60s));
    EXPECT_EQ(pin.lockedUntil(), t0 + 60s);
    // During the lock-out even the right PIN is not compared; a new PIN does not end it.
    EXPECT_EQ(pin.check("1234", t0 + 30s), EmergencyPIN::Result::locked(t0 + 60s));
    ASSERT_TRUE(pin.set("5678"));
    EXPECT_EQ(pin.check("5678", t0 + 59s), EmergencyPIN::Result::locked(t0 + 60s));
    // The lock-out ended at t0 + 60s, so the PIN is compared again. The answer is wrong and not
    // locked, so one more miss after the lock-out does not start another at once.
    EXPECT_EQ(pin.check("0000", t0 + 61s).kind, Kind::wrong);
    EXPECT_EQ(pin.check("5678", t0 + 62s).kind, Kind::ok);
    EXPECT_FALSE(pin.lockedUntil());

    // A restart clears the count and the lock-out.
    for (int i = 0; i < 5; ++i)
        pin.check("0000", t0 + 70s);
    // The hash comes from the defaults, but the five wrong tries stayed with the old object, so
    // the right PIN passes one second later.
    EmergencyPIN restarted(defaults);
    EXPECT_EQ(restarted.check("5678", t0 + 71s).kind, Kind::ok);
}

TEST_F(EmergencyPINTest, SettingsPageTexts)
{
    EmergencyPIN pin(defaults);
    EmergencyPINSettings page(pin);
    EXPECT_EQ(page.statusText(), "Not set");
    EXPECT_EQ(page.entryHeader(), "Set a PIN");
    EXPECT_EQ(page.submitTitle(), "Set PIN");
    EXPECT_FALSE(page.submitEnabled());
    EXPECT_FALSE(page.removeVisible());

    struct Case {
        std::string first, second, message;
        bool cleared;
    };
    // The rows run in order on one page, and the last one stores the PIN. "1234" and "5678" are
    // both well formed and fail for differing; "12" twice matches and fails for its length. The
    // fields are emptied on success and keep their text after a refusal.
    const std::vector<Case> cases = {
        {"1234", "5678", "The two PINs don't match.", false},
        {"12", "12", "Use 4 to 6 digits.", false},
        {"1234", "1234", "Saved.", true},
    };
    for (const Case& c : cases) {
        page.newPIN = c.first;
        page.again = c.second;
        page.submit();
        EXPECT_EQ(page.message(), c.message);
        EXPECT_EQ(page.newPIN.empty(), c.cleared) << c.message;
    }
    EXPECT_EQ(page.statusText(), "Set");
    EXPECT_EQ(page.entryHeader(), "Change the PIN");
    EXPECT_EQ(page.submitTitle(), "Change PIN");
    EXPECT_TRUE(page.removeVisible());

    // Removing goes through to the PIN object, so a check with the former PIN answers notSet, not
    // wrong.
    page.removePIN();
    EXPECT_FALSE(pin.isSet());
    EXPECT_EQ(page.message(), "Removed: emergency tones can't play on the PA now.");
    EXPECT_EQ(pin.check("1234", t0).kind, Kind::notSet);
}
