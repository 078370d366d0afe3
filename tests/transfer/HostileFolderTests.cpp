// A damaged or hostile export folder is refused with an error naming the entry, before
// anything changes: the receiving library's store file and Audio folder stay byte for byte.

#include "TransferFixture.h"

#include "Orvane/transfer/ExportFolder.h"
#include "Orvane/transfer/ShowExport.h"

#include <functional>

namespace orvane::transfer::testing {
namespace {

struct HostileCase {
    const char* name;
    // Damages the manifest JSON (and may change the folder).
    std::function<void(Json& manifest, const fs::path& folder, const fs::path& outside)> damage;
    TransferError::Kind kind;
    const char* mentions; // a text the description must hold
    friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

class HostileFolder : public TransferFixture, public ::testing::WithParamInterface<HostileCase> { };

TEST_P(HostileFolder, IsRefusedBeforeAnythingChanges)
{
    const auto& c = GetParam();
    auto source = openLibrary("Source");
    fillShow(*source);
    auto exported = exportShow(ExportRequest{root() / "out", "Show", true, ""}, *source, clock);
    ASSERT_TRUE(exported) << exported.error();
    const fs::path folder = exported->folder;
    const fs::path outside = root() / "outside";
    writeTone(outside / "secret.wav", 500);

    auto json = json::parse(*readWholeFile(folder / "manifest.json"));
    ASSERT_TRUE(json);
    c.damage(*json, folder, outside);
    if (!json->is_null())
        ASSERT_TRUE(writeFileAtomically(folder / "manifest.json", *json::dumpPrettySorted(*json)));

    auto target = openLibrary("Target");
    target->save();
    const auto before = folderSnapshot(target->baseURL());

    auto read = readExportFolder(folder);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, c.kind);
    EXPECT_NE(read.error().description().find(c.mentions), std::string::npos) << read.error().description();

    // Handed straight to the import, a decodable hostile manifest is refused the same way.
    if (auto bytes = readWholeFile(folder / "manifest.json"); bytes && c.kind == TransferError::Kind::unsafeEntry) {
        if (auto decoded = TransferManifest::decode(*bytes); decoded) {
            auto summary = import(folder, *decoded, *target);
            ASSERT_FALSE(summary);
            EXPECT_EQ(summary.error(), read.error());
        }
    }
    EXPECT_EQ(folderSnapshot(target->baseURL()), before);
}

void setFile(Json& m, const std::string& file)
{
    m["items"][1]["file"] = file; // "Gate/Doors open"
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileFolder,
    ::testing::Values(
        HostileCase{"NoManifest",
                    [](Json& m, const fs::path& f, auto&) { m = nullptr, fs::remove(f / "manifest.json"); },
                    TransferError::Kind::notAnExport, "isn't an Orvane export (no manifest.json)"},
        HostileCase{"NewerFormat",
                    [](Json& m, auto&, auto&) {
                        m["formatVersion"] = 2;
                        m.erase("items"); // a newer layout still names its version
                    },
                    TransferError::Kind::newerFormat, "newer Orvane (format 2). Update Orvane"},
        HostileCase{"NotJson",
                    [](Json& m, const fs::path& f, auto&) {
                        m = nullptr;
                        ASSERT_TRUE(writeFileAtomically(f / "manifest.json", "{\"formatVersion\": 1,"));
                    },
                    TransferError::Kind::undecodable, "isn't valid"},
        HostileCase{"MissingKey", [](Json& m, auto&, auto&) { m["items"][0].erase("extraGainDB"); },
                    TransferError::Kind::undecodable, "extraGainDB"},
        HostileCase{"TooLarge",
                    [](Json& m, const fs::path& f, auto&) {
                        std::string text = *json::dumpCompact(m);
                        text.append(TransferError::kMaxManifestBytes, ' ');
                        m = nullptr;
                        ASSERT_TRUE(writeFileAtomically(f / "manifest.json", text));
                    },
                    TransferError::Kind::tooLarge, "larger than 16 MiB"},
        HostileCase{"AbsoluteFile", [](Json& m, auto&, auto& o) { setFile(m, (o / "secret.wav").string()); },
                    TransferError::Kind::unsafeEntry, "\"Gate/Doors open\" names the file"},
        HostileCase{"ParentFile", [](Json& m, auto&, auto&) { setFile(m, "Audio/../../outside/secret.wav"); },
                    TransferError::Kind::unsafeEntry, "must not contain \"..\""},
        HostileCase{"LinkOut",
                    [](Json& m, const fs::path& f, const fs::path& o) {
                        fs::create_symlink(o / "secret.wav", f / "Audio" / "link.wav");
                        setFile(m, "Audio/link.wav");
                    },
                    TransferError::Kind::unsafeEntry, "leads outside"},
        HostileCase{"ChimesLinkOut",
                    [](Json&, const fs::path& f, const fs::path& o) {
                        fs::remove_all(f / "Chimes");
                        fs::create_directory_symlink(o, f / "Chimes");
                    },
                    TransferError::Kind::unsafeEntry, "Chimes folder leads outside"},
        HostileCase{"ChimeOutsideChimes",
                    [](Json& m, auto&, auto&) { m["items"][0]["chimeOverride"] = "custom:Originals/A1.wav"; },
                    TransferError::Kind::unsafeEntry, "custom:Originals/A1.wav"},
        HostileCase{"ChimeClimbsOut",
                    [](Json& m, auto&, auto&) {
                        m["sequences"][0]["steps"][0]["chimeRaw"] = "custom:Chimes/../../Orvane.store";
                    },
                    TransferError::Kind::unsafeEntry, "a step of the sequence \"Opening\""},
        HostileCase{
            "ZoneChimeInFolder",
            [](Json& m, auto&, auto&) { m["profile"]["zones"][1]["sound"]["chimeRaw"] = "custom:Chimes/a/b.wav"; },
            TransferError::Kind::unsafeEntry, "the zone \"Bar\""},
        HostileCase{"SlotZero", [](Json& m, auto&, auto&) { m["items"][1]["quickBoardSlot"] = 0; },
                    TransferError::Kind::unsafeEntry, "button 0"},
        HostileCase{"SequenceSlotTen", [](Json& m, auto&, auto&) { m["sequences"][0]["quickBoardSlot"] = 10; },
                    TransferError::Kind::unsafeEntry, "\"Opening\" names Quick Board button 10"},
        HostileCase{"BoardKeyTen", [](Json& m, auto&, auto&) { m["boardZones"]["10"] = Json::array({"Bar"}); },
                    TransferError::Kind::unsafeEntry, "button \"10\""},
        HostileCase{"BoardKeyPadded", [](Json& m, auto&, auto&) { m["boardZones"]["03"] = Json::array({"Bar"}); },
                    TransferError::Kind::unsafeEntry, "button \"03\""},
        HostileCase{"NegativeChannel", [](Json& m, auto&, auto&) { m["profile"]["zones"][0]["channels"][0] = -1; },
                    TransferError::Kind::unsafeEntry, "\"Stage\" names the channel -1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExportFolderReader, AcceptsOldFormatsAndAnEmptyShow)
{
    ensureCoreApplication();
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    for (int version : {1, 0, -3}) {
        const Json m{{"formatVersion", version},
                     {"exportedAt", "2025-06-14T09:40:00Z"},
                     {"appVersion", ""},
                     {"items", Json::array()},
                     {"cues", Json::array()}};
        ASSERT_TRUE(writeFileAtomically(folder / "manifest.json", *json::dumpCompact(m)));
        auto read = readExportFolder(folder);
        ASSERT_TRUE(read) << read.error().description();
        EXPECT_TRUE(read->items.empty());
        EXPECT_FALSE(read->profile);
    }
}

} // namespace
} // namespace orvane::transfer::testing
