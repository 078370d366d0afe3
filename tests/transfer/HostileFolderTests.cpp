// A damaged or hostile export folder is refused with an error naming the entry, before
// anything changes: the receiving library's store file and Audio folder stay byte for byte.

#include "TransferFixture.h"

#include "Orvane/transfer/ExportFolder.h"
#include "Orvane/transfer/FolderFile.h"
#include "Orvane/transfer/ShowExport.h"

#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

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
    if (!json->is_null()) {
        ASSERT_TRUE(writeFileAtomically(folder / "manifest.json", *json::dumpPrettySorted(*json)));
    }

    auto target = openLibrary("Target");
    target->save();
    const auto before = folderSnapshot(target->baseURL());

    auto read = readExportFolder(folder);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, c.kind);
    EXPECT_NE(read.error().description().find(c.mentions), std::string::npos) << read.error().description();

    // Handed straight to the import, a decodable hostile manifest is refused the same way.
    if (auto bytes = c.kind == TransferError::Kind::unsafeEntry ? readWholeFile(folder / "manifest.json")
                                                                : std::unexpected(std::string("not read"));
        bytes) {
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
        HostileCase{"ManifestIsAPipe",
                    [](Json& m, const fs::path& f, auto&) {
                        m = nullptr;
                        fs::remove(f / "manifest.json");
                        ASSERT_EQ(mkfifo((f / "manifest.json").c_str(), 0600), 0);
                    },
                    TransferError::Kind::unreadable, "not a regular file"},
        HostileCase{"AbsoluteFile", [](Json& m, auto&, auto& o) { setFile(m, (o / "secret.wav").string()); },
                    TransferError::Kind::unsafeEntry, "\"Gate/Doors open\" names the file"},
        HostileCase{"FileNameTooLong",
                    [](Json& m, auto&, auto&) { setFile(m, "Audio/" + std::string(300, 'a') + ".wav"); },
                    TransferError::Kind::unsafeEntry, "longer than this computer's disks allow"},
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

// A file of `bytes` size that takes no room on disk.
void sparseFile(const fs::path& file, std::uintmax_t bytes)
{
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(writeFileAtomically(file, ""));
    fs::resize_file(file, bytes);
}

TEST(FolderFiles, OnlyRegularFilesInsideTheFolderWithinTheLimitOpen)
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const fs::path folder = root / "show";
    ASSERT_TRUE(writeFileAtomically(folder / "Audio" / "a.wav", "RIFF"));
    ASSERT_TRUE(writeFileAtomically(root / "secret.wav", "secret"));
    ASSERT_EQ(mkfifo((folder / "Audio" / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink(root / "secret.wav", folder / "Audio" / "out.wav");
    fs::create_symlink("a.wav", folder / "Audio" / "in.wav");
    fs::create_directory_symlink(root, folder / "Up");
    fs::create_directory(folder / "Audio" / "dir.wav");
    sparseFile(folder / "Audio" / "big.wav", 2 * 1024 * 1024 + 1);

    using Kind = FolderFileError::Kind;
    const std::vector<std::pair<std::string, std::optional<Kind>>> cases{
        {"Audio/a.wav", std::nullopt},
        {"Audio/in.wav", std::nullopt},
        {"Audio/pipe.wav", Kind::notRegular},
        {"Audio/dir.wav", Kind::notRegular},
        {"Audio/out.wav", Kind::outside},
        {"Up/secret.wav", Kind::outside},
        {"Audio/../../secret.wav", Kind::outside},
        {"Audio/none.wav", Kind::missing},
        {"Audio/big.wav", Kind::tooLarge},
    };
    for (const auto& [name, refused] : cases) {
        auto file = FolderFile::open(folder, name, 2 * 1024 * 1024);
        EXPECT_EQ(file ? std::nullopt : std::optional(file.error().kind), refused) << name;
        if (file) {
            EXPECT_EQ(file->readAll(), "RIFF") << name;
        }
    }

    // A name swapped for a pipe after the checks still leads to the file that was checked.
    auto file = FolderFile::open(folder, "Audio/a.wav", 1024);
    ASSERT_TRUE(file);
    fs::remove(folder / "Audio" / "a.wav");
    ASSERT_EQ(mkfifo((folder / "Audio" / "a.wav").c_str(), 0600), 0);
    EXPECT_EQ(readWholeFile(file->descriptorPath()), "RIFF");
}

TEST_F(TransferFixture, PipesAndOversizedFilesAreLeftOutAndTheRestComesIn)
{
    auto source = openLibrary("Source");
    fillShow(*source);
    auto exported = exportShow(ExportRequest{root() / "out", "Show", true, ""}, *source, clock);
    ASSERT_TRUE(exported) << exported.error();
    const fs::path folder = exported->folder;
    auto manifest = readExportFolder(folder);
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->items.size(), 3u);
    const auto& items = manifest->items;
    fs::remove(folder / items[0].file);
    ASSERT_EQ(mkfifo((folder / items[0].file).c_str(), 0600), 0);
    fs::remove(folder / items[1].file);
    sparseFile(folder / items[1].file, kMaxAudioFileBytes + 1);
    ASSERT_EQ(mkfifo((folder / "Chimes" / "pipe.wav").c_str(), 0600), 0);
    sparseFile(folder / "Chimes" / "long.wav", kMaxChimeFileBytes + 1);

    auto target = openLibrary("Target");
    auto summary = import(folder, *manifest, *target);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->failed, (std::vector<std::string>{items[0].title, items[1].title}));
    EXPECT_EQ(summary->imported, 1);
    EXPECT_EQ(summary->chimes, 1); // the show's own chime, not the pipe or the long file
    const auto logged = [&](const std::string& text) {
        return std::ranges::any_of(logLines, [&](const auto& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("not a regular file")) << ::testing::PrintToString(logLines);
    EXPECT_TRUE(logged("is larger than 1024 MB")) << ::testing::PrintToString(logLines);
    EXPECT_TRUE(logged("\"long.wav\" is larger than 64 MB")) << ::testing::PrintToString(logLines);
    EXPECT_FALSE(fs::exists(target->chimesFolder() / "pipe.wav"));
}

// A file that grows after it passed the size check: the importer is told to read only the
// bytes that were checked.
TEST_F(TransferFixture, AFileGrownAfterItsCheckIsReadOnlyAsFarAsTheCheck)
{
    auto source = openLibrary("Source");
    fillShow(*source);
    auto exported = exportShow(ExportRequest{root() / "out", "Show", true, ""}, *source, clock);
    ASSERT_TRUE(exported) << exported.error();
    auto manifest = readExportFolder(exported->folder);
    ASSERT_TRUE(manifest);
    std::vector<std::uintmax_t> checked;
    for (const auto& item : manifest->items)
        checked.push_back(fs::file_size(exported->folder / item.file));

    std::vector<std::pair<std::uintmax_t, std::uintmax_t>> seen; // (bytes to read, size when read)
    ImportServices s = services();
    s.importAudio = [&seen](const fs::path& file, std::uintmax_t readBytes, LibraryStore& store,
                            const std::string& title, SourceKind kind, const std::string& detail,
                            Completion<ImportedAudioResult> done) {
        {
            std::ofstream grow(file, std::ios::binary | std::ios::app);
            grow << std::string(1 << 20, 'x');
        }
        seen.emplace_back(readBytes, fs::file_size(file));
        done(importByCopy(file, store, title, kind, detail));
    };
    auto target = openLibrary("Target");
    std::optional<ImportOutcome> outcome;
    importShow(exported->folder, *manifest, *target, {}, clock.now(), calendar, s,
               [&](ImportOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(outcome && *outcome);
    ASSERT_EQ(seen.size(), checked.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, checked[i]) << i;
        EXPECT_EQ(seen[i].second, checked[i] + (1 << 20)) << i << ": the importer sees the grown file";
    }
}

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
