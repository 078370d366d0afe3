/*
 * Checks how sound presets are named, saved, listed and read back. The folder tests build a store
 * on a temporary directory, ask it for a file path, write a preset there and list the folder
 * again, while a log sink collects what the listing reports. The reading tests work on JSON alone,
 * starting from a valid preset and spoiling one part of it. Two kinds of bad input are kept apart:
 * a wrong structure is refused, while a number outside its range is moved to the nearest limit.
 */
#include "Orvane/model/sound/PresetStore.h"

#include "Orvane/base/FileIO.h"
#include "Orvane/base/SystemLog.h"

#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty directory and its own list of log lines. The members build on one
// another, temp then root then folder, and are initialised in the order they are declared, so that
// order must stay.
struct PresetFolder : ::testing::Test {
    QTemporaryDir temp;
    fs::path root{temp.path().toStdString()};
    // Not created here. The store makes it, parents included, when it is constructed.
    fs::path folder = root / "Library" / "Presets";
    std::vector<std::string> logLines;

    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // The sink holds a pointer to this fixture, so TearDown has to take it away again.
        // Otherwise a line logged after the test would be written into a destroyed object.
        setSystemLogSink([this](std::string_view, std::string_view text) { logLines.emplace_back(text); });
    }
    void TearDown() override { setSystemLogSink({}); }

    static PresetStore::Preset preset(std::string name, double masterGainDB = 0)
    {
        ProcessingChain chain = ProcessingChain::flat();
        chain.masterGainDB = masterGainDB;
        return {std::move(name), chain, false};
    }
    // Keeps the order in which the store lists them, so a test can check the sorting too.
    std::vector<std::string> listedNames(const PresetStore& store) const
    {
        std::vector<std::string> names;
        for (const auto& p : store.userPresets())
            names.push_back(p.name);
        return names;
    }
};

} // namespace

TEST(PresetStoreBuiltIns, FourGraphicPresets)
{
    struct Row {
        const char* name;
        // One gain for each of the seven graphic bands, in dB from the lowest frequency up.
        std::vector<double> gains;
        // The high-pass frequency in Hz. Without a value, the high-pass band stays in the chain
        // but is bypassed.
        std::optional<double> lowCut;
        double masterGainDB;
    };
    const Row rows[] = {
        {"Flat", {0, 0, 0, 0, 0, 0, 0}, std::nullopt, 0},
        {"Horn speakers / 70V", {0, -2, -3, 0, 3, 2, -4}, 150.0, 0},
        {"Indoor hall", {0, 0, 0, 0, 2, 0, 0}, 90.0, 0},
        {"VOD AUX1 (Kestrelton)", {0, 0, 0, 0, 0, 0, 0}, std::nullopt, -9},
    };
    const auto presets = PresetStore::builtInPresets();
    // Must stop the test on a mismatch, because the loop uses the same index for the rows.
    ASSERT_EQ(presets.size(), std::size(rows));
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const auto& p = presets[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(p.name, rows[i].name);
        EXPECT_TRUE(p.isBuiltIn);
        // The prefix keeps a built-in preset apart from a user preset of the same name.
        EXPECT_EQ(p.id(), std::string("builtin:") + rows[i].name);
        ProcessingChain expected = ProcessingChain::flat();
        expected.eqBands = ProcessingChain::graphicBands(rows[i].gains, rows[i].lowCut);
        expected.masterGainDB = rows[i].masterGainDB;
        EXPECT_EQ(p.chain, expected);
        EXPECT_TRUE(p.chain.isGraphicLayout());
    }
    EXPECT_EQ(presets[0].chain, ProcessingChain::flat());
}

// Follows one file through its life: written, read as text, listed, kept through a failed
// overwrite, and deleted. It is named "Flat" on purpose, like a built-in preset, to show that the
// two do not clash.
TEST_F(PresetFolder, WriteAndListRoundTrip)
{
    const PresetStore store(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(store.userPresets().empty());

    auto p = preset("Flat", -3);
    p.chain.eqBands[2].gainDB = 1.5;
    const fs::path file = store.fileURL(p.name).value();
    EXPECT_EQ(file, folder / "Flat.json");
    ASSERT_TRUE(p.write(file).has_value());

    const std::string text = readWholeFile(file).value();
    // Keys are sorted in the file, so "compressor" comes before "eqBands" although toJson puts it
    // later. The text is indented by two spaces.
    EXPECT_TRUE(text.starts_with("{\n  \"chain\": {\n    \"compressor\": {\n      \"attackSeconds\"")) << text;
    // Whether a preset is built in is not saved; what comes from the folder is listed as a user
    // preset.
    EXPECT_EQ(text.find("isBuiltIn"), std::string::npos);
    EXPECT_LT(text.find("\"chain\""), text.find("\"name\""));

    const auto listed = store.userPresets();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], p);
    EXPECT_FALSE(listed[0].isBuiltIn);
    EXPECT_EQ(listed[0].id(), "user:Flat");
    EXPECT_NE(listed[0].id(), PresetStore::builtInPresets()[0].id());

    // A preset that cannot be written leaves the old file as it was.
    auto broken = p;
    // JSON has no form for infinity, so the write fails. It must do so before the existing file is
    // touched.
    broken.chain.masterGainDB = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(broken.write(file).has_value());
    EXPECT_EQ(readWholeFile(file).value(), text);

    store.deletePreset("Flat");
    EXPECT_FALSE(fs::exists(file));
    store.deletePreset("Flat"); // missing: ignored
}

// One bad entry must not hide the good ones or stop the listing. The folder gets three readable
// presets, a file with a capital extension, and four .json entries that cannot be read.
TEST_F(PresetFolder, ListingSkipsWhatItCannotRead)
{
    const PresetStore store(folder);
    ASSERT_TRUE(preset("cherry").write(folder / "c.json").has_value());
    ASSERT_TRUE(preset("Banana").write(folder / "b.json").has_value());
    ASSERT_TRUE(preset("apple").write(folder / "renamed on disk.json").has_value());
    ASSERT_TRUE(preset("Shouting").write(folder / "s.JSON").has_value());
    ASSERT_TRUE(writeFileAtomically(folder / "broken.json", "{\"name\": \"half").has_value());
    ASSERT_TRUE(writeFileAtomically(folder / "nochain.json", R"({"name":"x"})").has_value());
    fs::create_directory(folder / "folder.json");
    ASSERT_EQ(mkfifo((folder / "pipe.json").c_str(), 0600), 0); // would block a plain read

    // Sorted without regard to case; by plain byte order "Banana" would come first. "Shouting" is
    // absent because its extension is .JSON, not .json.
    EXPECT_EQ(listedNames(store), (std::vector<std::string>{"apple", "Banana", "cherry"}));
    // One line for each of broken.json, nochain.json, folder.json and pipe.json. The file with the
    // capital extension is passed over without a line.
    EXPECT_EQ(logLines.size(), 4u);
    EXPECT_TRUE(fs::exists(folder / "broken.json")); // left on disk

    // The listed name comes from the file, so deleting by it misses a renamed file.
    store.deletePreset("apple");
    EXPECT_TRUE(fs::exists(folder / "renamed on disk.json"));
}

// The folder can vanish while the store is in use. Listing then gives an empty result and does not
// throw.
TEST_F(PresetFolder, MissingFolderListsNothing)
{
    const PresetStore store(folder);
    fs::remove_all(folder);
    EXPECT_TRUE(store.userPresets().empty());
}

// A preset name is free text, so fileURL has to turn it into a single file name. Slash, backslash
// and colon become a dash; dots and spaces stay, because without a separator they cannot lead out
// of the folder.
TEST_F(PresetFolder, NamesStayInsideTheFolder)
{
    const PresetStore store(folder);
    const std::pair<const char*, const char*> rows[] = {
        {"a/b", "a-b.json"},
        {"a:b", "a-b.json"},
        {"a\\b", "a-b.json"},
        {"../../evil", "..-..-evil.json"},
        {"/etc/passwd", "-etc-passwd.json"},
        {"..", "...json"},
        {" Hall  ", " Hall  .json"},
    };
    for (auto [name, fileName] : rows) {
        const auto file = store.fileURL(name);
        ASSERT_TRUE(file.has_value()) << name;
        EXPECT_EQ(*file, folder / fileName) << name;
        ASSERT_TRUE(preset(name).write(*file).has_value()) << name;
    }
    EXPECT_EQ(fs::directory_iterator(root / "Library").operator*().path(), folder); // nothing beside it
    // Seven names give five files, as "a/b", "a:b" and "a\b" share a-b.json and the later write
    // replaces the earlier.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 5);

    // A link planted in the folder cannot send a save elsewhere.
    fs::create_directory_symlink(root, folder / "away.json");
    EXPECT_FALSE(store.fileURL("away").has_value());
}

namespace {

// Starts from a preset that reads well, so a refusal can only come from the change. The change
// sees the chain alone; a test that needs another name sets it on the returned object.
Json presetJson(const std::function<void(Json& chain)>& change)
{
    Json object = PresetStore::Preset{"Hall", ProcessingChain::flat(), false}.toJson();
    change(object["chain"]);
    return object;
}

} // namespace

// Too many bands or notches are refused, not cut short, since dropping one would change the sound
// without a word. The flat chain already holds eight bands and three notches, so one more of
// either is over the limit.
TEST(PresetReading, RefusesWhatThePACannotCarry)
{
    const std::pair<const char*, std::function<void(Json&)>> rows[] = {
        {"no name", [](Json&) {}},
        {"nine EQ bands", [](Json& c) { c["eqBands"].push_back(c["eqBands"][1]); }},
        {"four notches", [](Json& c) { c["micEQ"]["notches"].push_back(c["micEQ"]["notches"][0]); }},
    };
    for (const auto& [what, change] : rows) {
        Json object = presetJson(change);
        // The name lies outside the chain, where the row's own change cannot reach it.
        if (std::string_view(what) == "no name")
            object["name"] = "";
        const auto read = PresetStore::Preset::fromJson(object);
        ASSERT_FALSE(read.has_value()) << what;
        EXPECT_FALSE(read.error().message.empty()) << what;
    }
    // Eight bands and three notches are what the engine has.
    EXPECT_TRUE(PresetStore::Preset::fromJson(presetJson([](Json&) {})).has_value());
    // A number too large for a double is refused by the reader before the checks.
    EXPECT_FALSE(json::parse(R"({"name":"x","chain":{"masterGainDB":1e400}})").has_value());
}

// Each number is set beyond one end of its range and must come back as that end. The limits differ
// by field: an EQ band may go up to 20000 Hz, a notch only to 8000.
TEST(PresetReading, HoldsValuesToTheControlsRanges)
{
    const auto read = PresetStore::Preset::fromJson(presetJson([](Json& c) {
        c["masterGainDB"] = 60;
        c["limiterCeilingDB"] = 3;
        c["eqGlobalGainDB"] = 40;
        c["eqBands"][1]["frequency"] = 5;
        c["eqBands"][1]["gainDB"] = 30;
        c["eqBands"][1]["q"] = 100;
        c["eqBands"][2]["frequency"] = 96000;
        c["eqBands"][2]["gainDB"] = -30;
        c["eqBands"][2]["q"] = 0.01;
        c["compressor"]["thresholdDB"] = 10;
        c["compressor"]["headroomDB"] = 0;
        c["compressor"]["attackSeconds"] = 5;
        c["compressor"]["releaseSeconds"] = 0;
        c["compressor"]["makeupGainDB"] = 40;
        c["micEQ"]["highPassHz"] = 10;
        c["micEQ"]["presenceGainDB"] = 20;
        c["micEQ"]["notches"][0]["frequency"] = 20000;
        c["micEQ"]["notches"][0]["gainDB"] = 12;
    }));
    ASSERT_TRUE(read.has_value()) << read.error().message;
    const ProcessingChain& c = read->chain;
    EXPECT_EQ(c.masterGainDB, 6);
    EXPECT_EQ(c.limiterCeilingDB, 0);
    EXPECT_EQ(c.eqGlobalGainDB, 15);
    EXPECT_EQ(c.eqBands[1].frequency, 20);
    EXPECT_EQ(c.eqBands[1].gainDB, 15);
    EXPECT_EQ(c.eqBands[1].q, 8);
    EXPECT_EQ(c.eqBands[2].frequency, 20000);
    EXPECT_EQ(c.eqBands[2].gainDB, -15);
    EXPECT_EQ(c.eqBands[2].q, 0.3);
    // In order: enabled, threshold 10 to 0, headroom 0 to 0.1, attack 5 to 0.2, release 0 to 0.01,
    // make-up gain 40 to 12. Headroom and release have a lower limit above zero.
    EXPECT_EQ(c.compressor, (ProcessingChain::Compressor{true, 0, 0.1, 0.2, 0.01, 12}));
    EXPECT_EQ(c.micEQ.highPassHz, 60);
    EXPECT_EQ(c.micEQ.presenceGainDB, 8);
    EXPECT_EQ(c.micEQ.notches[0].frequency, 8000);
    // A notch can cut but not boost, so +12 dB becomes 0.
    EXPECT_EQ(c.micEQ.notches[0].gainDB, 0);

    // Values inside the ranges come back exactly as written.
    const PresetStore::Preset hall{"Hall", ProcessingChain::flat(), false};
    EXPECT_EQ(PresetStore::Preset::fromJson(hall.toJson()), hall);
}

// Writing does not check the number of bands, so such a file can reach the disk; the check is made
// on reading. The log line names the file so that it can be found.
TEST_F(PresetFolder, AFileThePACannotCarryIsSkippedAndLogged)
{
    const PresetStore store(folder);
    ASSERT_TRUE(preset("Good").write(folder / "good.json").has_value());
    auto tooMany = preset("Many");
    tooMany.chain.eqBands.push_back(tooMany.chain.eqBands[1]);
    ASSERT_TRUE(tooMany.write(folder / "many.json").has_value());
    EXPECT_EQ(listedNames(store), (std::vector<std::string>{"Good"}));
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("many.json"), std::string::npos);
}
