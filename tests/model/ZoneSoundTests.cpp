/*
 * Checks how a zone's sound is turned into JSON text and back. The default sound is stored as no
 * text at all, and no text reads back as the default. Text that lacks a required key or holds a
 * wrong type gives the whole default sound, never a partly read one, and a sound with a value that
 * is not finite is not stored.
 */
#include "Orvane/model/sound/ZoneSound.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;

TEST(ZoneSound, DefaultSoundStoresNothing)
{
    const ZoneSound s;
    EXPECT_EQ(s.levelDB, 0);
    EXPECT_FALSE(s.eqOn);
    EXPECT_EQ(s.eqGains, std::vector<double>(7, 0.0));
    EXPECT_FALSE(s.lowCut);
    EXPECT_FALSE(s.compressorOn);
    EXPECT_EQ(s.compressorThresholdDB, -18);
    EXPECT_FALSE(s.chimeRaw.has_value());

    EXPECT_FALSE(ZoneSound::storedData(s).has_value());
    EXPECT_EQ(ZoneSound::fromStoredData(std::nullopt), s);
    ZoneSound negativeZero;
    // -0.0 compares equal to 0, so it counts as the default although its printed form would
    // differ.
    negativeZero.levelDB = -0.0;
    EXPECT_FALSE(ZoneSound::storedData(negativeZero).has_value());
}

TEST(ZoneSound, StoredFormRoundTrips)
{
    ZoneSound s;
    s.chimeRaw = "builtin:twoTone";
    const auto data = ZoneSound::storedData(s);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data,
              R"({"levelDB":0.0,"eqOn":false,"eqGains":[0.0,0.0,0.0,0.0,0.0,0.0,0.0],"lowCut":false,)"
              R"("compressorOn":false,"compressorThresholdDB":-18.0,"chimeRaw":"builtin:twoTone"})");
    EXPECT_EQ(ZoneSound::fromStoredData(data), s);

    ZoneSound odd{-6.5, true, {1.5, -2}, true, true, -24, std::nullopt};
    const auto oddData = ZoneSound::storedData(odd);
    ASSERT_TRUE(oddData.has_value());
    EXPECT_EQ(oddData->find("chimeRaw"), std::string::npos);
    EXPECT_EQ(ZoneSound::fromStoredData(oddData), odd); // any number of gains reads back
    EXPECT_NE(odd, ZoneSound{});
}

TEST(ZoneSound, UnreadableDataIsTheDefaultSound)
{
    // The closing brace is left off so that each check can append further keys before it.
    const std::string full = R"({"levelDB":-3,"eqOn":true,"eqGains":[1,2,3,4,5,6,7],"lowCut":true,)"
                             R"("compressorOn":true,"compressorThresholdDB":-20)";
    const ZoneSound read = ZoneSound::fromStoredData(full + "}");
    EXPECT_EQ(read, (ZoneSound{-3, true, {1, 2, 3, 4, 5, 6, 7}, true, true, -20, std::nullopt}));
    EXPECT_EQ(ZoneSound::fromStoredData(full + R"(,"chimeRaw":null})"), read);
    EXPECT_EQ(ZoneSound::fromStoredData(full + R"(,"chimeRaw":"none","later":1})").chimeRaw, "none");

    const ZoneSound defaults;
    // Each key except chimeRaw is required: removing any one of them discards the other values
    // too.
    for (const char* key : {"levelDB", "eqOn", "eqGains", "lowCut", "compressorOn", "compressorThresholdDB"}) {
        Json j = Json::parse(full + "}");
        j.erase(key);
        EXPECT_EQ(ZoneSound::fromStoredData(j.dump()), defaults) << key;
    }
    for (
        const char* text :
        {"", "{", "[]", R"({"levelDB":"0"})",
         R"({"levelDB":0,"eqOn":true,"eqGains":[1,"x"],"lowCut":true,"compressorOn":true,"compressorThresholdDB":-20})",
         R"({"levelDB":0,"eqOn":1,"eqGains":[],"lowCut":true,"compressorOn":true,"compressorThresholdDB":-20})"})
        EXPECT_EQ(ZoneSound::fromStoredData(std::string(text)), defaults) << text;
}

TEST(ZoneSound, NonFiniteSoundStoresNothing)
{
    ZoneSound s;
    // NaN is unequal even to itself, so this sound differs from the default; that it stores
    // nothing therefore comes from the value not being finite.
    s.levelDB = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(s, ZoneSound{});
    EXPECT_FALSE(ZoneSound::storedData(s).has_value());
    ZoneSound gains;
    gains.eqGains[2] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(ZoneSound::storedData(gains).has_value());
}
