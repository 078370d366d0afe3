/*
 * Turns test sounds into custom chimes and checks what comes back: the tests write files into the
 * fixture's source folder, pass them to CustomChimes::importChime with the fixture's store, and
 * then look at the returned choice or error, the Chimes folder and what CustomChimes::list
 * reports. Refusals are judged by their kind and exact sentence, and by the folder staying empty.
 * Accepted chimes are found again through the store and opened to check format, length and
 * loudness. Importing one name twice into the same folder gives numbered names, so a test that
 * repeats a name has to clear the folder or expect the numbers.
 */
#include "ImportPipelineFixture.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/content/CustomChimes.h"

#include <gmock/gmock.h>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using CustomChimes::ImportError;

class CustomChimesTest : public ImportPipelineFixture {
protected:
    fs::path chimes() const { return audio() / "Chimes"; }
    // The error_code makes a Chimes folder that doesn't exist read as an empty list instead of
    // throwing. The names come in no particular order, so compare them as a set or for emptiness.
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(chimes(), ec))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Keeps the order CustomChimes::list gives, because the tests compare it with ElementsAre,
    // which checks order too.
    std::vector<std::string> paths()
    {
        std::vector<std::string> out;
        for (const auto& chime : CustomChimes::list(*store))
            out.push_back(chime.raw());
        return out;
    }
};

TEST_F(CustomChimesTest, LengthLimitAndItsMessage)
{
    struct Case {
        const char* name;
        double seconds;
        const char* refusal; // empty: accepted
    };
    // The limit is held against the real length and the sentence shows it in whole seconds: 12.01
    // and 12.4 are refused but read as 12, while 12.6 reads as 13.
    const Case cases[] = {
        {"exactly 12 s", 12.0, ""},
        {"12.01 s", 12.01, "That sound is 12 seconds long. A chime can be up to 12 seconds."},
        {"12.4 s", 12.4, "That sound is 12 seconds long. A chime can be up to 12 seconds."},
        {"12.6 s", 12.6, "That sound is 13 seconds long. A chime can be up to 12 seconds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Long.caf from the accepted first case would otherwise fail the emptiness check of the
        // refused ones.
        for (const auto& entry : folderEntries())
            fs::remove(chimes() / entry);
        const auto chime = CustomChimes::importChime(writeTone("Long.wav", c.seconds, 0.2f), *store);
        if (std::string(c.refusal).empty()) {
            ASSERT_TRUE(chime) << chime.error().description();
            EXPECT_EQ(chime->raw(), "custom:Chimes/Long.caf");
            continue;
        }
        ASSERT_FALSE(chime);
        EXPECT_EQ(chime.error().kind, ImportError::Kind::tooLong);
        // 12.01 s at 48 kHz is 576480 whole frames, so the error can carry the unrounded length
        // even though its sentence rounds it.
        EXPECT_NEAR(chime.error().seconds, c.seconds, 1e-9);
        EXPECT_EQ(chime.error().description(), c.refusal);
        EXPECT_THAT(folderEntries(), ::testing::IsEmpty()); // refused before any file work
    }
}

TEST_F(CustomChimesTest, NamesCountUpAndTheListFollows)
{
    EXPECT_THAT(paths(), ::testing::IsEmpty());
    fs::remove_all(chimes()); // as a library made before custom chimes has it
    EXPECT_THAT(paths(), ::testing::IsEmpty());

    const auto bell = writeTone("Bell.wav", 1);
    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i) {
        const auto chime = CustomChimes::importChime(bell, *store);
        ASSERT_TRUE(chime) << chime.error().description();
        made.push_back(chime->raw());
    }
    EXPECT_THAT(
        made, ::testing::ElementsAre("custom:Chimes/Bell.caf", "custom:Chimes/Bell 2.caf", "custom:Chimes/Bell 3.caf"));
    // The raw text has to lead back to a stored file after parsing.
    for (const auto& raw : made)
        EXPECT_TRUE(store->chimeFile(ChimeChoice::parse(raw))) << raw;
    // Full file names in order: the blank sorts before the extension's dot.
    EXPECT_THAT(
        paths(),
        ::testing::ElementsAre("custom:Chimes/Bell 2.caf", "custom:Chimes/Bell 3.caf", "custom:Chimes/Bell.caf"));
    EXPECT_TRUE(fs::exists(bell)); // the source is only read
}

TEST_F(CustomChimesTest, ListsOnlyCafFilesInNameOrderIgnoringCase)
{
    // A folder with the right extension is still not a chime.
    fs::create_directories(chimes() / "folder.caf");
    for (const char* name : {"chime.caf", "Bell.caf", "alarm.caf", "X.CAF", "notes.txt", "Zed.caf.bak", ".caf"})
        ASSERT_TRUE(writeFileAtomically(chimes() / name, "x"));
    fs::create_symlink(chimes() / "Bell.caf", chimes() / "Link.caf");

    // X.CAF is left out, so the extension has to match in case, while the order ignores case: by
    // character codes Bell would come before alarm. The link is left out although its target is
    // listed.
    EXPECT_THAT(paths(),
                ::testing::ElementsAre("custom:Chimes/alarm.caf", "custom:Chimes/Bell.caf", "custom:Chimes/chime.caf"));
}

TEST_F(CustomChimesTest, ChimesAreLevelledToTheChimeLoudness)
{
    struct Case {
        const char* name;
        float amplitude;
        int rate;
        int channels;
    };
    const Case cases[] = {
        {"quiet mono 44.1 kHz", 0.01f, 44100, 1},
        {"loud stereo 48 kHz", 0.9f, 48000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = writeTone(std::string(c.name) + ".wav", 3, c.amplitude, 700, c.rate, c.channels);
        const auto chime = CustomChimes::importChime(source, *store);
        ASSERT_TRUE(chime) << chime.error().description();
        const auto file = store->chimeFile(*chime);
        ASSERT_TRUE(file);
        auto reader = AudioFileReader::open(*file);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->processingFormat(), kWorkingFormat);
        const auto levelled = reader->readAll();
        ASSERT_TRUE(levelled);
        // The 44.1 kHz source has 132300 frames; resampled to 48 kHz its 3 seconds are 144000.
        EXPECT_EQ(levelled->frameLength(), 3u * 48000);
        EXPECT_NEAR(test::referenceLoudness(*levelled), -20, 0.1);
    }
}

TEST_F(CustomChimesTest, SoundsThatCannotBecomeChimesWriteNothing)
{
    const auto silence = writeTone("Silence.wav", 2, 0.0f);
    // Not quite silence: samples above zero that are too quiet to measure must end in the same
    // refusal as zeros.
    const auto belowTheGate = writeTone("Whisper.wav", 2, 0.0001f); // about -83 LUFS
    const auto notAudio = writeBytes("notes.wav", "These are the notes for the stage crew.\n");

    for (const auto& file : {silence, belowTheGate}) {
        const auto chime = CustomChimes::importChime(file, *store);
        ASSERT_FALSE(chime) << file;
        EXPECT_EQ(chime.error().kind, ImportError::Kind::unmeasurable);
        EXPECT_EQ(chime.error().description(), "That sound is silent or too quiet to be levelled as a chime.");
    }
    const auto chime = CustomChimes::importChime(notAudio, *store);
    ASSERT_FALSE(chime);
    EXPECT_EQ(chime.error().kind, ImportError::Kind::load);
    EXPECT_EQ(chime.error().loadError, AudioFileLoader::load(notAudio).error());
    EXPECT_EQ(chime.error().description(), AudioFileLoader::load(notAudio).error().description());

    EXPECT_THAT(folderEntries(), ::testing::IsEmpty());
}

} // namespace
} // namespace orvane::testing
