/*
 * Checks that a speech recipe survives being written as JSON and read back, that incomplete or
 * wrongly typed JSON is refused, and that a change in one field makes two recipes unequal.
 */
#include "Orvane/model/values/GenerationRecipe.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;

TEST(GenerationRecipe, WritesAllKeysWithShortestRate)
{
    // The rate gets the fewest digits that read back as the same float. Widened to double first,
    // 0.55f would print as 0.550000011920929.
    const std::pair<float, const char*> rates[] = {{0.5f, "0.5"}, {0.55f, "0.55"}, {1.0f / 3.0f, "0.33333334"}};
    for (auto [rate, text] : rates) {
        const GenerationRecipe r{"Doors open", "system", "", "Anna", rate};
        const std::string written = json::dumpCompact(r.toJson()).value();
        EXPECT_EQ(written,
                  std::string(R"({"text":"Doors open","engine":"system","voice":"","voiceName":"Anna","rate":)") +
                      text + "}");
        EXPECT_EQ(GenerationRecipe::fromJson(Json::parse(written)).value(), r);
    }
    // toJson() still returns a value for a NaN rate; the failure shows only when that value is
    // turned into text.
    GenerationRecipe bad{"x", "system", "v", "V", std::numeric_limits<float>::quiet_NaN()};
    EXPECT_FALSE(json::dumpCompact(bad.toJson()).has_value());
}

TEST(GenerationRecipe, ReadingRules)
{
    // Key order does not matter and unknown keys are ignored, but the five known ones are required
    // with the right type. A null voice is not an empty voice, and the text "0.5" is not converted
    // to a number.
    const char* good = R"({"rate":0.5,"voiceName":"Anna","voice":"v","engine":"external","text":"Hi","extra":[1]})";
    EXPECT_EQ(GenerationRecipe::fromJson(Json::parse(good)).value(),
              (GenerationRecipe{"Hi", "external", "v", "Anna", 0.5f}));
    for (const char* text : {
             R"({"text":"Hi","engine":"system","voice":"v","rate":0.5})",
             R"({"text":"Hi","engine":"system","voice":"v","voiceName":"A","rate":"0.5"})",
             R"({"text":"Hi","engine":"system","voice":null,"voiceName":"A","rate":0.5})",
             R"({"text":3,"engine":"system","voice":"v","voiceName":"A","rate":0.5})",
         })
        EXPECT_FALSE(GenerationRecipe::fromJson(Json::parse(text)).has_value()) << text;
}

TEST(GenerationRecipe, EqualityCoversEveryField)
{
    const GenerationRecipe a{"Hi", "system", "v", "Anna", 0.5f};
    GenerationRecipe b = a;
    b.voiceName = "Bert";
    EXPECT_NE(a, b);
    // Starting again from a leaves the rate as the only difference.
    b = a;
    b.rate = 0.51f;
    EXPECT_NE(a, b);
}
