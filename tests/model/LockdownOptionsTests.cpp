/*
 * Pins the default lockdown options and their JSON form: writing gives a fixed key order, while
 * reading takes keys in another order but refuses incomplete or mistyped input.
 */
#include "Orvane/model/values/LockdownOptions.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(LockdownOptions, JsonBothWays)
{
    const LockdownOptions initial;
    EXPECT_EQ(initial, (LockdownOptions{true, false, false}));
    const LockdownOptions o{false, true, true};
    EXPECT_EQ(json::dumpCompact(o.toJson()).value(),
              R"({"exclusiveAccess":false,"silenceMac":true,"runFocusShortcut":true})");
    EXPECT_EQ(LockdownOptions::fromJson(o.toJson()).value(), o);
    // Keys are found by name, so the shuffled order and the unknown "other" do not matter.
    EXPECT_EQ(LockdownOptions::fromJson(
                  Json::parse(R"({"runFocusShortcut":false,"other":3,"silenceMac":true,"exclusiveAccess":true})"))
                  .value(),
              (LockdownOptions{true, true, false}));

    // In turn: a missing key, a null, the number 1 for a boolean, and an array instead of an
    // object.
    for (const char* text : {R"({"exclusiveAccess":true,"silenceMac":false})",
                             R"({"exclusiveAccess":true,"silenceMac":false,"runFocusShortcut":null})",
                             R"({"exclusiveAccess":1,"silenceMac":false,"runFocusShortcut":false})", "[]"})
        EXPECT_FALSE(LockdownOptions::fromJson(Json::parse(text)).has_value()) << text;
}
