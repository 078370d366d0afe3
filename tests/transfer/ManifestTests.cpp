// The manifest's writer and strict reader: a golden file from a fixed library, and a table of
// damaged manifests.

#include "TransferFixture.h"

#include "Orvane/transfer/ExportFolder.h"
#include "Orvane/transfer/ShowExport.h"
#include "Orvane/transfer/TransferManifest.h"

#include <cstdlib>
#include <functional>

namespace orvane::transfer::testing {
namespace {

// Both the expected text and the file a golden rewrite replaces; ORVANE_TEST_DATA_DIR has to be
// defined by the build as a string.
const fs::path kGolden = fs::path(ORVANE_TEST_DATA_DIR) / "transfer" / "golden-manifest.json";

class ManifestGolden : public TransferFixture { };

// The same bytes are checked twice: against the golden file, and against what the reader's result
// encodes to. The second comparison catches a field that is written but dropped on reading, which
// the first can't see.
TEST_F(ManifestGolden, FixedLibraryWritesTheGoldenManifestAndReadsItBackEqual)
{
    auto store = openLibrary("Library");
    fillShow(*store);
    // With no folder name given, the export names its folder after the clock's date, which is why
    // the expected name ends in 2025-06-14.
    ExportRequest request{root() / "out", std::nullopt, true, "1.4"};
    auto exported = exportShow(request, *store, clock);
    ASSERT_TRUE(exported) << exported.error();
    EXPECT_EQ(exported->folder, root() / "out" / "Orvane Export 2025-06-14");
    EXPECT_EQ(exported->skipped, std::vector<std::string>{"Missing audio"});

    const auto written = readWholeFile(exported->folder / "manifest.json");
    ASSERT_TRUE(written);
    // Any value of the variable counts, even an empty one, as getenv then returns non-null. The
    // file is replaced before it is read below, so in such a run the golden comparison only
    // confirms the write; look over the changed file before keeping it.
    if (std::getenv("ORVANE_WRITE_GOLDEN")) {
        ASSERT_TRUE(writeFileAtomically(kGolden, *written));
    }
    const auto golden = readWholeFile(kGolden);
    ASSERT_TRUE(golden) << golden.error();
    EXPECT_EQ(*written, *golden);

    // Writer rules visible in the bytes.
    EXPECT_NE(written->find(R"("file": "Audio\/Gate-Doors open (0000).wav")"), std::string::npos);
    EXPECT_NE(written->find(R"("exportedAt": "2025-06-14T09:40:00Z")"), std::string::npos);
    // Unset optionals are left out as keys, not written as null. The search covers the whole text,
    // so no title or note in the fixture library may contain the word.
    EXPECT_EQ(written->find("null"), std::string::npos);
    EXPECT_EQ(written->find("Missing audio"), std::string::npos);

    auto read = readExportFolder(exported->folder);
    ASSERT_TRUE(read) << read.error().description();
    // Comparing text instead of objects also requires the key order and number format to come out
    // the same on both passes.
    auto again = read->encode();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *written);
    EXPECT_EQ(read->items.size(), 3u);
    EXPECT_EQ(read->cues.size(), 3u); // the schedule of the missing announcement is left out
    ASSERT_TRUE(read->sequences);
    EXPECT_EQ(read->sequences->front().steps.size(), 2u); // its step too
    ASSERT_TRUE(read->boardZones);
    EXPECT_EQ(read->boardZones->at("3"), std::vector<std::string>{"Bar"});
    ASSERT_TRUE(read->profile && read->profile->zones);
    EXPECT_FALSE(read->profile->zones->at(0).sound); // default sound left out
    EXPECT_TRUE(read->profile->zones->at(1).sound);
    EXPECT_TRUE(fs::exists(exported->folder / "Chimes" / "ding.wav"));
}

TEST(ManifestWriter, RefusesNonFiniteNumbersAndTruncatesFractionsOfSeconds)
{
    TransferManifest m;
    // With 900 ms added, rounding would give 09:40:01; the expected 09:40:00 shows the fraction is
    // cut off.
    m.exportedAt = kNow + std::chrono::milliseconds(900);
    auto text = m.encode();
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("2025-06-14T09:40:00Z"), std::string::npos);

    TransferManifest::Item item;
    item.id = fixedId(1);
    // JSON has no way to write infinity, so one such value must make the whole encode fail. The
    // same manifest encoded a moment ago without this item, so the item is what causes the
    // refusal.
    item.extraGainDB = std::numeric_limits<double>::infinity();
    m.items.push_back(item);
    EXPECT_FALSE(m.encode());
}

// A valid manifest with one of every nested value, as JSON to damage.
Json validManifest()
{
    // The cases below reach into this document by fixed paths, such as items[0],
    // cues[0].recurrence.daily, steps[0].start and boardZones "2". Changing a value's shape here
    // can turn a case into a test of something else.
    TransferManifest m;
    m.exportedAt = kNow;
    m.appVersion = "1.0";
    TransferManifest::Item item;
    item.id = fixedId(1);
    item.title = "Doors";
    item.file = "Audio/Doors (0000).wav";
    item.sourceKind = "imported";
    item.quickBoardSlot = 2;
    item.kind = "speech";
    m.items.push_back(item);
    // The cue and the sequence step both point at fixedId(1), the one item, so the references
    // inside the manifest resolve.
    m.cues.push_back({fixedId(1), "L", true, Recurrence::daily(TimeOfDay{9, 30}, kNow), std::vector<std::string>{"Z"}});
    TransferManifest::Profile profile;
    profile.chime = "builtin:twoTone";
    profile.isolation = "routing";
    profile.zones = std::vector<TransferManifest::ZoneEntry>{{"Z", {0}, "Box", ZoneSound{}}};
    m.profile = profile;
    m.sequences = std::vector<TransferManifest::SequenceEntry>{
        {fixedId(2), "S", "", std::nullopt, {SequenceStep{fixedId(3), fixedId(1), StepStart::waitForGo(), {}, 0}}, 4}};
    m.boardZones = std::map<std::string, std::vector<std::string>>{{"2", {"Z"}}};
    // Returned as a tree and not as text, so a case can change one value without string editing.
    return m.toJson();
}

// One row of the table: a change to a valid document and whether the result must still be read.
struct StrictCase {
    const char* name;
    // Gets the document by reference, so it can edit one value or assign a completely new
    // document.
    std::function<void(Json&)> damage;
    bool reads;
    // googletest finds this by argument-dependent lookup and prints the case's name instead of the
    // struct's raw bytes.
    friend void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.name; }
};

class ManifestReader : public ::testing::TestWithParam<StrictCase> { };

TEST_P(ManifestReader, ReadsOrRefusesAsAWhole)
{
    // Built afresh for each case, so one case's damage can't reach another.
    Json document = validManifest();
    GetParam().damage(document);
    auto read = TransferManifest::fromJson(document);
    // The reader's message is attached only on a refusal, which explains a case that was expected
    // to read but didn't.
    EXPECT_EQ(bool(read), GetParam().reads) << (read ? "" : read.error().message);
}

// The names become parts of test names, so they must be unique and use only letters, digits and
// underscores. Cases expected to read sit beside the refused ones to mark the limit: slot 2.0 is a
// whole number and passes, 2.5 does not.
const StrictCase kStrictCases[] = {
    {"Untouched", [](Json&) {}, true},
    {"OnlyRequiredTopKeys",
     [](Json& j) {
         // Replaces everything, leaving out profile, sequences and boardZones: those three are
         // optional, while an empty appVersion and empty lists are valid values.
         j = Json{{"formatVersion", 1},
                  {"exportedAt", "2025-06-14T09:40:00Z"},
                  {"appVersion", ""},
                  {"items", Json::array()},
                  {"cues", Json::array()}};
     },
     true},
    {"MissingItems", [](Json& j) { j.erase("items"); }, false},
    {"NullCues", [](Json& j) { j["cues"] = nullptr; }, false},
    {"MissingExtraGain", [](Json& j) { j["items"][0].erase("extraGainDB"); }, false},
    {"NullTitle", [](Json& j) { j["items"][0]["title"] = nullptr; }, false},
    {"TitleNumber", [](Json& j) { j["items"][0]["title"] = 5; }, false},
    {"EnabledString", [](Json& j) { j["cues"][0]["isEnabled"] = "true"; }, false},
    {"SlotFraction", [](Json& j) { j["items"][0]["quickBoardSlot"] = 2.5; }, false},
    {"SlotWholeFloat", [](Json& j) { j["items"][0]["quickBoardSlot"] = 2.0; }, true},
    {"GapFraction", [](Json& j) { j["profile"]["preRollGapMS"] = 600.5; }, false},
    {"VersionFraction", [](Json& j) { j["formatVersion"] = 1.5; }, false},
    {"TwoCaseKeys",
     [](Json& j) {
         // The recurrence already holds "daily". The added "once" is well formed by itself, so the
         // refusal comes from having two cases in an object that must have exactly one.
         j["cues"][0]["recurrence"]["once"] = Json{{"_0", "2025-06-14T09:40:00Z"}};
     },
     false},
    {"TwoStepCaseKeys",
     [](Json& j) {
         // The same one-key rule for a step's start, which already holds its wait-for-go case.
         j["sequences"][0]["steps"][0]["start"]["crossfade"] = Json{{"seconds", 1}};
     },
     false},
    {"StoredSecondsDate", [](Json& j) { j["cues"][0]["recurrence"]["daily"]["start"] = 771500000; }, false},
    {"FractionalSeconds", [](Json& j) { j["exportedAt"] = "2025-06-14T09:40:00.5Z"; }, false},
    {"DateWithOffset", [](Json& j) { j["exportedAt"] = "2025-06-14T11:40:00+02:00"; }, true},
    {"DateWithoutZone", [](Json& j) { j["exportedAt"] = "2025-06-14T09:40:00"; }, false},
    {"LowerCaseUuid", [](Json& j) { j["items"][0]["id"] = "00000001-0000-4000-8000-000000000001"; }, true},
    {"BadUuid", [](Json& j) { j["items"][0]["id"] = "not-a-uuid"; }, false},
    {"UnknownKeys",
     [](Json& j) {
         // Unknown keys are ignored both at the top level and inside an item, so a manifest with
         // additional fields still reads.
         j["future"] = Json{{"x", 1}};
         j["items"][0]["loudness"] = -16;
     },
     true},
    {"UnknownSourceKind", [](Json& j) { j["items"][0]["sourceKind"] = "speech"; }, true},
    {"NullOptionalKind", [](Json& j) { j["items"][0]["kind"] = nullptr; }, true},
    {"AbsentMicEQ", [](Json& j) { j["profile"]["processing"].erase("micEQ"); }, true},
    {"BoardZoneNotStrings", [](Json& j) { j["boardZones"]["2"] = Json::array({1}); }, false},
    {"ChannelFraction", [](Json& j) { j["profile"]["zones"][0]["channels"] = Json::array({0.5}); }, false},
    {"ItemNotObject", [](Json& j) { j["items"][0] = "x"; }, false},
    {"TopLevelArray", [](Json& j) { j = Json::array(); }, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ManifestReader, ::testing::ValuesIn(kStrictCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share the name because the parameterized tests run under the suite
// "Cases/ManifestReader".
TEST(ManifestReader, ReadBackEqualsAndDefaultsApply)
{
    const Json document = validManifest();
    auto read = TransferManifest::fromJson(document);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toJson(), document);

    Json noMic = document;
    noMic["profile"]["processing"].erase("micEQ");
    auto withoutMic = TransferManifest::fromJson(noMic);
    ASSERT_TRUE(withoutMic);
    // An absent micEQ is filled with the standard one and doesn't make the read fail.
    EXPECT_EQ(withoutMic->profile->processing.micEQ, ProcessingChain::MicEQ::standard());

    Json twoKeys = document;
    twoKeys["cues"][0]["recurrence"]["once"] = Json{{"_0", "2025-06-14T09:40:00Z"}};
    auto refused = TransferManifest::fromJson(twoKeys);
    // Must be an ASSERT: the next line asks for the error, which exists only after a refusal.
    ASSERT_FALSE(refused);
    // Searches within the message, so text around this sentence, such as a path to the key, may
    // change freely.
    EXPECT_NE(refused.error().message.find("Invalid number of keys found, expected one."), std::string::npos);
}

} // namespace
} // namespace orvane::transfer::testing
