/*
 * Checks how speech text becomes an audio file, from choosing a voice to the level of the finished
 * sound. The first fixture runs the generator on a fake executor with simulated voices, so a test
 * sets the voices and sound buffers, generates, and reads the result as soon as the queue has run.
 * The second spins the Qt event loop instead, because the external command and the real eSpeak
 * voice report back through it. Both write into a temporary folder, and tests look there for
 * names, stored samples and leftovers. Loudness is checked by sending the finished file through
 * the import analysis.
 */
#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/content/ImportPipeline.h"
#include "Orvane/content/SpeechGenerator.h"
#include "Orvane/content/SpeechLevel.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/values/GenerationRecipe.h"
#include "Orvane/platform/linux/EspeakSpeechSynthesizer.h"
#include "Orvane/platform/linux/QtProcessRunner.h"
#include "Orvane/platform/sim/SimulatedSpeechSynthesizer.h"
#include "content/ContentTestSupport.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using GenError = SpeechGenerator::GenError;
using SpeechResult = std::expected<fs::path, GenError>;
using RecipeResult = std::expected<fs::path, SpeechGenerator::RecipeError>;

SpeechVoice voice(std::string id, std::string name, std::string language, VoiceQuality quality = VoiceQuality::standard)
{
    return SpeechVoice{std::move(id), std::move(name), std::move(language), quality};
}

// Keeps the order of the voices, so one comparison checks both which voices were listed and how
// they were sorted.
std::vector<std::string> identifiers(const std::vector<SpeechVoice>& voices)
{
    std::vector<std::string> ids;
    for (const auto& v : voices)
        ids.push_back(v.identifier);
    return ids;
}

// A generator over simulated voices on a fake clock; tests set `installed` and `script` before
// generating, and find each utterance the synthesizer was asked for in `utterances`.
class SpeechGeneratorTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on an unusable
    // path.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Turns the callback interface into a plain return value. The callback holds references to
    // locals of this function, so the answer has to arrive while runPending() is running; the
    // count of exactly one catches a lost answer as well as a doubled one.
    SpeechResult generate(const std::string& text, std::optional<std::string> voiceID, float rate = 0.5f)
    {
        int calls = 0;
        // Starts as an error, so an answer that doesn't come can't look like a file that was made.
        SpeechResult result = std::unexpected(GenError{});
        generator.generate(text, voiceID, rate, [&](SpeechResult r) {
            ++calls;
            result = std::move(r);
        });
        executor.runPending();
        EXPECT_EQ(calls, 1);
        return result;
    }

    // Declaration order matters from here on: the folder gives the path, the path goes into the
    // defaults and the generator, and the clock drives the executor. The generator comes last
    // because it is built from the others, which also means it is destroyed before them.
    QTemporaryDir dir;
    fs::path temporary = dir.path().toStdString();
    Defaults defaults{temporary / "defaults.json"};
    FakeClock clock;
    FakeExecutor executor{clock};
    QtProcessRunner runner;
    std::vector<SpeechVoice> installed;
    std::vector<SpeechBuffer> script;
    int buffersAfterEnd = 0;
    std::vector<SpeechUtterance> utterances;
    // The factory reads the fixture's fields when the generator calls it, not when the fixture is
    // built. That is why a test body can still set voices and buffers although the generator
    // already exists.
    SpeechGenerator generator{executor,
                              [this] {
                                  auto synth = std::make_unique<SimulatedSpeechSynthesizer>();
                                  synth->installed = installed;
                                  synth->script = script;
                                  synth->buffersAfterEnd = buffersAfterEnd;
                                  synth->onUtterance = [this](const SpeechUtterance& u) { utterances.push_back(u); };
                                  return synth;
                              },
                              defaults, runner, temporary};
};

// Quality ranks before name, so premium Aaron leads although his name would sort last, and
// enhanced Eddy follows. The language is matched without regard to case or region: "en-us" and the
// bare "en" both belong to "en". With no language set, the English voices are expected.
TEST_F(SpeechGeneratorTest, VoicesOfTheLanguageBestQualityThenNameDescending)
{
    installed = {voice("alex", "Alex", "en-US"),
                 voice("anna", "Anna", "de-DE", VoiceQuality::enhanced),
                 voice("zoe", "Zoe", "en-GB"),
                 voice("aaron", "Aaron", "en-AU", VoiceQuality::premium),
                 voice("eddy", "Eddy", "en-us", VoiceQuality::enhanced),
                 voice("zoe2", "Zoe", "en-IE"),
                 voice("lower", "zoe", "en")};
    struct Case {
        std::optional<std::string> language;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        // Plain byte order: "zoe" > "Zoe" > "Alex"; the two named Zoe keep their order.
        {"en", {"aaron", "eddy", "lower", "zoe", "zoe2", "alex"}},
        {std::nullopt, {"aaron", "eddy", "lower", "zoe", "zoe2", "alex"}},
        {"de", {"anna"}},
        {"fr", {}},
    };
    // One generator serves the whole table, so the list has to follow a language changed between
    // two calls.
    for (const auto& c : cases) {
        generator.setLanguageCode(c.language);
        EXPECT_EQ(identifiers(generator.voices()), c.ids) << c.language.value_or("(none)");
    }
}

// An identifier in the recipe beats the name and is returned even when no such voice is installed.
// Without one, the name decides: first an exact match, then the longest installed name that is
// followed by a parenthesis. "Eddy (English (US)) (Enhanced)" continues both "Eddy" and "Eddy
// (English (US))" that way, and the longer one wins, giving eddy-us.
TEST_F(SpeechGeneratorTest, ResolvesTheVoiceARecipeNames)
{
    generator.setLanguageCode("en");
    installed = {voice("eddy", "Eddy", "en-US"), voice("eddy-us", "Eddy (English (US))", "en-US"),
                 voice("flo", "Flo", "en-GB"), voice("flo2", "Flo", "en-US")};
    struct Case {
        const char* name;
        std::string voiceID, voiceName;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"identifier kept, installed or not", "com.example.gone", "Eddy", "com.example.gone"},
        {"exact name", "", "Eddy", "eddy"},
        {"exact name, first in list order", "", "Flo", "flo"},
        {"longest name followed by a parenthesis", "", "Eddy (English (US)) (Enhanced)", "eddy-us"},
        {"shown name with a note", "", "Flo (Premium)", "flo"},
        {"a prefix without the parenthesis is no match", "", "Eddyson", std::nullopt},
        {"nothing to go by", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        GenerationRecipe recipe{"hi", "system", c.voiceID, c.voiceName, 0.5f};
        EXPECT_EQ(generator.resolveVoice(recipe), c.found) << c.name;
    }
}

// Follows two buffers of constant value through to the file. 16384 is 0.5 of full scale and -8192
// is -0.25, so whatever gain the levelling applies, the second part must stay at -0.5 times the
// first. Levelling each buffer on its own would break that ratio.
TEST_F(SpeechGeneratorTest, WritesTheSynthesizerBuffersIntoASpeechFile)
{
    installed = {voice("alex", "Alex", "en-US")};
    script = {SimulatedSpeechSynthesizer::pcm16(1000, 16384), SimulatedSpeechSynthesizer::pcm16(500, -8192)};
    buffersAfterEnd = 2; // ignored: the end has come

    const auto made = generate("  Gate B opens now.\n", "alex", 0.7f);
    ASSERT_TRUE(made) << made.error().description();
    ASSERT_EQ(utterances.size(), 1u);
    // The text arrives without its surrounding blanks, and voice and rate as given. The last
    // value, 0.3, isn't passed in by the test: the generator adds it.
    EXPECT_EQ(utterances[0], (SpeechUtterance{"Gate B opens now.", "alex", 0.7f, 0.3}));
    EXPECT_EQ(made->parent_path(), temporary);
    const std::string name = made->filename().string();
    // Prefix 10, a UUID without braces 36, extension 4: the length shows that a unique part sits
    // between the fixed ends.
    EXPECT_TRUE(name.starts_with("ld-speech-") && name.ends_with(".caf") && name.size() == 10 + 36 + 4) << name;

    // Stored in the working format, levelled as a whole: the buffers' samples are still there
    // in the same proportion, at 48 kHz, on both channels.
    auto reader = AudioFileLoader::openForReading(*made);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->processingFormat(), kWorkingFormat);
    const auto audio = reader->readAll();
    ASSERT_TRUE(audio);
    // 1500 frames at 22050 Hz become about 3265 at 48 kHz; the tolerance of two frames leaves room
    // for rounding in the conversion.
    EXPECT_NEAR(double(audio->frameLength()), 1500.0 * 48000 / 22050, 2);
    // Must hold before the next check, which divides by this sample. After conversion the first
    // buffer ends near frame 2177, so frame 1000 lies well inside it and frame 2600 well inside
    // the second, both away from the step between them.
    ASSERT_GT(audio->channel(0)[1000], 0.1f);
    EXPECT_NEAR(audio->channel(1)[2600] / audio->channel(0)[1000], -0.5, 0.01);
    EXPECT_EQ(audio->channel(0)[1000], audio->channel(1)[1000]);
    // Has to be counted before the next generate(), which adds a file of its own.
    EXPECT_EQ(test::filesIn(temporary).size(), 1u) << "the synthesizer's own file is gone";

    // An identifier no installed voice has: the default voice speaks, without an error.
    ASSERT_TRUE(generate("Hello", "com.example.gone"));
    EXPECT_EQ(utterances.back().voiceIdentifier, std::nullopt);
}

// Half a second of a 700 Hz tone at `level` (0 to 1 of full scale) from the voice, with one
// sample at full scale when `click` is set: speech whose peak and loudness disagree.
SpeechBuffer toneSpeech(double level, bool click)
{
    // A silent buffer of 11025 frames supplies format and length; the loop then overwrites its
    // samples. With `level` at most 1 the product stays within 16 bits.
    SpeechBuffer buffer = SimulatedSpeechSynthesizer::pcm16(11025, 0);
    for (std::size_t i = 0; i < buffer.int16Samples.size(); ++i)
        buffer.int16Samples[i] =
            std::int16_t(std::lround(32767 * level * std::sin(2 * M_PI * 700 * double(i) / 22050)));
    // Replaces a sample instead of adding to it, so nothing overflows. One sample hardly moves the
    // loudness but puts the peak at full scale.
    if (click)
        buffer.int16Samples[5000] = 32767;
    return buffer;
}

// The gain aims at the target loudness unless that would lift the peak over the ceiling. A tone at
// 0.01 peaks at -40 dBFS and has room to rise. The tone at 0.03 peaks near -30 dBFS, but its click
// is already at full scale, so the ceiling stops the gain long before the tone is loud enough.
TEST_F(SpeechGeneratorTest, SpeechLandsAtTheHouseLoudnessWithItsPeakUnderTheCeiling)
{
    struct Case {
        const char* name;
        double level;
        bool click;
        bool peakBound; // the ceiling, not the loudness, sets the gain
    };
    const Case cases[] = {
        {"full scale: brought down", 1.0, false, false},
        {"quiet: brought up", 0.01, false, false},
        {"quiet with a full-scale click: held at the ceiling", 0.03, true, true},
    };
    for (const auto& c : cases) {
        // The sound comes from the script alone; the text merely has to be non-blank.
        script = {toneSpeech(c.level, c.click)};
        const auto made = generate("Gate B opens now.", std::nullopt);
        ASSERT_TRUE(made) << c.name;
        const auto analysis = ImportPipeline::analyze(*made, temporary / (std::string(c.name) + ".caf"), "");
        ASSERT_TRUE(analysis) << c.name;
        EXPECT_LE(analysis->peakDBFS, SpeechLevel::kCeilingDBFS + 0.01) << c.name;
        // When the peak sets the gain, it must land right at the ceiling, which shows that the
        // available room was used, and the loudness must stay more than 1 LU short of the target,
        // which shows that the case really tests the ceiling.
        if (c.peakBound) {
            EXPECT_GT(analysis->peakDBFS, SpeechLevel::kCeilingDBFS - 0.01) << c.name;
            EXPECT_LT(analysis->loudnessLUFS, SpeechLevel::kTargetLUFS - 1) << c.name;
        } else {
            EXPECT_NEAR(analysis->loudnessLUFS, SpeechLevel::kTargetLUFS, 0.1) << c.name;
        }
    }
}

// The two failures happen at different stages. Blank text is refused before the synthesizer is
// asked, so no utterance is recorded. "Hello" does reach it, but the script is empty, so the voice
// ends without sound, and no empty file may stay behind.
TEST_F(SpeechGeneratorTest, NothingToSayOrNothingSpoken)
{
    const auto blank = generate("   \n", std::nullopt);
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().description(), "Type something to say first.");
    EXPECT_TRUE(utterances.empty());

    const auto silent = generate("Hello", std::nullopt);
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().description(), "The voice produced no audio. Try another voice.");
    EXPECT_EQ(utterances.size(), 1u);
    EXPECT_TRUE(test::filesIn(temporary).empty());
}

// Good buffers surround the broken one, so frames are written before the failure and more are on
// offer after it. The result must still be the file error, not a recording with a gap.
TEST_F(SpeechGeneratorTest, AWriteErrorWinsOverFramesWritten)
{
    SpeechBuffer broken = SimulatedSpeechSynthesizer::pcm16(3); // three samples are no whole stereo frames
    broken.channelCount = 2;
    // Copied after the channel count is set, so both buffers claim two channels. Its 200 samples
    // then make 100 whole frames.
    SpeechBuffer stereo = broken;
    stereo.int16Samples.assign(200, 100);
    script = {stereo, broken, stereo};
    const auto made = generate("Hello", std::nullopt);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind, GenError::Kind::file);
}

// The engine name is compared exactly: "External" with a capital letter isn't "external" and goes
// to the system voices. The recipe has no identifier, so this also runs the name lookup, from
// "Alex" to alex.
TEST_F(SpeechGeneratorTest, RecipeEngineChoosesTheSystemVoicesUnlessExactlyExternal)
{
    script = {SimulatedSpeechSynthesizer::pcm16(100)};
    installed = {voice("alex", "Alex", "en-US")};
    generator.setLanguageCode("en");
    // A working command is configured on purpose. The system voice is then chosen because of the
    // engine name, not because the external engine lacks a command.
    ASSERT_TRUE(defaults.set(ExternalTTS::kTemplateKey, "touch {out}"));
    RecipeResult result = std::unexpected(SpeechGenerator::RecipeError{});
    generator.generateFromRecipe(GenerationRecipe{"Hi", "External", "", "Alex", 0.25f},
                                 [&](RecipeResult r) { result = std::move(r); });
    executor.runPending();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->filename().string().starts_with("ld-speech-"));
    ASSERT_EQ(utterances.size(), 1u);
    EXPECT_EQ(utterances[0], (SpeechUtterance{"Hi", "alex", 0.25f, 0.3}));
}

// The external branch and real voices report back through the Qt event loop.
class SpeechGeneratorLive : public ::testing::Test {
protected:
    // The application object has to exist before a test runs, since fromRecipe() asks it for its
    // thread and spins its event loop.
    void SetUp() override
    {
        test::coreApplication();
        ASSERT_TRUE(dir.isValid());
    }
    // The counterpart of generate() for real asynchronous work: it processes events until the
    // callback has set `done`. If the wait gives up, the initial error is what the caller gets.
    RecipeResult fromRecipe(SpeechGenerator& generator, const GenerationRecipe& recipe)
    {
        bool done = false;
        RecipeResult result = std::unexpected(SpeechGenerator::RecipeError{});
        generator.generateFromRecipe(recipe, [&](RecipeResult r) {
            // Answers must arrive on the application's thread, even when the work was done
            // elsewhere.
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            result = std::move(r);
            done = true;
        });
        EXPECT_TRUE(test::processEventsUntil([&] { return done; }));
        return result;
    }

    QTemporaryDir dir;
    fs::path temporary = dir.path().toStdString();
    Defaults defaults{temporary / "defaults.json"};
    QtMainExecutor executor;
    QtProcessRunner runner;
};

TEST_F(SpeechGeneratorLive, ExternalEngineRunsInAFolderOfItsOwn)
{
    // The simulated voice is left without a script, so sound can't come from it: a file proves
    // that the command ran.
    SpeechGenerator generator(
        executor, [] { return std::make_unique<SimulatedSpeechSynthesizer>(); }, defaults, runner, temporary);
    ASSERT_TRUE(defaults.set(ExternalTTS::kTemplateKey, "printf '%s|%s' {text} {voice} > {out}"));
    // The text is a trap twice over. Its apostrophe would end a simple shell quote, and its
    // {voice} would be replaced if the template were filled in by repeated passes. The file must
    // hold the text unchanged, with am_puck only where the template asks for it.
    const auto made = fromRecipe(generator, GenerationRecipe{"It's {voice}", "external", "am_puck", "", 9.0f});
    ASSERT_TRUE(made) << SpeechGenerator::describe(made.error());
    EXPECT_EQ(made->filename(), "speech.wav");
    const std::string folder = made->parent_path().filename().string();
    EXPECT_TRUE(folder.starts_with("ld-tts-") && folder.size() == 7 + 36) << folder;
    EXPECT_EQ(made->parent_path().parent_path(), temporary);
    std::ifstream written(*made);
    std::string content;
    std::getline(written, content);
    EXPECT_EQ(content, "It's {voice}|am_puck");

    // A failing command: the line it writes to standard error has to appear in the message,
    // without its line end, so the user learns the cause.
    ASSERT_TRUE(defaults.set(ExternalTTS::kTemplateKey, "echo 'no voice here' >&2; exit 3"));
    const auto failed = fromRecipe(generator, GenerationRecipe{"Hi", "external", "", "", 0.5f});
    ASSERT_FALSE(failed);
    ASSERT_TRUE(std::holds_alternative<ExternalTTS::ExternalError>(failed.error()));
    EXPECT_EQ(SpeechGenerator::describe(failed.error()),
              "The external voice engine failed: no voice here Check the Command in Settings ▸ Voices.");
}

TEST_F(SpeechGeneratorLive, SystemVoiceSpeaksASentenceIntoAFile)
{
    std::string why;
    // Creates a voice just to see whether eSpeak can be used here; `why` then explains the failure
    // better than a failed generation would.
    ASSERT_TRUE(EspeakSpeechSynthesizer::create(&why)) << why;
    SpeechGenerator generator(
        executor, [] { return EspeakSpeechSynthesizer::create(); }, defaults, runner, temporary);
    generator.setLanguageCode("en");
    const auto voices = generator.voices();
    ASSERT_FALSE(voices.empty());
    for (const auto& v : voices)
        EXPECT_TRUE(v.language.starts_with("en")) << v.language;

    const auto made = fromRecipe(
        generator, GenerationRecipe{"The north gate opens in five minutes.", "system", "", "English (America)", 0.5f});
    ASSERT_TRUE(made) << SpeechGenerator::describe(made.error());
    const auto loaded = AudioFileLoader::load(*made, kWorkingFormat);
    ASSERT_TRUE(loaded) << loaded.error().description();
    // Seven words at about 175 a minute, and the 0.3 s of silence after them.
    EXPECT_GT(loaded->seconds, 1.5);
    EXPECT_LT(loaded->seconds, 6.0);
    EXPECT_GT(loaded->peakDB, -30.0f);
    const auto samples = loaded->buffer.channel(0);
    // 12000 frames are 0.25 s at 48 kHz, a little less than the 0.3 s of silence, so the end of
    // the last word doesn't fall into the checked part.
    const auto tail = samples.subspan(samples.size() - 12000);
    EXPECT_TRUE(std::ranges::all_of(tail, [](float s) { return s == 0.0f; }));

    // Measured as the library measures it: at the house loudness of speech, never hot.
    const auto analysis = ImportPipeline::analyze(*made, temporary / "measured.caf", "");
    ASSERT_TRUE(analysis) << analysis.error().description;
    EXPECT_LE(analysis->peakDBFS, SpeechLevel::kCeilingDBFS + 0.01);
    EXPECT_LE(analysis->loudnessLUFS, SpeechLevel::kTargetLUFS + 0.1);
    // A real voice may have peaks that stop the gain early, so it can end below the target, but by
    // less than 6 LU.
    EXPECT_GT(analysis->loudnessLUFS, SpeechLevel::kTargetLUFS - 6);
    Announcement measured;
    measured.loudnessLUFS = analysis->loudnessLUFS;
    measured.peakDBFS = analysis->peakDBFS;
    EXPECT_FALSE(isHot(measured));

    // Two at once: the voice renders one after the other, and each file holds its own speech.
    std::vector<RecipeResult> results;
    // Both requests are made before the event loop gets to run, so the second arrives while the
    // first is still open.
    for (const char* text : {"One.", "Two, three, four, five, six, seven, eight."})
        generator.generateFromRecipe(GenerationRecipe{text, "system", "gmw/en-US", "", 0.5f},
                                     [&](RecipeResult r) { results.push_back(std::move(r)); });
    ASSERT_TRUE(test::processEventsUntil([&] { return results.size() == 2; }));
    std::vector<double> seconds;
    for (const auto& r : results) {
        ASSERT_TRUE(r);
        const auto audio = AudioFileLoader::load(*r, kWorkingFormat);
        ASSERT_TRUE(audio);
        seconds.push_back(audio->seconds);
    }
    // Results are stored in the order they finish, so they are sorted by length before comparing.
    // Seven words against one differ by about two seconds; mixed-up or shared sound would bring
    // the lengths together.
    std::ranges::sort(seconds);
    EXPECT_GT(seconds[1], seconds[0] + 1.0);
}

} // namespace
} // namespace orvane
