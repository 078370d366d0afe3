// File-name-safe titles, export file names and re-wrapped AAC copies read back by FFmpeg.

#include "TransferFixture.h"

#include "Orvane/transfer/AudioCopy.h"
#include "Orvane/transfer/FileNames.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace orvane::transfer::testing {
namespace {

struct NameCase {
    const char* name;
    std::string title;
    std::string expected;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class SafeFileName : public ::testing::TestWithParam<NameCase> { };

TEST_P(SafeFileName, GivesTheExpectedName)
{
    EXPECT_EQ(safeFileName(GetParam().title), GetParam().expected);
}

const std::string k59 = std::string(59, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFileName,
    ::testing::Values(
        NameCase{"Refused", "a/b: c", "a-b- c"}, NameCase{"AllNine", "1/2\\3:4*5?6\"7<8>9|", "1-2-3-4-5-6-7-8-9"},
        NameCase{"SpaceRuns", "Doors   open", "Doors open"}, NameCase{"Empty", "", "Announcement"},
        NameCase{"Blank", "   ", "Announcement"}, NameCase{"OnlyDotsAndHyphens", ". - .. --", "Announcement"},
        NameCase{"LeadingDots", "...Welcome", "Welcome"}, NameCase{"Tab", "a\tb", "a-b"},
        NameCase{"Breaks", "a\nb\rc\u2028d", "a-b-c-d"}, NameCase{"FormatChar", "a\u200Bb", "a-b"},
        NameCase{"OtherSpacesStay", "a\u00A0b", "a\u00A0b"},
        NameCase{"Sixty", std::string(60, 'x'), std::string(60, 'x')},
        NameCase{"SixtyOne", std::string(61, 'x'), std::string(60, 'x')}, NameCase{"CutAtSpace", k59 + " bcd", k59},
        NameCase{"CutKeepsDot", k59 + ".bcd", k59 + "."},
        // "e" with a combining acute accent is one character of two code points.
        NameCase{"Graphemes", std::string(61, 'x').replace(0, 1, "e\u0301"), "e\u0301" + std::string(59, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExportFileName, FourDigitsThenEightThenThirtyTwoThenTheIdRegardlessOfCase)
{
    std::set<std::string> used;
    const QUuid a("{ABCD1234-0000-4000-8000-000000000001}");
    const QUuid b("{abcd1234-5678-4000-8000-000000000002}");
    EXPECT_EQ(exportFileName("Doors", a, "wav", used), "Doors (ABCD).wav");
    EXPECT_EQ(exportFileName("doors", b, "wav", used), "doors (ABCD1234).wav");
    EXPECT_EQ(exportFileName("DOORS", b, "wav", used), "DOORS (ABCD1234567840008000000000000002).wav");
    EXPECT_EQ(exportFileName("Doors", b, "wav", used), "ABCD1234-5678-4000-8000-000000000002.wav");
    EXPECT_EQ(exportFileName("???", a, "audio", used), "Announcement (ABCD).audio");
}

// The metadata FFmpeg reads from a file, or an empty map when it cannot open it.
std::map<std::string, std::string> metadataOf(const fs::path& file, std::string* formatName = nullptr)
{
    std::map<std::string, std::string> out;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0)
        return out;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(context->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
        out[entry->key] = entry->value;
    if (formatName)
        *formatName = context->iformat->name;
    avformat_close_input(&context);
    return out;
}

class AudioCopy : public TransferFixture { };

TEST_F(AudioCopy, RewrapsAacFamilyWithMetadataAndRefusesEverythingElse)
{
    auto tone = orvane::test::sine(440, 48000, 24000, 0.25f);
    const fs::path source = root() / "Take.M4A";
    ASSERT_EQ(orvane::test::writeM4A(source, 48000, {tone, tone}), "");

    const fs::path copy = root() / "out" / "Doors.aac";
    fs::create_directories(copy.parent_path());
    ASSERT_TRUE(saveAudioCopy(source, copy, "Doors open", "At 18:00"));
    std::string format;
    auto meta = metadataOf(copy, &format);
    EXPECT_EQ(meta["title"], "Doors open");
    EXPECT_EQ(meta["album"], "Orvane");
    EXPECT_EQ(meta["description"], "At 18:00");
    EXPECT_NE(format.find("mp4"), std::string::npos);
    auto decoded = AudioFileLoader::load(copy);
    ASSERT_TRUE(decoded);

    const fs::path plain = root() / "out" / "Plain.m4a";
    ASSERT_TRUE(saveAudioCopy(source, plain, "Plain", ""));
    EXPECT_FALSE(metadataOf(plain).contains("description"));

    // Other types and a broken source: false, and nothing at the destination or beside it.
    writeTone(root() / "tone.wav", 440);
    ASSERT_TRUE(writeFileAtomically(root() / "broken.m4a", "not audio at all"));
    for (const char* name : {"tone.wav", "tone.mp3", "tone.caf", "broken.m4a", "absent.mp4"}) {
        const fs::path destination = root() / "refused" / (std::string(name) + ".out");
        fs::create_directories(destination.parent_path());
        EXPECT_FALSE(saveAudioCopy(root() / name, destination, "T", "D")) << name;
        EXPECT_TRUE(fs::is_empty(destination.parent_path())) << name;
    }
}

} // namespace
} // namespace orvane::transfer::testing
