/*
 * Writes short tone files through libsndfile or FFmpeg, reads them back through the loader or the
 * streaming reader, and compares frame counts, levels, pitch and exact samples with what was
 * written. The parameterised fixture puts one file per container into a temporary folder before
 * its test body runs, so loading, reading in pieces and seeking are checked on the same material.
 * The standalone tests cover what a container sweep does not reach: exact sample values,
 * non-finite input, broken files and their error kinds, gain and level arithmetic, and the
 * writer's round trip. Expected values follow from the tone's construction, so a change to the
 * fixture's timing or amplitudes must be carried into the assertions.
 */
#include "AudioTestSupport.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/audio/FFmpegLibrary.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <set>

namespace orvane {
namespace {

using AudioFileLoader::LoadError;
using Kind = LoadError::Kind;
using test::TempFolder;

// Cuts the same time from both ends, so that silence, the onset and a lossy decoder's ragged end
// stay out of the measurement. For 43200 frames at 48 kHz and 0.2 s it skips 9600 and keeps 24000.
// The buffer must be longer than twice the skip, since the unsigned subtraction would wrap, and it
// must outlive the returned span.
std::span<const float> middle(const AudioBuffer& buffer, std::uint32_t channel, double skipSeconds)
{
    const auto skip = static_cast<std::size_t>(skipSeconds * buffer.sampleRate());
    return buffer.channel(channel).subspan(skip, buffer.frameLength() - 2 * skip);
}

// Highest absolute value; an empty span gives 0. A NaN would go unnoticed, because std::max keeps
// the first argument when the comparison is false.
float peakOf(std::span<const float> samples)
{
    float peak = 0;
    for (const float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

// A tone after 0.1 s of silence: 1 kHz at half scale on the left (or the only) channel and
// 1.5 kHz at quarter scale on the right, 0.9 s in all.
std::vector<std::vector<float>> fixtureChannels(int rate, int channels)
{
    // At 44100 Hz this makes 39690 frames, the first 4410 of them silent; at 48000 Hz, 43200 and
    // 4800.
    const auto frames = static_cast<std::size_t>(rate * 0.9);
    const auto silence = static_cast<std::size_t>(rate / 10);
    std::vector<std::vector<float>> out;
    // The two tables have two entries, so `channels` may be 1 or 2. Different pitch and level per
    // side make swapped or mixed channels show up in the measurements.
    const double frequencies[] = {1000, 1500};
    const float amplitudes[] = {0.5f, 0.25f};
    for (int c = 0; c < channels; ++c) {
        auto tone = test::sine(frequencies[c], rate, frames - silence, amplitudes[c]);
        std::vector<float> samples(silence, 0.0f);
        samples.insert(samples.end(), tone.begin(), tone.end());
        out.push_back(std::move(samples));
    }
    return out;
}

// One row of the container table. `name` becomes part of the test's name, and `lossy` selects the
// wider tolerances for codecs that do not return the written samples.
struct FileCase {
    const char* name;
    const char* extension;
    int sndfileFormat; // 0: AAC in MPEG-4, written with FFmpeg
    int rate;
    int channels;
    bool lossy;
};

// Each case's tone file, written as the case says.
class LoadEveryContainer : public ::testing::TestWithParam<FileCase> {
protected:
    // The writers return an empty string on success and their error text otherwise, so comparing
    // with "" prints the reason. A fatal failure here makes GoogleTest skip the test body, which
    // can therefore rely on the file being there.
    void SetUp() override
    {
        const FileCase& fc = GetParam();
        const auto channels = fixtureChannels(fc.rate, fc.channels);
        ASSERT_EQ(fc.sndfileFormat != 0 ? test::writeWithSndfile(file, fc.sndfileFormat, fc.rate, channels)
                                        : test::writeM4A(file, fc.rate, channels),
                  "")
            << fc.name;
    }

    // Must stay above `file`: members are initialised in declaration order, and the path is made
    // from this folder.
    TempFolder folder;
    std::filesystem::path file = folder.file(std::string("tone.") + GetParam().extension);
};

// Checks the complete path from file to working format: decoding, conversion to 48 kHz, mono
// spread to two channels, and the levels reported beside the buffer.
TEST_P(LoadEveryContainer, ComesBackAtTheWorkingRateWithItsLengthLevelAndPitch)
{
    const FileCase& fc = GetParam();
    const auto loaded = AudioFileLoader::load(file);
    ASSERT_TRUE(loaded.has_value()) << fc.name << ": " << loaded.error().description() << " " << loaded.error().detail;
    const AudioBuffer& buffer = loaded->buffer;
    EXPECT_EQ(buffer.format(), kWorkingFormat);

    // 0.9 s at any rate is 43200 frames at 48 kHz; a lossy decoder may drop a few at the end.
    const std::uint32_t expectedFrames = 43200;
    // Lossless files must match to the frame even after a rate change: 39690 frames at 44.1 kHz
    // and 86400 at 96 kHz both become 43200.
    if (fc.lossy)
        EXPECT_NEAR(buffer.frameLength(), expectedFrames, 128) << fc.name;
    else
        EXPECT_EQ(buffer.frameLength(), expectedFrames) << fc.name;
    EXPECT_DOUBLE_EQ(loaded->seconds, buffer.frameLength() / 48000.0);

    // The tone starts where it was written (sin reaches half its amplitude 1/12 ms after 0.1 s).
    const double onset = static_cast<double>(test::firstReaching(buffer.channel(0), 0.25f));
    // Silence ends at frame 4800, and a 1 kHz sine reaches half its amplitude after a twelfth of
    // its 48-frame period, 4 frames later, so 4804 is expected. A decoder delay left in the output
    // would move this point.
    EXPECT_NEAR(onset, 0.1 * 48000 + 4, fc.lossy ? 24 : 2) << fc.name;

    const double levelTolerance = fc.lossy ? 0.03 : 0.005;
    // The peak is taken well inside the tone, where overshoot from the sudden onset cannot raise
    // it. The reported peakDB in the next check gets a wider tolerance, since it is not limited to
    // that stretch; 20·log10(0.5) is -6.02.
    EXPECT_NEAR(peakOf(middle(buffer, 0, 0.2)), 0.5, levelTolerance) << fc.name;
    EXPECT_NEAR(loaded->peakDB, -6.02, fc.lossy ? 0.6 : 0.1) << fc.name;
    EXPECT_NEAR(test::zeroCrossingFrequency(middle(buffer, 0, 0.2), 48000), 1000, 0.5) << fc.name;
    if (fc.channels == 1) {
        // Mono sounds at full level on both channels.
        EXPECT_TRUE(std::ranges::equal(buffer.channel(0), buffer.channel(1))) << fc.name;
    } else {
        // The right channel has its own level and pitch, so a copy of the left one would fail
        // here.
        EXPECT_NEAR(peakOf(middle(buffer, 1, 0.2)), 0.25, levelTolerance) << fc.name;
        EXPECT_NEAR(test::zeroCrossingFrequency(middle(buffer, 1, 0.2), 48000), 1500, 0.5) << fc.name;
    }
}

// Pieces of any size, across the decoder's own frames, hand over the frames of readAll in order.
TEST_P(LoadEveryContainer, ReadsInPiecesWhatItReadsWhole)
{
    const auto whole = AudioFileLoader::openForReading(file)->readAll();
    ASSERT_TRUE(whole);
    // 1000 and 4097 do not divide the fixtures' lengths evenly, so the last piece is a short one.
    // 1u << 20 is larger than the longest fixture, 86400 frames, and asks for more than the file
    // holds.
    for (const std::uint32_t size : {1000u, 4097u, 65536u, 1u << 20}) {
        SCOPED_TRACE(size);
        auto reader = AudioFileLoader::openForReading(file);
        ASSERT_TRUE(reader);
        std::vector<std::vector<float>> gathered(whole->channelCount());
        bool withinSize = true;
        // The callback collects its verdict in one flag, so a wrong piece size is reported once
        // per size and not once per piece. Empty pieces count as wrong too.
        const auto count = reader->readPieces(size, [&](const AudioBuffer& piece) {
            withinSize = withinSize && piece.frameLength() > 0 && piece.frameLength() <= size;
            for (std::uint32_t c = 0; c < piece.channelCount(); ++c)
                gathered[c].insert(gathered[c].end(), piece.channel(c).begin(), piece.channel(c).end());
        });
        ASSERT_TRUE(count);
        EXPECT_TRUE(withinSize);
        EXPECT_EQ(*count, whole->frameLength());
        // Comparing whole buffers covers the sample rate and channel count as well as the samples.
        // `gathered` is moved from here and built anew for the next size.
        EXPECT_EQ(AudioBuffer(whole->sampleRate(), std::move(gathered)), *whole);
    }
}

// After reading to the end, going back to any frame (the start, the middle, near the end; in
// either direction) reads on with the very frames readAll has from there, up to the end.
TEST_P(LoadEveryContainer, SeeksToTheFramesItReadsWhole)
{
    // One reader serves the whole test: readAll leaves it at the end, and each later round drains
    // it again, so the seeks also prove that reading to the end does not wear the reader out.
    auto reader = AudioFileLoader::openForReading(file);
    ASSERT_TRUE(reader);
    const auto whole = reader->readAll();
    ASSERT_TRUE(whole);
    const std::uint32_t length = whole->frameLength();
    // For 43200 frames the targets are 0, 21607, 43100, 0, 43100 and 14400. The repeated ones show
    // that the result does not depend on where the previous round began. Subtracting 100 needs a
    // fixture longer than that, because the count is unsigned.
    for (const std::uint32_t from : {0u, length / 2 + 7, length - 100, 0u, length - 100, length / 3}) {
        SCOPED_TRACE(from);
        ASSERT_TRUE(reader->seek(from));
        std::vector<std::vector<float>> gathered(whole->channelCount());
        for (;;) {
            auto chunk = reader->read(4097);
            ASSERT_TRUE(chunk);
            // A successful read with no frames is the end of the file; an error would have stopped
            // at the assertion above.
            if (chunk->frameLength() == 0)
                break;
            for (std::uint32_t c = 0; c < chunk->channelCount(); ++c)
                gathered[c].insert(gathered[c].end(), chunk->channel(c).begin(), chunk->channel(c).end());
        }
        // The count is exact for lossy files too, since it is measured against the reader's own
        // full length and not the length written.
        ASSERT_EQ(gathered[0].size(), length - from);
        for (std::uint32_t c = 0; c < whole->channelCount(); ++c)
            EXPECT_TRUE(std::ranges::equal(gathered[c], whole->channel(c).subspan(from))) << "channel " << c;
    }
}

// Going back reads the file again: one that has gone or now holds another format is an error,
// not frames of something else.
// The decoding libraries are loaded at first use: every function the program calls through the
// table is found in the libraries of the versions it was built against.
TEST(FFmpegLibrary, FindsEveryFunctionTheProgramCalls)
{
    // The result holds a pointer to the function table, hence the double dereference below.
    const auto library = ffmpegLibrary();
    ASSERT_TRUE(library) << library.error();
    const FFmpegLibrary& av = **library;
// The list macros apply their argument to one function name after another, so a name added to a
// list is checked here without further work, and #name tells which one is absent.
#define ORVANE_EXPECT_FOUND(name) EXPECT_NE(av.name, nullptr) << #name;
    ORVANE_FFMPEG_AVUTIL(ORVANE_EXPECT_FOUND)
    ORVANE_FFMPEG_SWRESAMPLE(ORVANE_EXPECT_FOUND)
    ORVANE_FFMPEG_AVCODEC(ORVANE_EXPECT_FOUND)
    ORVANE_FFMPEG_AVFORMAT(ORVANE_EXPECT_FOUND)
#undef ORVANE_EXPECT_FOUND
    EXPECT_EQ(ffmpegText(AVERROR(ENOENT)), "No such file or directory");
}

// The same path is first replaced by a file at another rate and then removed, while one reader
// stays in use. A failed seek must leave that reader able to report the next error.
TEST(AudioFileReader, GoingBackToAFileThatWentOrChangedIsAnError)
{
    TempFolder folder;
    const auto file = folder.file("take.wav");
    // One mono channel of 4800 frames whatever the rate, so the two files differ in format and not
    // in frame count.
    const auto tone = [](int rate) { return std::vector<std::vector<float>>{test::sine(440, rate, 4800, 0.5f)}; };
    ASSERT_EQ(test::writeWithSndfile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, tone(48000)), "");
    auto reader = AudioFileLoader::openForReading(file);
    ASSERT_TRUE(reader);
    // Reads to the end first, so that seek(0) really has to go back.
    ASSERT_TRUE(reader->readAll());

    // The replacement is valid audio in itself; the error comes from its 44100 Hz not matching the
    // 48000 Hz the reader was opened with.
    ASSERT_EQ(test::writeWithSndfile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, tone(44100)), "");
    const auto changed = reader->seek(0);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().kind, Kind::damaged);

    std::filesystem::remove(file);
    const auto gone = reader->seek(0);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind, Kind::notFound);
}

// Eleven files run through the three TEST_P bodies, 33 tests in all. The rates lie below, at and
// above 48 kHz, so both directions of conversion and none are covered. Names may hold only
// letters, digits and underscores and must be unique, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Containers, LoadEveryContainer,
    ::testing::Values(FileCase{"wav16_44k_mono", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, false},
                      FileCase{"wav24_96k_stereo", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 96000, 2, false},
                      FileCase{"wavfloat_48k_mono", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, false},
                      FileCase{"aiff16_44k_stereo", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, false},
                      FileCase{"caf_float_22k_mono", "caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 22050, 1, false},
                      FileCase{"flac16_44k_stereo", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, false},
                      FileCase{"flac24_32k_mono", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 32000, 1, false},
                      FileCase{"ogg_vorbis_48k_stereo", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2, true},
                      FileCase{"mp3_44k_stereo", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, true},
                      FileCase{"m4a_aac_44k_stereo", "m4a", 0, 44100, 2, true},
                      FileCase{"m4a_aac_48k_mono", "m4a", 0, 48000, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// With rate, channel count and sample type already right, nothing may be resampled or rescaled, so
// the buffers are compared for equality and not within a tolerance.
TEST(AudioFileLoader, FileInTheWorkingFormatComesBackSampleForSample)
{
    TempFolder folder;
    const auto file = folder.file("exact.wav");
    std::vector<std::vector<float>> channels{test::sine(440, 48000, 4801, 0.8f), test::sine(660, 48000, 4801, -0.3f)};
    // A single full-scale sample above the tones' 0.8 and 0.3 makes the expected peak exactly 0
    // dB.
    channels[1][17] = 1.0f;
    ASSERT_EQ(test::writeWithSndfile(file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, channels), "");

    const auto loaded = AudioFileLoader::load(file);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().detail;
    EXPECT_EQ(loaded->buffer, AudioBuffer(48000, channels));
    EXPECT_DOUBLE_EQ(loaded->seconds, 4801 / 48000.0);
    EXPECT_FLOAT_EQ(loaded->peakDB, 0.0f);
}

// Every 16-bit value on both channels, and a few frames past whole groups of eight: each reads as
// its value over 32768.
TEST(AudioFileLoader, SixteenBitSamplesReadAsTheirValueOver32768)
{
    TempFolder folder;
    const auto file = folder.file("every value.wav");
    // 65539 is 8192 groups of eight and three frames over, so a loop that works on eight at a time
    // must also handle its remainder.
    constexpr std::size_t kFrames = 65536 + 3;
    std::vector<std::int16_t> interleaved(2 * kFrames);
    std::vector<std::vector<float>> expected(2, std::vector<float>(kFrames));
    for (std::size_t i = 0; i < kFrames; ++i) {
        // The cast wraps: 32767 is followed by -32768, and i = 65536 starts again at 0.
        interleaved[2 * i] = static_cast<std::int16_t>(i);
        // -1 - v mirrors the range without overflow: 0 gives -1 and -32768 gives 32767. The right
        // channel thus also takes on every value, yet differs from the left in each frame.
        interleaved[2 * i + 1] = static_cast<std::int16_t>(-1 - interleaved[2 * i]);
        for (std::size_t c = 0; c < 2; ++c)
            expected[c][i] = static_cast<float>(interleaved[2 * i + c]) / 32768.0f;
    }
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // Written as shorts directly through libsndfile, so no float conversion on the writing side
    // can blur the comparison.
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sf_writef_short(sound, interleaved.data(), kFrames), sf_count_t(kFrames));
    // Closing completes the file, so it has to come before the load.
    sf_close(sound);

    const auto loaded = AudioFileLoader::load(file);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().detail;
    EXPECT_EQ(loaded->buffer, AudioBuffer(48000, expected));
}

TEST(AudioFileLoader, NonFiniteSamplesReadAsSilence)
{
    TempFolder folder;
    std::vector<float> samples{0.5f, NAN, INFINITY, -INFINITY, -0.25f};
    const auto file = folder.file("nan.wav");
    // Stored as floating point because integer PCM cannot hold NaN or infinity.
    ASSERT_EQ(test::writeWithSndfile(file, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 48000, {samples, samples}), "");
    const auto loaded = AudioFileLoader::load(file);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().detail;
    // The bad samples are replaced in place, so the frame count and the position of the last value
    // stay the same, and the peak comes from the finite 0.5.
    const std::vector<float> expected{0.5f, 0, 0, 0, -0.25f};
    EXPECT_EQ(loaded->buffer, AudioBuffer(48000, {expected, expected}));
    EXPECT_NEAR(loaded->peakDB, -6.02f, 0.01f);
}

TEST(AudioFileLoader, SilentFileLoadsWithSilenceLevels)
{
    TempFolder folder;
    const auto file = folder.file("silence.flac");
    ASSERT_EQ(test::writeWithSndfile(file, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, {std::vector<float>(44100)}), "");
    const auto loaded = AudioFileLoader::load(file);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().detail;
    // One second at 44100 Hz becomes one second at 48000 Hz. Silence is reported as the -160 dB
    // floor, where a plain logarithm of zero would give minus infinity.
    EXPECT_EQ(loaded->buffer.frameLength(), 48000u);
    EXPECT_EQ(loaded->peakDB, -160.0f);
    EXPECT_EQ(loaded->rmsDB, -160.0f);
}

// Writes a 16-bit stereo file of `frames` frames and returns its bytes.
std::string fileBytes(const TempFolder& folder, int format, std::size_t frames)
{
    // The name is reused, so a call overwrites the previous file; callers keep the returned bytes.
    // Two 16-bit channels make 4 bytes per frame, which the cuts below count on.
    const auto file = folder.file("source");
    std::vector<std::vector<float>> channels(2, test::sine(500, 48000, frames, 0.5f));
    EXPECT_EQ(test::writeWithSndfile(file, format | SF_FORMAT_PCM_16, 48000, channels), "");
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AudioFileLoader, FilesThatCannotBeLoadedGiveTheirError)
{
    TempFolder folder;
    auto makeFile = [&](const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the path is used.
        std::ofstream(folder.file(name), std::ios::binary) << bytes;
        return folder.file(name);
    };
    const std::string wav = fileBytes(folder, SF_FORMAT_WAV, 48000);
    const std::string caf = fileBytes(folder, SF_FORMAT_CAF, 48000);
    // An AIFF of 1000 frames whose header claims two billion.
    std::string claimsAbsurdLength = fileBytes(folder, SF_FORMAT_AIFF, 1000);
    const std::size_t comm = claimsAbsurdLength.find("COMM");
    ASSERT_NE(comm, std::string::npos);
    // In an AIFF the frame count follows the COMM tag (4 bytes), the chunk size (4) and the
    // channel count (2), hence offset 10. The big-endian value is 0x7fffff00, or 2147483392. The
    // explicit length keeps the final zero byte in the string.
    claimsAbsurdLength.replace(comm + 10, 4, std::string("\x7f\xff\xff\x00", 4));

    std::string flac;
    {
        const auto file = folder.file("whole.flac");
        ASSERT_EQ(test::writeWithSndfile(file, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000,
                                         {test::sine(500, 48000, 96000, 0.5f)}),
                  "");
        std::ifstream in(file, std::ios::binary);
        flac.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A folder with an audio extension exists but cannot be read as a file, which separates
    // `unreadable` from `notFound`.
    std::filesystem::create_directory(folder.file("folder.wav"));

    // The cuts cover two situations: one leaves part of a frame, the others end on a frame
    // boundary, where only the stated length shows that something is gone. For "cut-even.wav", 8
    // bytes skip the data tag and its size, and 4 * 24000 keeps half of the 48000 frames.
    const struct {
        const char* name;
        std::filesystem::path file;
        Kind kind;
    } cases[] = {
        {"missing", folder.file("nothing-here.wav"), Kind::notFound},
        {"folder", folder.file("folder.wav"), Kind::unreadable},
        {"zero bytes", makeFile("zero.wav", ""), Kind::empty},
        {"header without frames", makeFile("no-frames.wav", fileBytes(folder, SF_FORMAT_WAV, 0)), Kind::empty},
        {"text", makeFile("notes.wav", std::string(4000, 'x') + "not audio at all"), Kind::notAudio},
        {"image", makeFile("picture.mp3", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(2000, '\0')),
         Kind::notAudio},
        {"wav cut inside a frame", makeFile("cut.wav", wav.substr(0, wav.size() / 2 + 1)), Kind::damaged},
        {"wav cut between frames", makeFile("cut-even.wav", wav.substr(0, wav.find("data") + 8 + 4 * 24000)),
         Kind::damaged},
        {"caf cut between frames", makeFile("cut.caf", caf.substr(0, caf.size() - 4 * 1000)), Kind::damaged},
        {"truncated flac", makeFile("cut.flac", flac.substr(0, flac.size() * 2 / 3)), Kind::damaged},
        {"absurd stated length", makeFile("absurd.aiff", claimsAbsurdLength), Kind::damaged},
    };
    for (const auto& c : cases) {
        const auto loaded = AudioFileLoader::load(c.file);
        // Fatal, because error() may be read only when there is no value.
        ASSERT_FALSE(loaded.has_value()) << c.name;
        EXPECT_EQ(loaded.error().kind, c.kind) << c.name << ": " << loaded.error().detail;
    }
}

TEST(AudioFileLoader, ErrorsDescribeThemselvesToTheOperator)
{
    EXPECT_EQ(LoadError{Kind::allocation}.description(), "Could not allocate an audio buffer.");
    EXPECT_EQ(LoadError{Kind::converter}.description(), "Could not create an audio converter for this file.");
    EXPECT_EQ(LoadError{Kind::empty}.description(), "The file contains no audio.");
    // A set drops duplicates, so eight entries mean eight different texts. A new kind has to be
    // added to the list and to the count. The set stores views, so the text must outlive the
    // temporary LoadError.
    std::set<std::string_view> texts;
    for (const Kind kind : {Kind::allocation, Kind::converter, Kind::empty, Kind::notFound, Kind::unreadable,
                            Kind::notAudio, Kind::damaged, Kind::tooLong})
        texts.insert(LoadError{kind}.description());
    EXPECT_EQ(texts.size(), 8u);
}

TEST(AudioFileLoader, ConversionBeyondThirtyTwoBitFrameCountsIsRefused)
{
    // 100000 frames at 1 Hz would be 4.8 billion frames at 48 kHz.
    const auto converted = AudioFileLoader::convert(AudioBuffer(AudioFormat{1, 1}, 100000), kWorkingFormat);
    ASSERT_FALSE(converted.has_value());
    EXPECT_EQ(converted.error().kind, Kind::tooLong);
}

TEST(AudioFileLoader, ApplyGainScalesACopy)
{
    // Eleven frames leave three after a group of eight. The values up to 7 show that gain does not
    // clip: at 6 dB, 7 becomes about 13.97.
    const AudioBuffer source(48000,
                             {{0.5f, -1.0f, 0.25f, 0, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -0.1f}});
    const AudioBuffer unchanged = source;
    const struct {
        float gainDB;
        float factor;
    } cases[] = {{0.0f, 1.0f}, {-20.0f, 0.1f}, {6.0f, 1.9952623f}, {-INFINITY, 1.0f}, {INFINITY, 1.0f}, {NAN, 1.0f}};
    // The factor is 10^(dB/20), so -20 dB gives 0.1. A gain that is infinite or NaN leaves the
    // samples as they are, where the formula would give silence, infinity or NaN.
    for (const auto& c : cases) {
        const AudioBuffer out = AudioFileLoader::applyGain(source, c.gainDB);
        ASSERT_EQ(out.format(), source.format());
        ASSERT_EQ(out.frameLength(), source.frameLength());
        for (std::uint32_t ch = 0; ch < 2; ++ch)
            for (std::uint32_t i = 0; i < source.frameLength(); ++i)
                EXPECT_FLOAT_EQ(out.channel(ch)[i], source.channel(ch)[i] * c.factor) << c.gainDB;
    }
    EXPECT_EQ(source, unchanged);
}

TEST(AudioFileLoader, PeakAndRMSOverEveryChannel)
{
    std::vector<float> square(1000);
    // Runs of ten samples at -1 and then +1. Each square is 1, so peak and RMS are both 1.
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 10) % 2 ? 1.0f : -1.0f;
    // RMS is averaged over the samples of both channels together: 0.5 and -0.5 beside two zeros
    // give (0.25 + 0.25) / 4 = 0.125 before the root. A buffer without frames must give 0 and not
    // divide by its zero count.
    const struct {
        const char* name;
        AudioBuffer buffer;
        float peak;
        float rms;
    } cases[] = {
        {"full-scale square", AudioBuffer(48000, {square, square}), 1.0f, 1.0f},
        {"silence", AudioBuffer(kWorkingFormat, 480), 0.0f, 0.0f},
        {"no frames", AudioBuffer(kWorkingFormat, 0), 0.0f, 0.0f},
        {"one loud channel", AudioBuffer(48000, {{0.5f, -0.5f}, {0.0f, 0.0f}}), 0.5f, std::sqrt(0.125f)},
    };
    for (const auto& c : cases) {
        const auto levels = AudioFileLoader::peakAndRMS(c.buffer);
        EXPECT_FLOAT_EQ(levels.peak, c.peak) << c.name;
        EXPECT_FLOAT_EQ(levels.rms, c.rms) << c.name;
    }
    EXPECT_EQ(AudioFileLoader::levelDB(1.0f), 0.0f);
    EXPECT_EQ(AudioFileLoader::levelDB(0.0f), -160.0f);
    EXPECT_NEAR(AudioFileLoader::levelDB(0.1f), -20.0f, 1e-5);
}

TEST(AudioFileWriter, WrittenFilesLoadBackAsWritten)
{
    TempFolder folder;
    std::vector<std::vector<float>> channels{test::sine(1000, 48000, 12000, 0.9f), test::sine(300, 48000, 12000, 0.2f)};
    channels[0][5] = 1.5f; // beyond full scale: kept in float, clipped in 16-bit
    const AudioBuffer buffer(48000, channels);
    // The tolerance also marks the 16-bit case: above zero, the expected value is clamped to full
    // scale first. There 1.5 becomes 1.0, while the largest 16-bit value reads as 32767/32768,
    // which is off by just the 1/32768 allowed.
    const struct {
        const char* name;
        AudioFileWriter::FileType type;
        float tolerance;
    } cases[] = {{"clip.caf", AudioFileWriter::FileType::cafFloat32, 0.0f},
                 {"clip.wav", AudioFileWriter::FileType::wavFloat32, 0.0f},
                 {"clip16.wav", AudioFileWriter::FileType::wavPCM16, 1.0f / 32768}};
    for (const auto& c : cases) {
        ASSERT_TRUE(AudioFileWriter::write(buffer, folder.file(c.name), c.type).has_value()) << c.name;
        const auto loaded = AudioFileLoader::load(folder.file(c.name));
        ASSERT_TRUE(loaded.has_value()) << c.name << ": " << loaded.error().detail;
        ASSERT_EQ(loaded->buffer.format(), buffer.format()) << c.name;
        ASSERT_EQ(loaded->buffer.frameLength(), buffer.frameLength()) << c.name;
        for (std::uint32_t ch = 0; ch < 2; ++ch)
            for (std::uint32_t i = 0; i < buffer.frameLength(); ++i) {
                const float expected =
                    c.tolerance > 0 ? std::clamp(buffer.channel(ch)[i], -1.0f, 1.0f) : buffer.channel(ch)[i];
                // Fatal, so that a bad file stops at its first wrong sample and does not report
                // thousands.
                ASSERT_NEAR(loaded->buffer.channel(ch)[i], expected, c.tolerance) << c.name << " " << i;
            }
    }
}

// A buffer with no channels makes the write fail. The path already holds a file, and its contents
// must survive, so a failed export cannot destroy an earlier one.
TEST(AudioFileWriter, FailedWriteLeavesTheOldFile)
{
    TempFolder folder;
    const auto file = folder.file("kept.caf");
    std::ofstream(file) << "old contents";
    const auto result =
        AudioFileWriter::write(AudioBuffer(AudioFormat{48000, 0}, 10), file, AudioFileWriter::FileType::cafFloat32);
    EXPECT_FALSE(result.has_value());
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old contents");
}

} // namespace
} // namespace orvane
