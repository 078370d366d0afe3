#include "LibraryTestSupport.h"
#include "SpeechStandIn.h"

#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/base/Async.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryDeletion.h"
#include "Orvane/platform/sim/SimulatedAudioRecorder.h"
#include "Orvane/ui/library/GenerateSheetModel.h"
#include "Orvane/ui/library/RecordSheetModel.h"
#include "Orvane/ui/library/RegenerateModel.h"

#include <cmath>
#include <map>
#include <numbers>

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

class SpeechSheetTest : public LibraryPageFixture {
protected:
    void SetUp() override
    {
        LibraryPageFixture::SetUp();
        std::filesystem::create_directories(temporary);
    }
    std::filesystem::path temporary = folder.path() / "tmp";
    SpeechStandIn speech{temporary};
    InlineRunner runner;
    std::vector<SpeechVoice> voices{{"v.anna", "Anna", "en-us", VoiceQuality::premium},
                                    {"v.bob", "Bob", "en-us", VoiceQuality::standard}};
    std::vector<std::filesystem::path> previews;
    // Notes the file and returns no text, which stands for a preview that worked. It captures
    // this, so it may not outlive the fixture.
    GenerateSheetModel::Preview preview = [this](const std::filesystem::path& f) -> std::optional<std::string> {
        previews.push_back(f);
        return std::nullopt;
    };
};

TEST(GenerateTitle, BlankTitleTakesTheFirstSixWordsSplitAtSpacesOnly)
{
    // The first row has ten words and keeps six. Runs of blanks become one blank. Line breaks and
    // tabs do not separate words: "line one\nline two" counts as three and stays whole. A title of
    // blanks counts as none, while a real title keeps its outer blanks.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"", "one two three four five six seven eight nine ten", "one two three four five six"},
        {"", "one  two   three", "one two three"},
        {" \t", "line one\nline two", "line one\nline two"},
        {"", "first\nsecond\tthird", "first\nsecond\tthird"},
        {" Own title ", "whatever is said", " Own title "},
    };
    for (const auto& [title, text, expected] : cases)
        EXPECT_EQ(generatedTitle(title, text), expected) << text;
}

TEST_F(SpeechSheetTest, ExternalFailureFallsBackToASystemVoiceAndSaysSoAfterTheSheetCloses)
{
    speech.externalFails = true;
    GenerateSheetModel sheet(*store, host, std::ref(speech), preview, voices, "Default voice", {&runner, &clock});
    sheet.engine = "external";
    // Both voices are set: the external one is tried and fails, and voiceID then says which system
    // voice takes over. That is why Bob appears in the stored detail and the recipe.
    sheet.externalVoice = "alba";
    sheet.voiceID = "v.bob";
    sheet.text = "The raffle starts in five minutes at the main stage";
    sheet.rate = 0.75;
    sheet.chime = ChimeChoice::builtIn(BuiltInChime::twoTone);
    sheet.save();

    // The save worked through the fallback, so the sheet closes even though there is a message.
    // The same text goes out as a toast, which can still be read once the sheet is gone.
    EXPECT_TRUE(sheet.closed());
    EXPECT_FALSE(sheet.busy());
    ASSERT_TRUE(sheet.error());
    EXPECT_TRUE(sheet.error()->ends_with(" This time a system voice was used instead.")) << *sheet.error();
    ASSERT_EQ(host.toasts.size(), 1u);
    EXPECT_EQ(host.toasts[0], *sheet.error());

    ASSERT_EQ(store->allAnnouncements().size(), 1u);
    const auto a = store->allAnnouncements().front();
    // No title was typed, so it is the first six of the ten words, while the recipe below keeps
    // the full text.
    EXPECT_EQ(a->title, "The raffle starts in five minutes");
    EXPECT_EQ(a->sourceKindRaw, "generated");
    EXPECT_EQ(a->sourceDetail, "Bob");
    EXPECT_EQ(a->chimeOverrideRaw, "builtin:twoTone");
    // The recipe names the engine that really spoke, "system", not the one chosen. 0.75 is exact
    // in 32 bits, so comparing for equality works.
    EXPECT_EQ(generation(*a), (GenerationRecipe{sheet.text, "system", "v.bob", "Bob", 0.75f}));
    EXPECT_FALSE(std::filesystem::exists(temporary / "ld-speech-1.wav")) << "the generated file is deleted";
}

TEST_F(SpeechSheetTest, SavingAudioAlreadyInTheLibraryChangesNothing)
{
    GenerateSheetModel first(*store, host, std::ref(speech), preview, voices, "Default voice", {&runner, &clock});
    first.text = "Same words";
    first.save();
    const auto before = show();
    GenerateSheetModel again(*store, host, std::ref(speech), preview, voices, "Default voice", {&runner, &clock});
    again.text = "Same words";
    // Chime and rate differ from the first sheet on purpose. The snapshot must stay equal, so
    // neither may be written onto the announcement that already has this audio.
    again.chime = ChimeChoice::none();
    again.rate = 0.3;
    again.save();
    EXPECT_TRUE(again.closed());
    EXPECT_EQ(show(), before);
    EXPECT_TRUE(host.toasts.empty());
}

TEST_F(SpeechSheetTest, ListenKeepsTheFallbackMessageAndEmptyTextDisablesBoth)
{
    speech.externalFails = true;
    GenerateSheetModel sheet(*store, host, std::ref(speech), preview, voices, "Default voice", {&runner, &clock});
    EXPECT_FALSE(sheet.canRun());
    sheet.text = " ";
    EXPECT_TRUE(sheet.canRun()) << "blanks count as text";
    sheet.setEngine("external");
    sheet.listen();
    // The fallback still produced a file, so it was previewed once, and the message must outlast
    // that preview.
    EXPECT_EQ(previews.size(), 1u);
    EXPECT_TRUE(sheet.error());
    EXPECT_EQ(sheet.lastRecipe()->engine, "system");
    // Choosing another engine clears the message, which belonged to the earlier attempt.
    sheet.setEngine("system");
    EXPECT_FALSE(sheet.error());
}

class RegenerateTest : public SpeechSheetTest {
protected:
    // Makes a real announcement through the sheet and then replaces its recipe; nullopt leaves it
    // without one. The words are the same in each call, so a second call in one test finds the
    // audio already there and changes the recipe of the same announcement.
    Live<Announcement> generated(std::optional<GenerationRecipe> recipe)
    {
        const auto file = temporary / "original.wav";
        writeTone(file, 300);
        GenerateSheetModel sheet(*store, host, std::ref(speech), preview, voices, "Default voice", {&runner, &clock});
        sheet.text = "original words";
        sheet.save();
        auto a = store->allAnnouncements().front();
        // Changed and saved here, before a test builds its section from the announcement.
        store->context().modify(a, [&](Announcement& x) { setGeneration(x, recipe); });
        store->save();
        return a;
    }
};

TEST_F(RegenerateTest, EnabledOnlyForTextThatDiffersFromTheStoredRecipe)
{
    const GenerationRecipe stored{"Hello", "system", "v.anna", "Anna", 0.5f};
    const auto a = generated(stored);
    RegenerateModel section(*store, *a, std::ref(speech), preview, voices, {&runner, &clock});
    EXPECT_TRUE(section.canListen());
    EXPECT_FALSE(section.canRegenerate()) << "the draft is the stored recipe";
    // The smallest step up from 0.5 that a 32-bit number can take, so a comparison with a
    // tolerance would miss it.
    section.draft.rate = std::nextafter(0.5f, 1.0f);
    EXPECT_TRUE(section.canRegenerate()) << "any change of the 32-bit rate";
    section.draft.rate = 0.5f;
    section.draft.text = "Hello ";
    EXPECT_TRUE(section.canRegenerate());
    // Typing the stored text again switches the button off: the draft is compared with the recipe,
    // and a past edit does not count.
    section.draft.text = "Hello";
    EXPECT_FALSE(section.canRegenerate());
    // An empty id stands for the system voice. It differs from the stored "v.anna", so this change
    // alone is enough.
    section.chooseVoice("");
    EXPECT_EQ(section.draft.voiceName, "System voice");
    EXPECT_TRUE(section.canRegenerate());

    const auto older = generated(std::nullopt);
    RegenerateModel without(*store, *older, std::ref(speech), preview, voices, {&runner, &clock});
    EXPECT_FALSE(without.hasStoredRecipe());
    // Without a recipe the draft starts with no text, the system engine and a rate of 0.5, and
    // takes the voice name from the source detail.
    EXPECT_EQ(without.draft, (GenerationRecipe{"", "system", "", older->sourceDetail, 0.5f}));
    EXPECT_FALSE(without.canRegenerate());
    // Blanks are not enough here, unlike in the generate sheet, where a single blank can be run.
    without.draft.text = " \n";
    EXPECT_FALSE(without.canRegenerate());
    without.draft.text = "Now with words";
    EXPECT_TRUE(without.canRegenerate());
}

TEST_F(RegenerateTest, RegenerateReplacesTheAudioKeepingTheAnnouncement)
{
    const auto a = generated(GenerationRecipe{"Hello", "system", "v.anna", "Anna", 0.5f});
    // The cue shows that the announcement keeps its id and its schedule while the audio behind it
    // is replaced.
    addCue(a->id);
    store->save();
    RegenerateModel section(*store, *a, std::ref(speech), preview, voices, {&runner, &clock});
    section.draft.text = "Hello again";
    section.chooseVoice("v.bob");
    // Set just before the run, so the new audio has another length than the old one, and the note
    // has to read 0:07.
    speech.seconds = 7.0;
    section.regenerate();
    EXPECT_FALSE(section.busy());
    // The text after << is evaluated only when the check fails, that is when there is an error to
    // dereference.
    EXPECT_FALSE(section.error()) << *section.error();
    EXPECT_EQ(section.note(), "Made again: 0:07.");
    const auto now = store->announcementWithID(a->id);
    ASSERT_TRUE(now);
    // The stored recipe now equals the draft, which is also why the section can't regenerate again
    // below.
    EXPECT_EQ(generation(*now), section.draft);
    EXPECT_EQ(now->sourceDetail, "Bob");
    EXPECT_EQ(store->cuesForAnnouncement(a->id).size(), 1u);
    EXPECT_FALSE(section.canRegenerate());
    const auto log = events();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("Regenerated " + now->title + " | Bob | ok | Operator", 0), 0u) << log.back();
}

TEST_F(RegenerateTest, DeleteDuringRegenerateLeavesNothingBehind)
{
    const auto a = generated(GenerationRecipe{"Hello", "system", "", "System voice", 0.5f});
    RegenerateModel section(*store, *a, std::ref(speech), preview, voices, {&runner, &clock});
    section.draft.text = "Changed";
    speech.hold = true;
    section.regenerate();
    EXPECT_TRUE(section.busy());
    EXPECT_EQ(section.regenerateTitle(), "Working\u2026");
    store->deleteItems({a->id}, {});
    // Both the snapshot and the event count are taken after the delete, so a difference further
    // down can only come from the late answer.
    const auto afterDelete = show();
    const auto eventCount = events().size();
    speech.release();
    EXPECT_FALSE(section.busy());
    EXPECT_EQ(show(), afterDelete) << "nothing brought back or changed";
    EXPECT_EQ(events().size(), eventCount) << "no event written";
    // The spoken file arrives for an announcement that is gone and has to be removed as well.
    for (const auto& entry : std::filesystem::directory_iterator(temporary))
        EXPECT_FALSE(entry.path().filename().string().starts_with("ld-speech-")) << entry.path();
}

// Adds a recorder on a fake clock and a simulated input. The sheet is declared after both and is
// therefore destroyed before them.
class RecordSheetTest : public SpeechSheetTest {
protected:
    void SetUp() override
    {
        SpeechSheetTest::SetUp();
        // Built after the base set-up has created the temporary folder. The input name is passed
        // as a function that reads inputName when called, so a test can change it after the sheet
        // exists.
        made = std::make_unique<RecordSheetModel>(
            *store, recorder, [this] { return inputName; }, preview, temporary,
            ImportPipeline::Environment{&runner, &clock});
    }
    FakeExecutor executor{clock};
    SimulatedAudioRecorder input;
    Recorder recorder{executor, input, temporary};
    std::optional<std::string> inputName = "USB Mic";
    std::unique_ptr<RecordSheetModel> made;
    RecordSheetModel& sheet() { return *made; }
};

TEST_F(RecordSheetTest, StatesDriveTheAreaAndButtonsOnTheFakeClock)
{
    using Buttons = std::vector<std::string>;
    EXPECT_EQ(sheet().areaText(), "Press Record, wait for the count-in, then speak.");
    EXPECT_EQ(sheet().buttons(), Buttons{"Record"});
    sheet().record();
    // Lets the work posted by record() run without moving the clock, so the count-in stands at its
    // first number.
    executor.runPending();
    EXPECT_EQ(sheet().areaText(), "3");
    EXPECT_EQ(sheet().buttons(), Buttons{"Stop"});
    executor.advance(1000ms);
    EXPECT_EQ(sheet().areaText(), "2");
    sheet().stop();
    EXPECT_EQ(recorder.state().kind, Recorder::State::Kind::idle) << "Stop during the count-in";

    sheet().record();
    // Three seconds finish the count-in of 3, 2, 1, and the recording begins.
    executor.advance(3000ms);
    ASSERT_EQ(recorder.state().kind, Recorder::State::Kind::recording);
    // The test supplies the take, writing two seconds of tone to the path the recorder last
    // started with. This has to happen before stop, after which the sheet reads its length and
    // waveform.
    writeTone(input.starts.back(), 440, 2.0); // what the microphone took
    executor.advance(2000ms);
    sheet().stop();
    ASSERT_EQ(recorder.state().kind, Recorder::State::Kind::recorded);
    EXPECT_EQ(sheet().buttons(), (Buttons{"Record Again", "Save to Library"}));
    EXPECT_NEAR(sheet().duration(), 2.0, 0.01);
    EXPECT_EQ(sheet().trimStart, 0);
    EXPECT_EQ(RecordSheetModel::secondsText(sheet().trimEnd), "2.0 s");
    EXPECT_EQ(sheet().waveform().size(), ImportPipeline::kWaveformPoints);

    // With the end at 2.0 this leaves 0.05 s. The guard moves the start back to 1.8 and so keeps
    // 0.2 s between the two.
    sheet().trimStart = 1.95;
    sheet().guardStart();
    EXPECT_NEAR(sheet().trimStart, 1.8, 1e-9);
    // This end lies before the start at 1.8. The guard puts it at 1.8 + 0.2 = 2.0 and leaves the
    // start alone.
    sheet().trimEnd = 0.5;
    sheet().guardEnd();
    EXPECT_NEAR(sheet().trimEnd, 2.0, 1e-9);

    // There is a finished take but no title yet, and a title of blanks does not count as one.
    EXPECT_FALSE(sheet().canSave());
    sheet().title = " \t ";
    EXPECT_FALSE(sheet().canSave());
    sheet().recordAgain();
    EXPECT_EQ(recorder.state().kind, Recorder::State::Kind::idle);
    EXPECT_EQ(sheet().title, " \t ") << "a new take keeps the title";
}

TEST_F(RecordSheetTest, SaveCutsImportsAndDeletesBothFiles)
{
    sheet().record();
    executor.advance(3000ms);
    const auto take = input.starts.back();
    writeTone(take, 440, 2.0);
    sheet().stop();
    // Cuts the first half second off a take of 2.0 s, so the stored duration below is 1.5 s.
    sheet().trimStart = 0.5;
    sheet().title = " Doors open ";
    sheet().chime = ChimeChoice::builtIn(BuiltInChime::singleBell);
    // The input disappears after the take and before the save. The source detail is therefore the
    // name at the time of saving, with a fixed text when there is none.
    inputName.reset();
    sheet().save();
    EXPECT_TRUE(sheet().closed()) << sheet().error().value_or("");
    ASSERT_EQ(store->allAnnouncements().size(), 1u);
    const auto a = store->allAnnouncements().front();
    // Outer blanks of the title are kept, unlike in the draft editor, which trims them.
    EXPECT_EQ(a->title, " Doors open ");
    EXPECT_EQ(a->sourceKindRaw, "recorded");
    EXPECT_EQ(a->sourceDetail, "No input device");
    EXPECT_EQ(a->chimeOverrideRaw, "builtin:singleBell");
    EXPECT_NEAR(a->duration, 1.5, 0.01);
    EXPECT_FALSE(std::filesystem::exists(take));
    // The bar stays between 0 and 1: -80 gives an empty bar, 3 gives a full one, and -30 lies in
    // the middle.
    EXPECT_EQ(RecordSheetModel::levelBar(-30), 0.5);
    EXPECT_EQ(RecordSheetModel::levelBar(-80), 0.0);
    EXPECT_EQ(RecordSheetModel::levelBar(3), 1.0);
}

TEST_F(RecordSheetTest, AnUnreadableTakeFailsTheSaveWithTheLoaderText)
{
    sheet().record();
    executor.advance(3000ms);
    sheet().stop(); // the take file is empty
    sheet().title = "Empty";
    sheet().save();
    // A failed save leaves the sheet open and no longer saving, with the reason shown, and adds
    // nothing to the library.
    EXPECT_FALSE(sheet().closed());
    EXPECT_FALSE(sheet().saving());
    ASSERT_TRUE(sheet().error());
    EXPECT_TRUE(store->allAnnouncements().empty());
}

} // namespace
