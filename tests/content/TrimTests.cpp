/*
 * Checks that trimming copies exactly the chosen frames into a new file, refuses spans that hold
 * no frame, and leaves the source as it was. The fixture writes a ramp in which a sample's value
 * tells its frame number, so a cut that is off by one frame shows up as a wrong value. Trimmed
 * files go into a folder of their own, which lets a test see whether a refused trim left something
 * behind. The last test covers the reader's seek and piecewise reading, compared with one read of
 * the whole file.
 */
#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/content/TrimAudioFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using LoadKind = AudioFileLoader::LoadError::Kind;

// At this rate a frame lasts 0.1 ms, so times turn into frames by moving the decimal point: 0.5 s
// is frame 5000.
constexpr double kRate = 10000;
constexpr std::uint32_t kFrames = 30000; // 3 s

// Two channels whose samples tell their frame: i / 2^15 and its negative (exact in float and
// in 16-bit PCM).
AudioBuffer ramp()
{
    std::vector<std::vector<float>> planes(2, std::vector<float>(kFrames));
    // The ramp is shorter than 32768 frames, so the remainder doesn't wrap and no value occurs
    // twice in a channel.
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        planes[0][i] = static_cast<float>(i % 32768) / 32768.0f;
        planes[1][i] = -planes[0][i];
    }
    return AudioBuffer(kRate, std::move(planes));
}

class TrimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fs::create_directory(temporary);
        // The source lies beside `temporary`, not in it, so temporaryFiles() sees just what
        // trimming wrote.
        ASSERT_TRUE(AudioFileWriter::write(ramp(), source, AudioFileWriter::FileType::wavFloat32));
    }
    std::vector<fs::path> temporaryFiles() const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(temporary))
            files.push_back(entry.path());
        return files;
    }

    // Comes first because both paths below are built from it.
    QTemporaryDir dir;
    fs::path source = fs::path(dir.path().toStdString()) / "take.wav";
    fs::path temporary = fs::path(dir.path().toStdString()) / "tmp";
};

// Times are clamped to the file and rounded down to frames. 0.00019 s is 1.9 frames and becomes 1,
// 0.00051 s is 5.1 and becomes 5, so four frames remain. A start that isn't a number counts as the
// beginning. The span of 10000 frames is longer than one chunk of 8192, so it also tests the seam
// between two reads.
TEST_F(TrimTest, KeepsTheSpanSampleForSample)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double start, end;
        std::uint32_t first, count;
    };
    const Case cases[] = {
        {"negative start, end beyond the file", -2, 100, 0, kFrames},
        {"start not a number", nan, 1, 0, 10000},
        {"10000 frames across a chunk boundary", 0.5, 1.5, 5000, 10000},
        {"partial frames round down", 0.00019, 0.00051, 1, 4},
        {"to the last frame", 2.99995, 3, 29999, 1},
    };
    // The source's bytes are compared again at the end, after the whole table has been trimmed
    // from it.
    const auto before = readWholeFile(source);
    for (const auto& c : cases) {
        const auto trimmed = trimAudioFile(source, c.start, c.end, temporary);
        ASSERT_TRUE(trimmed) << c.name << ": " << trimmed.error().description();
        EXPECT_EQ(trimmed->parent_path(), temporary);
        const std::string name = trimmed->filename().string();
        EXPECT_TRUE(name.starts_with("ld-trim-") && name.ends_with(".caf") && name.size() == 8 + 36 + 4) << name;

        auto reader = AudioFileLoader::openForReading(*trimmed);
        ASSERT_TRUE(reader);
        auto kept = reader->readAll();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->sampleRate(), kRate);
        ASSERT_EQ(kept->channelCount(), 2u);
        ASSERT_EQ(kept->frameLength(), c.count) << c.name;
        const AudioBuffer whole = ramp();
        for (std::uint32_t ch = 0; ch < 2; ++ch)
            for (std::uint32_t i = 0; i < c.count; ++i)
                ASSERT_EQ(kept->channel(ch)[i], whole.channel(ch)[c.first + i]) << c.name << " frame " << i;
        fs::remove(*trimmed);
    }
    EXPECT_EQ(readWholeFile(source), before);
}

// These times share one outcome, the error for an empty file. 0.00011 and 0.00019 both round down
// to frame 1, so nothing lies between them. An end of 1e300 s has no 64-bit frame number and must
// be refused before it is converted. Unlike the start, an end that isn't a number isn't replaced.
TEST_F(TrimTest, SpansWithoutFramesAndUnusableTimesAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double start, end;
    };
    const Case cases[] = {
        {"start at the end", 1.5, 1.5}, {"start after the end", 2, 1},  {"start beyond the file", 3.5, 4},
        {"negative end", -2, -1},       {"end not a number", 0, nan},   {"infinite end", 0, inf},
        {"infinite start", inf, 5},     {"end past 64 bits", 0, 1e300}, {"within one frame", 0.00011, 0.00019},
    };
    for (const auto& c : cases) {
        const auto trimmed = trimAudioFile(source, c.start, c.end, temporary);
        ASSERT_FALSE(trimmed) << c.name;
        ASSERT_TRUE(trimmed.error().load) << c.name;
        EXPECT_EQ(trimmed.error().load->kind, LoadKind::empty) << c.name;
        EXPECT_EQ(trimmed.error().description(), "The file contains no audio.");
    }
    // Refusal comes without a trace: not even an empty output file is left.
    EXPECT_TRUE(temporaryFiles().empty());

    const auto missing = trimAudioFile(source.parent_path() / "gone.wav", 0, 1, temporary);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().load->kind, LoadKind::notFound);

    // A "folder" that is a file: nothing can be written inside it.
    const auto unwritable = trimAudioFile(source, 0, 1, source);
    ASSERT_FALSE(unwritable);
    // `load` tells the two kinds of failure apart: it is set when the source can't be used and
    // empty when the output can't be written.
    EXPECT_FALSE(unwritable.error().load);
    EXPECT_FALSE(unwritable.error().writeFailure.empty());
}

TEST_F(TrimTest, ReaderReadsInPiecesWhatItReadsWhole)
{
    for (const auto type : {AudioFileWriter::FileType::wavPCM16, AudioFileWriter::FileType::cafFloat32}) {
        const fs::path file = temporary / (type == AudioFileWriter::FileType::cafFloat32 ? "r.caf" : "r.wav");
        ASSERT_TRUE(AudioFileWriter::write(ramp(), file, type));
        auto reader = AudioFileLoader::openForReading(file);
        ASSERT_TRUE(reader);
        const auto whole = reader->readAll();
        ASSERT_TRUE(whole);

        // After readAll the position is the end; a seek goes back.
        auto after = reader->read(10);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->frameLength(), 0u);

        // 10000 frames remain from here, which gives one full chunk of 8192, a rest of 1808, and
        // then a read of zero frames. That zero marks the end and isn't an error.
        ASSERT_TRUE(reader->seek(20000));
        std::vector<std::uint32_t> lengths;
        for (;;) {
            auto chunk = reader->read(kTrimChunkFrames);
            ASSERT_TRUE(chunk);
            lengths.push_back(chunk->frameLength());
            if (chunk->frameLength() == 0)
                break;
            // The length was already added to the list, so size() - 1 is the index of this chunk:
            // the second one starts at 20000 + 8192. The 8192 written here and in the expected
            // lengths has to match kTrimChunkFrames.
            for (std::uint32_t i = 0; i < chunk->frameLength(); ++i)
                ASSERT_EQ(chunk->channel(1)[i], whole->channel(1)[20000 + (lengths.size() - 1) * 8192 + i]);
        }
        EXPECT_EQ(lengths, (std::vector<std::uint32_t>{8192, 1808, 0}));

        // Seeking past the end is allowed and simply leaves nothing to read; the reader can still
        // go back afterwards.
        ASSERT_TRUE(reader->seek(kFrames + 5));
        EXPECT_EQ(reader->read(100)->frameLength(), 0u);
        ASSERT_TRUE(reader->seek(3));
        EXPECT_EQ(reader->read(1)->channel(0)[0], whole->channel(0)[3]);
    }
}

} // namespace
} // namespace orvane
