/*
 * Checks a chime setting in its three forms, a built-in tone, a custom file path and no chime, and
 * how each is written as text and shown to the operator. The built-in table comes first, because
 * ChimeChoice must give the same names and emergency flags as the tone it holds. Parsing is then
 * checked in both directions, with text that fits neither prefixed form ending as no chime instead
 * of an error. The last test covers names for custom files, inequality and use as a hash key.
 */
#include "Orvane/model/values/ChimeChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

using namespace orvane;

TEST(BuiltInChime, WordsNamesAndEmergencyTones)
{
    struct Row {
        BuiltInChime chime;
        const char* raw;
        const char* name;
        bool emergency;
    };
    const Row rows[] = {
        {BuiltInChime::twoTone, "twoTone", "Two-tone chime", false},
        {BuiltInChime::threeToneRising, "threeToneRising", "Three-tone rising chime", false},
        {BuiltInChime::singleBell, "singleBell", "Single bell chime", false},
        {BuiltInChime::alertWhoop, "alertWhoop", "Rising alert (whoop)", false},
        {BuiltInChime::attention3, "attention3", "Emergency attention tone (3 s)", true},
        {BuiltInChime::attention8, "attention8", "Emergency attention tone (8 s)", true},
    };
    // The loop below indexes kAllBuiltInChimes by row number, so the sizes must agree before it
    // runs. A new tone needs a row here, at its place in the menu.
    ASSERT_EQ(kAllBuiltInChimes.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(kAllBuiltInChimes[i], r.chime); // menu order
        EXPECT_EQ(rawValue(r.chime), r.raw);
        EXPECT_EQ(builtInChimeFromRaw(r.raw), r.chime);
        EXPECT_EQ(displayName(r.chime), r.name);
        EXPECT_EQ(isEmergencyTone(r.chime), r.emergency);
        EXPECT_EQ(ChimeChoice::builtIn(r.chime).displayName(), r.name);
        EXPECT_EQ(ChimeChoice::builtIn(r.chime).isEmergencyTone(), r.emergency);
    }
    // Raw words match exactly. Letter case, a blank at either end or inside, and empty text give
    // no value instead of the nearest tone.
    for (const char* bad : {"TwoTone", "twoTone ", " twoTone", "", "attention 8"})
        EXPECT_FALSE(builtInChimeFromRaw(bad).has_value()) << bad;
}

TEST(ChimeChoice, ParsesChimeStrings)
{
    struct Row {
        std::string text;
        ChimeChoice parsed;
        std::string writtenBack;
    };
    // The prefix is case-sensitive and must start the text. What follows "custom:" is kept as it
    // is, blanks and colons included, so "custom:builtin:twoTone" is a file path and not a tone.
    // An unknown tone is written back as "none", so its old text does not survive a read and
    // write.
    const Row rows[] = {
        {"builtin:twoTone", ChimeChoice::builtIn(BuiltInChime::twoTone), "builtin:twoTone"},
        {"builtin:attention8", ChimeChoice::builtIn(BuiltInChime::attention8), "builtin:attention8"},
        {"builtin:TwoTone", ChimeChoice::none(), "none"},
        {"builtin:", ChimeChoice::none(), "none"},
        {"builtin:bogus", ChimeChoice::none(), "none"},
        {"builtin:twoTone ", ChimeChoice::none(), "none"},
        {"Builtin:twoTone", ChimeChoice::none(), "none"},
        {"BUILTIN:twoTone", ChimeChoice::none(), "none"},
        {" builtin:twoTone", ChimeChoice::none(), "none"},
        {"custom:", ChimeChoice::custom(""), "custom:"},
        {"custom:Chimes/Door bell.caf", ChimeChoice::custom("Chimes/Door bell.caf"), "custom:Chimes/Door bell.caf"},
        {"custom:builtin:twoTone", ChimeChoice::custom("builtin:twoTone"), "custom:builtin:twoTone"},
        {"custom: a:b ", ChimeChoice::custom(" a:b "), "custom: a:b "},
        {"Custom:x.caf", ChimeChoice::none(), "none"},
        {"", ChimeChoice::none(), "none"},
        {"none", ChimeChoice::none(), "none"},
        {"None", ChimeChoice::none(), "none"},
        {"twoTone", ChimeChoice::none(), "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const ChimeChoice c = ChimeChoice::parse(r.text);
        EXPECT_EQ(c, r.parsed);
        EXPECT_EQ(c.raw(), r.writtenBack);
        // This holds even where the text changes: "builtin:bogus" reads as no chime, is written as
        // "none" and reads as no chime again.
        EXPECT_EQ(ChimeChoice::parse(c.raw()), c);
    }
}

TEST(ChimeChoice, CustomDisplayNamesAndEquality)
{
    // The name is the last part of the path without its last extension, so "Chimes/a.b.caf" shows
    // "a.b". A slash at the end is ignored.
    const std::pair<const char*, const char*> names[] = {
        {"Chimes/Door bell.caf", "Your chime: Door bell"},
        {"Chimes/a.b.caf", "Your chime: a.b"},
        {"", "Your chime: "},
        {"bell", "Your chime: bell"},
        {"Chimes/sub/", "Your chime: sub"},
    };
    for (auto [path, shown] : names)
        EXPECT_EQ(ChimeChoice::custom(path).displayName(), shown) << path;
    EXPECT_EQ(ChimeChoice::none().displayName(), "No chime");

    // A file that shares its name with an emergency tone is still an ordinary custom chime.
    EXPECT_FALSE(ChimeChoice::custom("Chimes/attention8.caf").isEmergencyTone());
    EXPECT_FALSE(ChimeChoice::none().isEmergencyTone());
    EXPECT_NE(ChimeChoice::custom("Chimes/A.caf"), ChimeChoice::custom("Chimes/a.caf"));
    EXPECT_NE(ChimeChoice::builtIn(BuiltInChime::twoTone), ChimeChoice::builtIn(BuiltInChime::singleBell));

    // Hashing follows equality: the same choice twice is one entry, letter case tells paths apart.
    std::unordered_set<ChimeChoice> set;
    for (const char* text :
         {"builtin:twoTone", "builtin:twoTone", "none", "", "custom:a.caf", "custom:A.caf", "custom:builtin:twoTone"})
        set.insert(ChimeChoice::parse(text));
    // Seven texts give five entries: twoTone is inserted twice, "none" and "" both parse to no
    // chime, and the three custom paths differ.
    EXPECT_EQ(set.size(), 5u);
}
