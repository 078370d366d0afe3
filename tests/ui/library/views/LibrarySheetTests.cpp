// Offscreen tests of the library page's sheets over a real store: files picked, the chime sheet,
// the import's progress and its "Library" alert; the record sheet on the simulated microphone
// and a fake clock; the generate sheet and the regenerate section on a stand-in speech engine.
// Each state is saved under screenshots/library/.

#include "ui/library/LibraryTestSupport.h"
#include "ui/library/SpeechStandIn.h"
#include "ui/library/views/LibraryWidgetSupport.h"

#include "Orvane/base/Async.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/content/Recorder.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/platform/sim/SimulatedAudioRecorder.h"
#include "Orvane/ui/kit/ChimePicker.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/library/GenerateSheetModel.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/RecordSheetModel.h"
#include "Orvane/ui/library/RegenerateModel.h"
#include "Orvane/ui/library/views/AnnouncementInspector.h"
#include "Orvane/ui/library/views/LibrarySheets.h"
#include "Orvane/ui/library/views/LibraryView.h"
#include "Orvane/ui/library/views/LibraryWorkspace.h"
#include "Orvane/ui/library/views/RegenerateSection.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <fstream>

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

class LibrarySheetTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        std::filesystem::create_directories(temporary);
        services.regenerate = [this](const Announcement& a) {
            // std::ref hands over the fixture's own speech object rather than a copy, so a test
            // can still set speech.hold or call release() once the model exists.
            return std::make_unique<RegenerateModel>(*store, a, std::ref(speech), preview, voices,
                                                     ImportPipeline::Environment{&inline_, &clock});
        };
        // Capturing this means picked is read when the page asks for files, so a test fills it
        // after SetUp() but before importAudioFiles().
        services.chooseAudioFiles = [this](QWidget*) { return picked; };
        services.recordSheet = [this](QWidget* parent) -> QDialog* {
            // The sheet owns the recorder, and the model is built by a callback that receives a
            // reference to it. The model therefore works on the very recorder the sheet keeps.
            return new RecordSheet(
                std::make_unique<Recorder>(executor, microphone, temporary),
                [this](Recorder& recorder) {
                    return std::make_unique<RecordSheetModel>(
                        *store, recorder, [] { return std::optional<std::string>("USB Mic"); }, preview, temporary,
                        ImportPipeline::Environment{&inline_, &clock});
                },
                &chimes, parent);
        };
        services.generateSheet = [this](QWidget* parent) -> QDialog* {
            auto model =
                std::make_unique<GenerateSheetModel>(*store, host, std::ref(speech), preview, voices, "Default voice",
                                                     ImportPipeline::Environment{&inline_, &clock});
            return new GenerateSheet(
                std::move(model), defaults, &chimes, [this] { ++betterVoices; }, parent);
        };
        open(ImportPipeline::Environment{&runner, &clock});
    }
    // Gives null both when no sheet is open and when the open one is of another type, so tests
    // assert on the result before using it.
    template <class Sheet> Sheet* openSheet() { return qobject_cast<Sheet*>(workspace->openSheet()); }

    // Must stay declared above speech, which is initialised from it: members are built in
    // declaration order. The path is only named here; SetUp() creates the directory.
    std::filesystem::path temporary = folder.path() / "tmp";
    ManualRunner runner;  // the page's imports, one step at a time
    InlineRunner inline_; // the sheets' imports
    SpeechStandIn speech{temporary};
    std::vector<SpeechVoice> voices{{"v.anna", "Anna", "en-us", VoiceQuality::premium},
                                    {"v.bob", "Bob", "en-us", VoiceQuality::standard}};
    std::vector<std::filesystem::path> previews;
    // Notes the file instead of playing it, and returns an empty optional, so previews make no
    // sound in the tests.
    GenerateSheetModel::Preview preview = [this](const std::filesystem::path& f) -> std::optional<std::string> {
        previews.push_back(f);
        return std::nullopt;
    };
    FakeExecutor executor{clock};
    SimulatedAudioRecorder microphone;
    std::vector<std::filesystem::path> picked;
    int betterVoices = 0;
};

TEST_F(LibrarySheetTest, PickedFilesImportOneByOneWithTheChosenChimeAndReportWhatFailed)
{
    const auto files = folder.path() / "picked";
    std::filesystem::create_directories(files);
    writeTone(files / "Welcome.wav", 440);
    std::ofstream(files / "notes.txt") << "not audio";
    // The same bytes under a new name: the copy has to be recognised by its content, since its
    // file name matches nothing in the library.
    std::filesystem::copy_file(files / "Welcome.wav", files / "Welcome again.wav");
    writeTone(files / "Raffle.wav", 660);
    picked = {files / "Welcome.wav", files / "notes.txt", files / "Welcome again.wav", files / "Raffle.wav"};

    workspace->importAudioFiles();
    settle();
    auto* chimeSheet = openSheet<ImportChimeSheet>();
    ASSERT_NE(chimeSheet, nullptr);
    EXPECT_EQ(chimeSheet->findChild<QLabel*>("heading")->text(), "Import 4 files");
    chimeSheet->findChild<ChimePicker*>()->chooseTag("builtin:singleBell");
    saveScreenshot(*chimeSheet, "import-chime-sheet");
    // Return confirms the sheet with the chime just chosen; the pending import is then cleared and
    // the run begins.
    QTest::keyClick(chimeSheet, Qt::Key_Return);
    settle();
    EXPECT_FALSE(model->pendingImport());

    // No background step has run yet, because the manual runner holds them all. The count shows
    // the file being worked on, not the number finished.
    EXPECT_EQ(workspace->progressLabel()->text(), "Importing 1 of 4\u2026");
    // The first file's background steps, until the second begins.
    for (int step = 0; step < 10 && workspace->progressLabel()->text() != "Importing 2 of 4\u2026"; ++step) {
        // Fails at once if the runner has nothing left before the second file begins. The cap of
        // ten steps keeps a label that never changes from looping forever.
        ASSERT_TRUE(runner.runNext());
        settle();
    }
    EXPECT_EQ(workspace->progressLabel()->text(), "Importing 2 of 4\u2026");
    EXPECT_EQ(workspace->view().rows()->items().size(), 1u) << "the first is listed while the run goes on";
    saveScreenshot(*workspace, "import-in-progress");
    runner.runAll();
    settle();
    EXPECT_EQ(workspace->progressLabel()->text(), "");

    // Four picked, less the text file and the copy of Welcome.wav, leaves two.
    ASSERT_EQ(store->allAnnouncements().size(), 2u);
    for (const auto& a : store->allAnnouncements())
        EXPECT_EQ(a->chimeOverrideRaw, "builtin:singleBell") << a->title;
    // Two imported, and the file that could not come in with its reason.
    ASSERT_EQ(host.logLines.size(), 3u);
    // Index 1 because the log follows the order of the picked files and notes.txt was second. The
    // duplicate adds no line; it is reported in the alert only.
    EXPECT_TRUE(host.logLines[1].starts_with("Couldn't import notes.txt: ")) << host.logLines[1];
    EXPECT_EQ(workspace->view().rows()->items().size(), 2u);
    ASSERT_NE(sheet(), nullptr);
    const QString message = sheet()->findChild<QLabel*>("message")->text();
    // The alert has one line per file that was not imported, in picked order. The reason after the
    // file name is left open here, while the duplicate's sentence is checked in full.
    EXPECT_TRUE(message.startsWith("notes.txt: ")) << message.toStdString();
    EXPECT_TRUE(message.endsWith("\nWelcome again.wav is already in the library as \"Welcome\"."))
        << message.toStdString();
    saveScreenshot(*sheet(), "import-alert");
}

TEST_F(LibrarySheetTest, CancellingTheChimeSheetImportsNothing)
{
    // No such file is written to disk: the chime sheet needs only the number of files, and
    // cancelling ends the import before any is read.
    picked = {folder.path() / "a.wav"};
    workspace->importAudioFiles();
    settle();
    ASSERT_NE(openSheet<ImportChimeSheet>(), nullptr);
    EXPECT_EQ(sheet()->findChild<QLabel*>("heading")->text(), "Import 1 file");
    QTest::keyClick(sheet(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model->pendingImport());
    EXPECT_EQ(runner.pendingCount(), 0u);
    EXPECT_FALSE(model->importing());
}

TEST_F(LibrarySheetTest, RecordSheetFollowsTheRecorderAndSavesTheTake)
{
    workspace->record();
    settle();
    auto* record = openSheet<RecordSheet>();
    ASSERT_NE(record, nullptr);
    // Asks the sheet again on each call, since the set of buttons changes with the recorder's
    // state.
    const auto buttons = [&] {
        std::vector<QString> out;
        for (auto* b : record->stateButtons())
            out.push_back(b->text());
        return out;
    };
    EXPECT_EQ(record->area()->text(), "Press Record, wait for the count-in, then speak.");
    EXPECT_EQ(buttons(), std::vector<QString>{"Record"});
    saveScreenshot(*record, "record-idle");

    QTest::mouseClick(record->stateButtons()[0], Qt::LeftButton);
    // Runs what the click queued without moving the clock, so the count-in is still seen at its
    // first number.
    executor.runPending();
    settle();
    EXPECT_EQ(record->area()->text(), "3");
    EXPECT_EQ(buttons(), std::vector<QString>{"Stop"});
    saveScreenshot(*record, "record-count-in");
    executor.advance(3000ms);
    // Comes after the three-second count-in, when the microphone has been started and
    // starts.back() is the path of this take. The two-second tone stands for the recorded audio.
    writeTone(microphone.starts.back(), 440, 2.0); // what the microphone took
    // Set before the clock moves on, so that the sheet picks up the new time on its next update;
    // 1.2 seconds reads as 0:01.
    microphone.time = 1.2;
    microphone.level = -30;
    executor.advance(1000ms);
    settle();
    EXPECT_EQ(record->area()->text(), "0:01");
    saveScreenshot(*record, "record-recording");

    QTest::mouseClick(record->stateButtons()[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(buttons(), (std::vector<QString>{"Record Again", "Save to Library"}));
    EXPECT_FALSE(record->stateButtons()[1]->isEnabled()) << "no title yet";
    QTest::keyClicks(record->titleField(), " Doors open ");
    EXPECT_TRUE(record->stateButtons()[1]->isEnabled());
    // The length comes from the two-second file, not from the 1.2 seconds the microphone last
    // reported. The bound is a little under 2 to allow for rounding.
    EXPECT_EQ(record->model().duration() > 1.9, true);
    saveScreenshot(*record, "record-take");

    QTest::mouseClick(record->stateButtons()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(sheet(), nullptr) << "the sheet closes after the save";
    ASSERT_EQ(store->allAnnouncements().size(), 1u);
    // The title is stored as typed, outer spaces included.
    EXPECT_EQ(store->allAnnouncements().front()->title, " Doors open ");
    EXPECT_EQ(store->allAnnouncements().front()->sourceDetail, "USB Mic");
}

TEST_F(LibrarySheetTest, EscapeThrowsTheTakeAway)
{
    workspace->record();
    settle();
    auto* record = openSheet<RecordSheet>();
    QTest::mouseClick(record->stateButtons()[0], Qt::LeftButton);
    // Takes the recorder past the whole count-in, so the microphone has been started by the time
    // starts.back() is read; on an empty vector that call would be undefined.
    executor.advance(3000ms);
    QTest::mouseClick(record->stateButtons()[0], Qt::LeftButton);
    const auto take = microphone.starts.back();
    QTest::keyClick(record, Qt::Key_Escape);
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(take));
    EXPECT_TRUE(store->allAnnouncements().empty());
}

TEST_F(LibrarySheetTest, GenerateSheetSavesWithItsRecipeAndKeepsTheVoiceChoice)
{
    // Stored before the sheet is opened, which takes its first voice choice from here.
    defaults.set("generateVoice", "v.bob");
    workspace->generate();
    settle();
    auto* generate = openSheet<GenerateSheet>();
    ASSERT_NE(generate, nullptr);
    EXPECT_EQ(generate->enginePicker(), nullptr) << "no external command stored";
    EXPECT_EQ(generate->voicePicker()->currentText(), "Bob");
    EXPECT_EQ(generate->voicePicker()->itemText(1), "Anna (Premium)");
    EXPECT_FALSE(generate->saveButton()->isEnabled());
    saveScreenshot(*generate, "generate-empty");

    generate->voicePicker()->setCurrentIndex(1);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex(), so the test
    // emits it by hand. The choice is stored straight away, without waiting for a save.
    emit generate->voicePicker()->activated(1);
    EXPECT_EQ(defaults.stringValue("generateVoice"), "v.anna");
    QTest::keyClicks(generate->textEditor(), "The raffle starts in five minutes at the main stage");
    EXPECT_TRUE(generate->saveButton()->isEnabled());
    QTest::mouseClick(findButton(*generate, "Get Better Voices"), Qt::LeftButton);
    EXPECT_EQ(betterVoices, 1);
    saveScreenshot(*generate, "generate");

    // Sent to the sheet itself and not to the text editor, where Return would start a new line.
    QTest::keyClick(generate, Qt::Key_Return);
    settle();
    EXPECT_EQ(sheet(), nullptr);
    ASSERT_EQ(store->allAnnouncements().size(), 1u);
    const auto a = store->allAnnouncements().front();
    // No title was typed, so it is taken from the text: the first six of its ten words.
    EXPECT_EQ(a->title, "The raffle starts in five minutes");
    EXPECT_EQ(a->sourceKindRaw, "generated");
    // The recipe keeps the voice's identifier, not the name shown in the picker.
    EXPECT_EQ(generation(*a)->voice, "v.anna");
}

TEST_F(LibrarySheetTest, RegenerateSectionInTheInspectorOfAGeneratedAnnouncement)
{
    Announcement a;
    a.id = QUuid::createUuid();
    a.title = "Parking";
    a.sourceKindRaw = "generated";
    // Only the voice's display name is given and no recipe is stored, so the section has to find
    // the voice by name and starts without text.
    a.sourceDetail = "Bob";
    a.createdAt = clock.now();
    store->context().insert(std::move(a));
    store->save();
    settle();
    const QUuid id = store->allAnnouncements().front()->id;
    workspace->view().rows()->clickRow(id.toString(QUuid::WithoutBraces), Qt::NoModifier);
    settle();
    auto* inspector = qobject_cast<AnnouncementInspector*>(workspace->inspector());
    ASSERT_NE(inspector, nullptr);
    auto* section = inspector->regenerateSection();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->voicePicker()->currentText(), "Bob") << "the source detail names an installed voice";
    EXPECT_FALSE(section->regenerateButton()->isEnabled()) << "no text yet";
    QTest::keyClicks(section->textEditor(), "Parking is full, use the field");
    EXPECT_TRUE(section->regenerateButton()->isEnabled());
    saveScreenshot(*workspace, "regenerate");

    // Set before the click, so the speech engine does not finish and the working state can be
    // checked; release() below lets it complete.
    speech.hold = true;
    QTest::mouseClick(section->regenerateButton(), Qt::LeftButton);
    EXPECT_EQ(section->regenerateButton()->text(), "Working\u2026");
    EXPECT_FALSE(section->listenButton()->isEnabled());
    speech.release();
    settle();
    // Fetched again because the inspector may have been rebuilt after the announcement changed,
    // which would leave the earlier pointer dangling.
    section = qobject_cast<AnnouncementInspector*>(workspace->inspector())->regenerateSection();
    EXPECT_EQ(section->noteLabel()->text(), "Made again: 0:01.");
    // Looked up by the same id: regenerating updates the existing announcement and stores the new
    // text in its recipe.
    EXPECT_EQ(generation(*store->announcementWithID(id))->text, "Parking is full, use the field");
    EXPECT_FALSE(section->regenerateButton()->isEnabled()) << "the draft is the stored recipe now";
}

} // namespace
