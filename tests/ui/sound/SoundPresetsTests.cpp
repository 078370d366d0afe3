// The Sound page's presets over a real application object and library: the label, save,
// export, import and delete through scripted file panels, the held ranges of an imported file,
// a failed store save reaching the operator, and the test-tone confirmation.

#include "ui/sound/SoundTestSupport.h"

#include "Orvane/base/FileIO.h"
#include "Orvane/ui/sound/SoundPageModel.h"
#include "model/StoreTestSupport.h"

#include <QSignalSpy>

using namespace orvane;
using namespace orvane::soundtest;
namespace fs = std::filesystem;

// Tests presets on two levels. PresetChoice::make is first called alone, to see how the chain in
// use is compared with the chain of the named preset. The fixture's tests then drive
// SoundPageModel over an application object, with scripted panels supplying the file paths, and
// check that the places a preset touches agree: the engine's chain, the name in use, the stored
// profile and the files in the presets folder. The fixture starts its tests from "Flat", so an
// edit turns the label into "Flat (edited)".
TEST(PresetLabel, EditedByExactChainEquality)
{
    const auto builtIns = PresetStore::builtInPresets();
    // Taken by position: index 2 has to stay the preset named "Indoor hall", or the labels below
    // no longer fit the chain.
    const ProcessingChain hall = builtIns[2].chain;
    const std::pair<const char*, std::function<void(ProcessingChain&)>> edits[] = {
        {"EQ gain", [](ProcessingChain& c) { c.eqBands[4].gainDB = 0.5; }},
        {"low cut", [](ProcessingChain& c) { c.eqBands[0].bypass = true; }},
        {"EQ in", [](ProcessingChain& c) { c.eqBypass = true; }},
        {"threshold", [](ProcessingChain& c) { c.compressor.thresholdDB = -19; }},
        {"ceiling", [](ProcessingChain& c) { c.limiterCeilingDB = -2; }},
        {"master", [](ProcessingChain& c) { c.masterGainDB = 0.5; }},
        {"presence", [](ProcessingChain& c) { c.micEQ.presenceGainDB = 3.5; }},
        {"notch", [](ProcessingChain& c) { c.micEQ.notches[1].enabled = true; }},
        {"tiny", [](ProcessingChain& c) { c.masterGainDB = 1e-12; }},
    };
    // Each edit is made on a fresh copy of the preset, so one field alone has to cause the
    // "(edited)". The change of 1e-12 shows that the comparison has no tolerance.
    for (const auto& [what, edit] : edits) {
        ProcessingChain inUse = hall;
        edit(inUse);
        const auto choice = PresetChoice::make(builtIns, {}, "Indoor hall", inUse);
        EXPECT_EQ(choice.label, "Indoor hall (edited)") << what;
        // The reference stays the preset's own chain, not the edited one in use.
        EXPECT_EQ(choice.reference, hall) << what;
    }
    EXPECT_EQ(PresetChoice::make(builtIns, {}, "Indoor hall", hall).label, "Indoor hall");

    // No preset of that name: Custom over the flat chain. A saved preset with a built-in name
    // never wins.
    const auto custom = PresetChoice::make(builtIns, {}, "Gone", hall);
    EXPECT_EQ(custom.label, "Custom");
    EXPECT_FALSE(custom.current);
    EXPECT_EQ(custom.reference, ProcessingChain::flat());
    // The saved preset has the built-in's name but the chain in use. If it won, the label would
    // read plain "Flat"; "(edited)" proves that the built-in was compared.
    PresetStore::Preset shadow{"Flat", hall, false};
    const auto shadowed = PresetChoice::make(builtIns, {shadow}, "Flat", hall);
    EXPECT_EQ(shadowed.current, 0u);
    EXPECT_EQ(shadowed.label, "Flat (edited)");
    // The saved preset loses the name but is still listed.
    EXPECT_EQ(shadowed.saved(), std::vector<PresetStore::Preset>{shadow});
    EXPECT_EQ(shadowed.builtIn().size(), 4u);
}

namespace {

class SoundPresets : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene.standardDevices();
        app = &scene.make(false);
        app->applyPreset(PresetStore::builtInPresets()[0]); // start from "Flat"
        page = std::make_unique<SoundPageModel>(*app, dialogs);
    }
    fs::path presetsFolder() const { return app->presets().directory; }
    fs::path outside(const std::string& name) const { return scene.support / name; }
    // Reads the name from the stored profile, to be compared with the one the application object
    // holds. The fallback text makes a missing name readable in a failure.
    std::string profilePresetName() { return app->store().currentProfile()->presetName.value_or("<none>"); }
    // Changes a copy and sets the whole chain. The preset name is left alone, and that is why the
    // label then reads "(edited)".
    void editChain(const std::function<void(ProcessingChain&)>& change)
    {
        ProcessingChain c = app->engine().chain();
        change(c);
        app->engine().setChain(c);
    }

    test::AppScene scene;
    AppModel* app = nullptr;
    ScriptedDialogs dialogs;
    // Uses both app and dialogs, so it is declared last and destroyed first.
    std::unique_ptr<SoundPageModel> page;
};

} // namespace

TEST_F(SoundPresets, SaveTrimsTheNameReplacesByFileAndShowsItUnedited)
{
    // Nothing is left of this name after trimming, so the save is refused before it can count as a
    // change or leave a file.
    EXPECT_FALSE(page->savePreset(" \t "));
    EXPECT_EQ(page->presetsVersion(), 0);
    EXPECT_TRUE(app->presets().userPresets().empty());

    editChain([](ProcessingChain& c) { c.masterGainDB = -4; });
    EXPECT_EQ(page->presetChoice().label, "Flat (edited)");
    ASSERT_TRUE(page->savePreset("  Band a/b\t"));
    EXPECT_EQ(page->presetsVersion(), 1);
    // Only the file name has the slash replaced; the preset keeps the name as typed, without the
    // outer blanks.
    EXPECT_TRUE(fs::exists(presetsFolder() / "Band a-b.json"));
    EXPECT_EQ(app->presetName(), "Band a/b");
    EXPECT_EQ(profilePresetName(), "Band a/b");
    const auto choice = page->presetChoice();
    EXPECT_EQ(choice.label, "Band a/b");
    EXPECT_EQ(choice.reference.masterGainDB, -4);

    // "a:b" shares the file of "a/b": the later save replaces it.
    editChain([](ProcessingChain& c) { c.masterGainDB = -6; });
    ASSERT_TRUE(page->savePreset("Band a:b"));
    const auto saved = app->presets().userPresets();
    // One preset, not two: both names lead to "Band a-b.json", and the one read back has the later
    // name and gain.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "Band a:b");
    EXPECT_EQ(saved[0].chain.masterGainDB, -6);
    EXPECT_FALSE(page->message());

    // A file that cannot be written: the message, nothing else changes.
    fs::create_directory(presetsFolder() / "Blocked.json");
    EXPECT_FALSE(page->savePreset("Blocked"));
    ASSERT_TRUE(page->message());
    EXPECT_EQ(app->presetName(), "Band a:b");
    // Two saves succeeded, so the version stands at 2; the failed one did not raise it.
    EXPECT_EQ(page->presetsVersion(), 2);
}

TEST_F(SoundPresets, ExportThenImportRoundTripsTheChainExactly)
{
    // Values such as 0.013 have no exact binary form, so the exact comparison after the import
    // holds only if the file carries enough digits to read back the same number.
    editChain([](ProcessingChain& c) {
        c.eqBands[2].gainDB = -3.5;
        c.compressor.attackSeconds = 0.013;
        c.micEQ.notches[2] = {2, true, 834.0, -12.5};
    });
    dialogs.saveAnswer = outside("Custom sound.json");
    page->exportCurrent();
    ASSERT_EQ(dialogs.saves.size(), 1u);
    // The proposed file name is the label with its "(edited)", not the bare preset name.
    EXPECT_EQ(dialogs.saves[0].proposedName, "Flat (edited).json");
    const ProcessingChain exported = app->engine().chain();

    // Clears the engine's chain, so the equality after the import can only come from the file.
    app->engine().setChain(ProcessingChain::flat());
    dialogs.openAnswer = outside("Custom sound.json");
    page->importPreset();
    EXPECT_FALSE(page->message());
    EXPECT_EQ(app->engine().chain(), exported);
    EXPECT_EQ(app->presetName(), "Flat (edited)");
    // This is now the full name of a saved preset that matches the chain, not an edited "Flat".
    EXPECT_EQ(page->presetChoice().label, "Flat (edited)");
    // An import also stores the preset in the library, besides applying it.
    EXPECT_TRUE(fs::exists(presetsFolder() / "Flat (edited).json"));
    EXPECT_TRUE(scene.logged("Applied preset Flat (edited)"));

    // With no preset of the name in use, the export is named Custom.
    page->deletePreset("Flat (edited)");
    EXPECT_EQ(page->presetChoice().label, "Custom");
    EXPECT_EQ(page->presetChoice().reference, ProcessingChain::flat());
    dialogs.saveAnswer = outside("c.json");
    page->exportCurrent();
    EXPECT_EQ(dialogs.saves.back().proposedName, "Custom.json");
    EXPECT_EQ(json::parse(readWholeFile(outside("c.json")).value()).value()["name"], "Custom");

    // Cancelled panels do nothing.
    dialogs.saveAnswer.reset();
    dialogs.openAnswer.reset();
    page->exportCurrent();
    page->importPreset();
    EXPECT_FALSE(page->message());
}

TEST_F(SoundPresets, ImportRefusesWhatIsNotAPresetAndAppliesNothing)
{
    const std::pair<const char*, std::string> files[] = {
        {"not JSON", "{\"name\": "},
        {"no chain", R"({"name": "Hall"})"},
        {"empty name", json::dumpCompact(PresetStore::Preset{"", ProcessingChain::flat(), false}.toJson()).value()},
        {"nine bands",
         [] {
             // Starts from a valid preset and repeats one band, so the number of bands is the only
             // reason to refuse the file.
             PresetStore::Preset p{"Nine", ProcessingChain::flat(), false};
             p.chain.eqBands.push_back(p.chain.eqBands[1]);
             return json::dumpCompact(p.toJson()).value();
         }()},
    };
    const ProcessingChain before = app->engine().chain();
    for (const auto& [what, text] : files) {
        ASSERT_TRUE(writeFileAtomically(outside("in.json"), text).has_value());
        dialogs.openAnswer = outside("in.json");
        // Clears the message of the file before, so each file has to raise its own.
        page->setMessage(std::nullopt);
        page->importPreset();
        ASSERT_TRUE(page->message()) << what;
        EXPECT_TRUE(page->message()->starts_with("Not an Orvane preset: ")) << *page->message();
        // Longer than the prefix alone: a reason has to follow it.
        EXPECT_GT(page->message()->size(), std::string("Not an Orvane preset: ").size()) << what;
    }
    // Checked after all the refused files, so a single one that got through would show in the
    // chain, the library or the name.
    EXPECT_EQ(app->engine().chain(), before);
    EXPECT_TRUE(app->presets().userPresets().empty());
    EXPECT_EQ(app->presetName(), "Flat");

    // A file that would put +60 dB on the PA comes in held to the master fader's top.
    PresetStore::Preset loud{"Loud", ProcessingChain::flat(), false};
    // The gain is changed in the JSON object after conversion, so the file really contains 60 and
    // the limit has to be applied on the way in.
    Json object = loud.toJson();
    object["chain"]["masterGainDB"] = 60;
    ASSERT_TRUE(writeFileAtomically(outside("loud.json"), json::dumpCompact(object).value()).has_value());
    dialogs.openAnswer = outside("loud.json");
    page->importPreset();
    EXPECT_EQ(app->engine().chain().masterGainDB, 6);
}

TEST_F(SoundPresets, AFailedStoreSaveReachesTheOperator)
{
    {
        // The trigger makes SQLite abort an update of the profile table with a text the test can
        // look for. The inner block closes this extra connection before the application object
        // writes again.
        orvane::testing::RawDatabase raw(scene.libraryFolder() / "Orvane.store");
        raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"OutputProfile\" BEGIN SELECT "
                                "RAISE(ABORT, 'disk says no'); END"));
    }
    page->applyPreset(PresetStore::builtInPresets()[2]);
    ASSERT_TRUE(app->toast());
    EXPECT_NE(app->toast()->find("disk says no"), std::string::npos) << *app->toast();
    const auto lines = scene.logLines();
    EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& l) { return l.starts_with("Settings not saved: "); }));

    // Another page of the same store does not take the report away; it goes with the last one.
    {
        SoundPageModel other(*app, dialogs);
    }
    // Puts a known text in place, so the next line can tell that the failed save replaced it even
    // though the second page has come and gone.
    app->showToast("cleared");
    app->applyPreset(PresetStore::builtInPresets()[0]);
    EXPECT_NE(app->toast(), "cleared");
    page.reset();
    // The save still fails, but with the last page gone nothing replaces this text.
    scene.app->showToast("other");
    app->applyPreset(PresetStore::builtInPresets()[1]);
    EXPECT_EQ(app->toast(), "other");
}

TEST_F(SoundPresets, TestToneWaitsForItsConfirmation)
{
    EXPECT_EQ(SoundPageModel::menuTones(),
              (std::vector<TestTone>{TestTone::reference1k, TestTone::pinkNoise, TestTone::sweep}));
    EXPECT_EQ(SoundPageModel::confirmTitle(TestTone::sweep), "Play Sweep 50 Hz \u2013 15 kHz on the PA?");

    QSignalSpy changes(page.get(), &SoundPageModel::pendingToneChanged);
    // Choosing only marks the tone as pending; playPendingTone is the separate step that follows
    // the confirmation.
    page->chooseTone(TestTone::pinkNoise);
    EXPECT_EQ(page->pendingTone(), TestTone::pinkNoise);
    page->cancelTone();
    EXPECT_FALSE(page->pendingTone());
    page->playPendingTone(); // nothing pending: nothing plays
    EXPECT_FALSE(app->engine().isPlaying());

    page->chooseTone(TestTone::reference1k);
    page->playPendingTone();
    EXPECT_FALSE(page->pendingTone());
    // The call with nothing pending must not signal a change, or this would be 5.
    EXPECT_EQ(changes.count(), 4); // chosen, cancelled, chosen, played
}
