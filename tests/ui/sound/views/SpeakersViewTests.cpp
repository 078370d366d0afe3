// The Speakers and Isolation cards and the zone pickers offscreen on a real application object
// (simulated devices, a real library file, the fake clock), driven with QTest, with a PNG of
// each state under <build>/screenshots/speakers/, isolation/, zone-picker/, sound-zones/ and
// sound-chime-gap/.

#include "SoundViewSupport.h"
#include "ui/sound/SpeakersScene.h"

#include "Orvane/ui/kit/ChimePicker.h"
#include "Orvane/ui/kit/Readout.h"
#include "Orvane/ui/kit/ToggleKey.h"
#include "Orvane/ui/library/views/AppChimeSource.h"
#include "Orvane/ui/main/Clipboard.h"
#include "Orvane/ui/main/views/AssignSheet.h"
#include "Orvane/ui/sound/LiveZoneDiagramModel.h"
#include "Orvane/ui/sound/views/ChimeGapCard.h"
#include "Orvane/ui/sound/views/IsolationCard.h"
#include "Orvane/ui/sound/views/LiveZoneDiagram.h"
#include "Orvane/ui/sound/views/OutputSettingsView.h"
#include "Orvane/ui/sound/views/SliderRow.h"
#include "Orvane/ui/sound/views/SpeakerDetailsCard.h"
#include "Orvane/ui/sound/views/SpeakersCard.h"
#include "Orvane/ui/sound/views/ZoneDiagram.h"
#include "Orvane/ui/sound/views/ZoneMenu.h"
#include "Orvane/ui/sound/views/ZoneOutputRow.h"
#include "Orvane/ui/sound/views/ZonePickerRow.h"
#include "Orvane/ui/sound/views/ZoneSoundCard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvane;
using namespace orvane::test;

namespace {

// The widgets' application exists before the scene makes its own.
struct WidgetApplicationFirst {
    // Called for its effect only. app() keeps a single instance for the process, so the first
    // fixture creates it and later ones get the same object.
    WidgetApplicationFirst() { soundtest::app(); }
};

// C++ builds base classes in the order they are listed and members after them. The QApplication
// therefore exists before SpeakersScene and before the page member, and a QWidget cannot be made
// without one.
class SpeakersViews : private WidgetApplicationFirst, public SpeakersScene {
protected:
    // Members are destroyed in reverse order, so page, declared below, goes first and takes its
    // pickers with it while the source they use is still alive. Moving this line below page would
    // turn that round.
    std::unique_ptr<AppChimeSource> chimes_; // outlives the page's pickers
    // A dark page holding the cards, as the settings window shows them.
    QWidget page;
    // Belongs to page through Qt's parent relation, so it is not deleted here.
    QVBoxLayout* column = nullptr;
    // Builds only the empty page. Each test plugs its own boxes first and then calls start() or
    // startZones(), so cards that need *app can be made only after that.
    void SetUp() override
    {
        soundtest::darken(page);
        column = new QVBoxLayout(&page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(16);
    }
    // The chime pickers' source over the started application object.
    AppChimeSource& chimes()
    {
        // Made on first use, because *app is there only once the test has started it. Later calls
        // share the same source, so several cards in one test use one object.
        if (!chimes_)
            chimes_ = std::make_unique<AppChimeSource>(*app);
        return *chimes_;
    }
    // Adding a widget to the layout makes page its parent. The tests can therefore pass in a plain
    // new and keep the typed pointer without deleting it.
    template <class W> W* put(W* widget)
    {
        column->addWidget(widget);
        return widget;
    }
    // Settles first, so that the picture shows the state after the last change. The width is the
    // same 760 for all these pictures and only the height differs.
    void shot(const QString& folder, const QString& name, int height)
    {
        settle();
        soundtest::shot(page, folder, name, QSize(760, height));
    }
    // Starts in zones mode with four zones that cover the different cases. Stage and Car park
    // share Box A, one channel each; Bar uses the second pair of the four-channel Box B; Lawn
    // points at a box that is not plugged in. Box C is connected but used by no zone. Channels
    // count from 0 here, so {2, 3} is what the menus call "Channels 3+4".
    AppModel& startZones()
    {
        // The boxes are plugged before the start, so the zones that use them find them connected
        // from the beginning.
        scene.hw.plug(simBox("a", "Box A", 2));
        scene.hw.plug(simBox("b", "Box B", 4));
        scene.hw.plug(simBox("c", "Box C", 2));
        return start(std::string(AudioDevice::zonesAggregateUID),
                     {{"Stage", "a", "Box A", {0}, std::nullopt},
                      {"Car park", "a", "Box A", {1}, std::nullopt},
                      {"Bar", "b", "Box B", {2, 3}, std::nullopt},
                      {"Lawn", "gone", "Garden box", {}, std::nullopt}});
    }
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
};

} // namespace

TEST_F(SpeakersViews, OneAreaChoosesThePADeviceAndItsChannels)
{
    scene.hw.plug(simBox("usb-pa", "USB PA", 2));
    scene.hw.plug(rateBox("eight", "Eight box", 8, 44100));
    start("usb-pa");
    TextClipboard clipboard;
    auto* card = put(new SpeakersCard(*app, &clipboard));
    auto* details = put(new SpeakerDetailsCard(*app));
    column->addStretch();

    // "None" is the first entry, which makes index 0 the way to choose no device. The boxes do not
    // follow the order they were plugged in: Eight box came second and is listed first.
    EXPECT_EQ(items(card->devicePicker()), (QStringList{"None", "Eight box", "USB PA"}));
    EXPECT_EQ(card->devicePicker()->currentText(), "USB PA");
    EXPECT_FALSE(card->zonesButton()->isChecked());
    EXPECT_TRUE(card->zoneRows().empty());
    EXPECT_EQ(card->diagram()->guideTexts(),
              QStringList{"1. Plug USB PA's L and R outputs into the amp's AUX (line) input. Every announcement plays "
                          "on it."});
    shot("speakers", "one-area", 620);
    // Checked after shot(), so the page is on screen. A box with two channels has a single pair
    // and nothing to choose.
    EXPECT_FALSE(card->channelPicker()->isVisible());

    card->devicePicker()->setCurrentIndex(1);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so the signal is emitted by hand to reach the card's handler.
    emit card->devicePicker()->activated(1);
    settle();
    EXPECT_EQ(app->selectedDeviceUID(), "eight");
    ASSERT_TRUE(card->channelPicker()->isVisible());
    EXPECT_EQ(items(card->channelPicker()), (QStringList{"1+2 (L+R)", "3+4", "5+6", "7+8"}));
    emit card->channelPicker()->activated(2);
    // Entry 2 is "5+6", and the map counts channels from 0: entry i stands for channels 2i and 2i
    // + 1, here 4 and 5.
    EXPECT_EQ(app->engine().channelMap(), (std::vector<int>{4, 5}));
    // Both folded parts are opened so that the picture below shows their content too.
    QTest::mouseClick(details->toggle(), Qt::LeftButton);
    QTest::mouseClick(card->notListedToggle(), Qt::LeftButton);
    // The box runs at 44100 Hz, which the text shortens to "44 kHz", and the line names the
    // conversion because the rate differs from 48 kHz.
    EXPECT_EQ(details->sampleRate()->text(), "44 kHz \u00B7 converted from 48 kHz");
    shot("speakers", "one-area-eight-channels", 760);

    // Choosing "None" has to clear the stored selection, not just the text of the picker.
    emit card->devicePicker()->activated(0);
    settle();
    EXPECT_EQ(app->selectedDeviceUID(), std::nullopt);
    EXPECT_EQ(card->devicePicker()->currentText(), "None");
}

TEST_F(SpeakersViews, ZonesListTheirRowsAndCopyTheGuide)
{
    startZones();
    TextClipboard clipboard;
    auto* card = put(new SpeakersCard(*app, &clipboard));
    column->addStretch();
    ASSERT_TRUE(card->zonesButton()->isChecked());
    ASSERT_EQ(card->zoneRows().size(), 4u);
    // isHidden() reads the widget's own state and works before the page is shown. isVisible()
    // would still be false for everything on it.
    EXPECT_FALSE(card->helpButton()->isHidden());
    // The spy has to be connected before the click, or the signal would be missed.
    QSignalSpy help(card, &SpeakersCard::helpRequested);
    QTest::mouseClick(card->helpButton(), Qt::LeftButton);
    ASSERT_EQ(help.count(), 1);
    EXPECT_EQ(help.at(0).at(0).toString(), "zones");

    // Lawn's box is missing: the row stays and keeps the stored name of the box, but the test tone
    // is locked because there is nothing to play it on.
    auto* lawn = card->zoneRows()[3];
    EXPECT_FALSE(lawn->notConnected()->isHidden());
    EXPECT_FALSE(lawn->testButton()->isEnabled());
    EXPECT_EQ(lawn->deviceMenu()->text(), "Garden box \u00B7 not connected");
    EXPECT_TRUE(card->diagram()->diagram()->rows()[3].missing);

    QTest::mouseClick(card->diagram()->copyButton(), Qt::LeftButton);
    EXPECT_FALSE(card->diagram()->copiedLabel()->isHidden());
    // Six lines have five line breaks between them, so the text does not end with one.
    EXPECT_EQ(clipboard.text.count('\n'), 5); // title, four zones, the clock line
    shot("speakers", "zones", 760);

    // Typing a name stores it while the row and its field stay.
    auto* stage = card->zoneRows()[0];
    // The pointer is kept to compare it after typing. Every key changes the stored name; if that
    // rebuilt the rows, the field would vanish under the operator's cursor.
    stage->nameField()->setFocus();
    QTest::keyClicks(stage->nameField(), " A");
    settle();
    EXPECT_EQ(app->zoneOutputs()[0].name, "Stage A");
    EXPECT_EQ(card->zoneRows()[0], stage);
    EXPECT_EQ(stage->nameField()->text(), "Stage A");

    // The device menu offers the connected boxes in sections.
    QMenu* menu = card->zoneRows()[2]->deviceMenu()->menu();
    // Sends the signal that comes before a menu opens, so that its entries can be read without a
    // popup on screen.
    emit menu->aboutToShow();
    QStringList texts;
    for (auto* action : menu->actions())
        texts << (action->isSeparator() ? "[" + action->text() + "]" : action->text());
    EXPECT_EQ(texts.first(), "[Box A]");
    EXPECT_TRUE(texts.contains("[Box B]") && texts.contains("[Box C]"));
    EXPECT_TRUE(texts.contains("Box B \u00B7 Channels 3+4"));
}

TEST_F(SpeakersViews, LiveLocksEverythingButTheTestTone)
{
    startZones();
    auto* card = put(new SpeakersCard(*app));
    column->addStretch();
    app->toggleLive("Operator");
    // Lets the cards take in the new state before they are read. The same pair, toggleLive() and
    // settle(), brings the program back to standby below.
    settle();
    ASSERT_TRUE(app->isLiveNow());
    EXPECT_FALSE(card->standbyLine()->isHidden());
    EXPECT_FALSE(card->oneAreaButton()->isEnabled());
    EXPECT_FALSE(card->addZoneButton()->isEnabled());
    auto* stage = card->zoneRows()[0];
    EXPECT_FALSE(stage->nameField()->isEnabled());
    EXPECT_FALSE(stage->deviceMenu()->isEnabled());
    EXPECT_FALSE(stage->deleteButton()->isEnabled());
    // The one control of the row that stays usable while live, so a zone can still be tested.
    // Everything that would change the routing is locked.
    EXPECT_TRUE(stage->testButton()->isEnabled());
    shot("speakers", "zones-live", 760);

    app->toggleLive("Operator");
    settle();
    EXPECT_TRUE(card->standbyLine()->isHidden());
    EXPECT_TRUE(card->addZoneButton()->isEnabled());
}

TEST_F(SpeakersViews, DeletingTheLastZonesGoesBackToOneArea)
{
    scene.hw.plug(simBox("a", "Box A", 2));
    start("a");
    auto* card = put(new SpeakersCard(*app));
    // There are no zones yet, so this click also creates the first two; the loop below deletes
    // exactly those.
    QTest::mouseClick(card->zonesButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(card->zoneRows().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The first row each time, not row i: after the first deletion the list has one row left,
        // at index 0.
        auto* row = card->zoneRows()[0];
        // Empty again in each pass, so the check on the title fails if the second deletion did not
        // ask.
        QString asked;
        // The row asks through a bool pointer and needs the answer when the signal returns. This
        // works because the lambda is called directly, in the same thread, during the emit; a
        // queued connection would answer too late.
        QObject::connect(row, &ZoneOutputRow::confirmDeletion, [&](const QString& title, const QString&, bool* ok) {
            asked = title;
            *ok = true;
        });
        QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
        settle();
        EXPECT_TRUE(asked.startsWith("Delete Zone "));
    }
    // Deleting the last zone leaves zones mode altogether, and the PA goes back to the box that
    // was in use before it.
    EXPECT_TRUE(app->zoneOutputs().empty());
    EXPECT_TRUE(card->oneAreaButton()->isChecked());
    EXPECT_EQ(app->selectedDeviceUID(), "a");
}

TEST_F(SpeakersViews, IsolationAtBothLevels)
{
    scene.hw.plug(simBox("usb-pa", "USB PA", 2));
    start("usb-pa");
    FocusShortcutInstaller installer(scene.shortcuts);
    // The card takes ownership of its model, and page owns the card. The installer is passed in as
    // a function, so the test can supply its own shortcuts.
    auto* card = put(new IsolationCard(std::make_unique<IsolationPageModel>(
        app->isolation(), scene.executor, scene.libraryFolder(),
        [&](const std::filesystem::path& folder) { return installer.install(folder); })));
    column->addStretch();
    // At the routing level there is nothing further to set: the options belong to lockdown, and
    // the shortcut button appears only after the focus box is ticked as well.
    EXPECT_TRUE(card->options()->isHidden());
    EXPECT_TRUE(card->shortcutButton()->isHidden());
    shot("isolation", "routing", 420);

    QTest::mouseClick(card->lockdownButton(), Qt::LeftButton);
    settle();
    card->focusBox()->click();
    settle();
    // Both choices are read from the stored profile, which shows that the card saves them and does
    // not only display them.
    EXPECT_EQ(profile()->isolationRaw, "lockdown");
    EXPECT_TRUE(profile()->lockdownFocus);
    ASSERT_FALSE(card->shortcutButton()->isHidden());
    EXPECT_EQ(card->shortcutButton()->text(), "Install shortcuts\u2026");
    shot("isolation", "lockdown", 560);

    QSignalSpy message(card, &IsolationCard::message);
    QTest::mouseClick(card->shortcutButton(), Qt::LeftButton);
    ASSERT_EQ(message.count(), 1);
    EXPECT_TRUE(message.at(0).at(0).toString().startsWith("Shortcuts will ask to add \"Orvane Live\""));

    app->toggleLive("Operator");
    settle();
    // While live the options stay in view but cannot be changed, and the standby line appears.
    EXPECT_FALSE(card->lockdownButton()->isEnabled());
    EXPECT_FALSE(card->options()->isEnabled());
    EXPECT_FALSE(card->standbyLine()->isHidden());
    shot("isolation", "lockdown-live", 560);
}

TEST_F(SpeakersViews, PlaysInStoresTheChoiceAndLightsTheDiagram)
{
    startZones();
    auto* row = put(new ZonePickerRow(*app, ZoneTargetKind::slot, "2"));
    column->addStretch();
    EXPECT_FALSE(row->isHidden());
    // Nothing has been stored for this slot yet, and no stored target reads as all zones.
    EXPECT_EQ(row->menu()->text(), "All zones");
    shot("zone-picker", "all-zones", 240);

    QMenu* menu = row->menu()->entries();
    // Stays null if the menu has no such entry; the fatal check below then stops the test before
    // the pointer is used.
    QAction* bar = nullptr;
    for (auto* action : menu->actions())
        if (action->text() == "Bar")
            bar = action;
    ASSERT_NE(bar, nullptr);
    bar->trigger();
    settle();
    EXPECT_EQ(row->menu()->text(), "Bar");
    const auto target = app->store().zoneTarget(ZoneTargetKind::slot, "2");
    ASSERT_TRUE(target);
    // The target holds the zone's ID and not its name. Bar is the third zone of startZones(),
    // hence index 2.
    EXPECT_EQ(target->zoneIDs, std::vector<QUuid>{app->zoneOutputs()[2].id});
    EXPECT_TRUE(row->diagram()->diagram()->accessibleName().contains("Box B to its amp, Bar, plays"));
    // Stage must not be marked as playing: the diagram has to follow the row's choice and not
    // simply light every zone.
    EXPECT_FALSE(row->diagram()->diagram()->accessibleName().contains("Stage, plays"));
    shot("zone-picker", "bar-lit", 240);

    // The row can be pointed at another slot. Slot 5 has no target of its own, so "All zones"
    // shows that the choice made for slot 2 was not carried over.
    row->setKey("5");
    EXPECT_EQ(row->menu()->text(), "All zones");
}

TEST_F(SpeakersViews, TheAssignSheetCarriesThePlaysInRow)
{
    startZones();
    AssignSheet sheet(4, app->store(), [](const std::optional<LibraryItem>&) {});
    ASSERT_NE(sheet.playsIn(), nullptr);
    for (auto* action : sheet.playsIn()->menu()->entries()->actions())
        if (action->text() == "Stage")
            action->trigger();
    EXPECT_EQ(sheet.playsIn()->menu()->text(), "Stage");
    // The choice is in the store before the sheet has even been shown, so the row writes at once
    // and does not wait for the sheet to be accepted.
    const auto target = app->store().zoneTarget(ZoneTargetKind::slot, "4");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->zoneIDs, std::vector<QUuid>{app->zoneOutputs()[0].id});
    sheet.show();
    settle();
    EXPECT_TRUE(sheet.playsIn()->isVisible());
    soundtest::shot(sheet, "zone-picker", "assign-sheet", sheet.sizeHint());
    sheet.hide();
}

TEST_F(SpeakersViews, PlaysInShowsNothingWithOneArea)
{
    scene.hw.plug(simBox("usb-pa", "USB PA", 2));
    start("usb-pa");
    auto* row = put(new ZonePickerRow(*app, ZoneTargetKind::cue, "X"));
    // With the page shown, a row that is not visible has hidden itself. Without this line the
    // check would pass in any case.
    page.show();
    settle();
    EXPECT_FALSE(row->isVisible());
}

TEST_F(SpeakersViews, ZoneSoundCardEditsOneZoneAtATime)
{
    startZones();
    auto* card = put(new ZoneSoundCard(*app, chimes()));
    column->addStretch();
    // Before any change the zone has default sound: there is nothing to reset, and the EQ and
    // compressor controls are folded away.
    EXPECT_FALSE(card->resetButton()->isEnabled());
    EXPECT_TRUE(card->eqPanel()->isHidden());
    EXPECT_TRUE(card->thresholdRow()->isHidden());

    // The menu lists the zones in their stored order, so entry 2 is Bar.
    emit card->zoneMenu()->activated(2);
    ASSERT_EQ(card->model().currentZone()->name, "Bar");
    card->eqToggle()->click();
    card->compressorToggle()->click();
    // Set through the model, since this test is about what the card shows and stores, not about
    // dragging a fader. It gives the flat key a gain to clear.
    card->model().setGain(3, 6);
    card->lowCutKey()->click();
    settle();
    ASSERT_FALSE(card->eqPanel()->isHidden());
    EXPECT_TRUE(card->lowCutKey()->isOn());
    EXPECT_TRUE(card->resetButton()->isEnabled());
    EXPECT_EQ(card->thresholdReadout()->text(), "-18 dB");
    soundtest::shot(page, "sound-zones", "bar-eq", QSize(760, 620));

    // Flat and reset differ. Flat clears the seven gains and the low cut but leaves the EQ on;
    // reset puts the whole zone back to a default ZoneSound, which also folds the EQ panel away.
    card->flatKey()->click();
    const auto flat = sound(app->zoneOutputs()[2]);
    EXPECT_EQ(flat.eqGains, std::vector<double>(7, 0.0));
    EXPECT_FALSE(flat.lowCut);
    EXPECT_TRUE(flat.eqOn);
    card->resetButton()->click();
    EXPECT_EQ(sound(app->zoneOutputs()[2]), ZoneSound{});
    EXPECT_TRUE(card->eqPanel()->isHidden());
}

// The zone card's level row reads "0 dB" dimmed at exactly 0 and the signed level after a step;
// its chime picker offers the master chime as its default row (named after the profile's chime,
// following it when that changes) and no emergency tones; the chime and gap card offers no
// default row.
TEST_F(SpeakersViews, ZoneLevelReadoutAndChimePickers)
{
    startZones();
    auto* chimeGap = put(new ChimeGapCard(*app, chimes()));
    auto* card = put(new ZoneSoundCard(*app, chimes()));
    column->addStretch();
    settle();
    EXPECT_EQ(card->levelReadout()->text(), "0 dB");
    EXPECT_TRUE(card->levelReadoutDimmed());

    card->levelSlider()->setFocus();
    // One key press is one step of 0.5 dB. The two presses to the left below go from +0.5 through
    // 0 to -0.5, so both signs of the readout are covered.
    QTest::keyClick(card->levelSlider(), Qt::Key_Right);
    EXPECT_EQ(sound(app->zoneOutputs()[0]).levelDB, 0.5);
    EXPECT_EQ(card->levelReadout()->text(), "+0.5 dB");
    EXPECT_FALSE(card->levelReadoutDimmed());
    EXPECT_TRUE(card->resetButton()->isEnabled());
    QTest::keyClick(card->levelSlider(), Qt::Key_Left);
    QTest::keyClick(card->levelSlider(), Qt::Key_Left);
    EXPECT_EQ(sound(app->zoneOutputs()[0]).levelDB, -0.5);
    EXPECT_EQ(card->levelReadout()->text(), "-0.5 dB");

    // Collects the tags a picker offers. Rows without a tag are left out, since a choice is made
    // by tag.
    const auto tags = [](ChimePicker* picker) {
        QStringList out;
        for (const auto& row : picker->rows())
            if (!row.tag.isEmpty())
                out << row.tag;
        return out;
    };
    ChimePicker* zoneChime = card->chimePicker();
    ASSERT_FALSE(zoneChime->rows().empty());
    EXPECT_EQ(zoneChime->rows().front().text, "Master chime (Three-tone rising chime)");
    EXPECT_EQ(zoneChime->shownTag(), "default");
    EXPECT_FALSE(
        tags(zoneChime).contains(QString::fromStdString(ChimeChoice::builtIn(BuiltInChime::attention3).raw())));
    EXPECT_FALSE(tags(chimeGap->chimePicker()).contains("default"));
    EXPECT_FALSE(tags(chimeGap->chimePicker())
                     .contains(QString::fromStdString(ChimeChoice::builtIn(BuiltInChime::attention8).raw())));
    soundtest::shot(page, "sound-zones", "level-and-chime", QSize(760, 760));

    zoneChime->chooseTag("none");
    // "none" and no value are different things. "none" is the zone's own choice of silence;
    // "default" removes the stored value, so the zone follows the master chime again.
    EXPECT_EQ(sound(app->zoneOutputs()[0]).chimeRaw, "none");
    zoneChime->chooseTag("default");
    EXPECT_EQ(sound(app->zoneOutputs()[0]).chimeRaw, std::nullopt);

    chimeGap->chimePicker()->chooseTag("none");
    EXPECT_EQ(profile()->chimeRaw, "none");
    // Only the profile changed, through the other card. The zone's default row takes the new name,
    // while its own choice stays on "default".
    EXPECT_EQ(zoneChime->rows().front().text, "Master chime (No chime)");
    EXPECT_EQ(zoneChime->shownTag(), "default");

    card->resetButton()->click();
    EXPECT_EQ(card->levelReadout()->text(), "0 dB");
    EXPECT_TRUE(card->levelReadoutDimmed());
}

TEST_F(SpeakersViews, ChimeAndGapCardWritesTheProfile)
{
    // The profile is written before the start, so the card opens on these stored values.
    scene.seedProfile([](OutputProfile& p) {
        p.preRollGapMS = 2000;
        p.chimeRaw = "builtin:retiredGong";
    });
    scene.hw.plug(simBox("usb-pa", "USB PA", 2));
    start("usb-pa");
    auto* card = put(new ChimeGapCard(*app, chimes()));
    column->addStretch();
    EXPECT_EQ(card->gapLabel()->text(), "Pre-roll gap: 2000 ms");
    // 2000 ms is the upper end of the range, so only the way down is open; one click takes off 500
    // ms.
    EXPECT_FALSE(card->gapUp()->isEnabled());
    card->gapDown()->click();
    EXPECT_EQ(profile()->preRollGapMS, 1500);
    EXPECT_EQ(card->gapLabel()->text(), "Pre-roll gap: 1500 ms");

    // A built-in chime that no longer exists shows as no chime and stays stored until a choice.
    EXPECT_EQ(card->chimePicker()->shownTag(), "none");
    // Showing "none" must not overwrite the stored value: opening the card alone changes nothing
    // in the profile.
    EXPECT_EQ(profile()->chimeRaw, "builtin:retiredGong");
    card->chimePicker()->chooseTag(QString::fromStdString(ChimeChoice::builtIn(BuiltInChime::singleBell).raw()));
    EXPECT_EQ(profile()->chimeRaw, ChimeChoice::builtIn(BuiltInChime::singleBell).raw());

    // Looked up by its text, so the check does not depend on where the entry stands in the list.
    // Emitting activated() then takes the way of a choice in the box itself, while chooseTag()
    // above goes through the picker.
    const int none = card->chimePicker()->comboBox()->findText("No chime");
    ASSERT_GE(none, 0);
    emit card->chimePicker()->comboBox()->activated(none);
    EXPECT_EQ(profile()->chimeRaw, "none");
    soundtest::shot(page, "sound-chime-gap", "chime-gap", QSize(520, 300));
}

TEST_F(SpeakersViews, TheFrameHostsTheSpeakersAndIsolationPages)
{
    startZones();
    auto* speakers = put(new OutputSettingsView(*app, OutputSettingsView::Part::paDevice));
    EXPECT_EQ(speakers->findChildren<SpeakersCard*>().size(), 1);
    EXPECT_EQ(speakers->findChildren<SpeakerDetailsCard*>().size(), 1);
    shot("speakers", "page-zones", 1100);
    // Deleting a widget also takes it out of the layout and away from its parent, so the isolation
    // page stands alone in the next picture and page does not delete the old one again.
    delete speakers;

    auto* isolation = put(new OutputSettingsView(*app, OutputSettingsView::Part::isolation));
    ASSERT_EQ(isolation->findChildren<IsolationCard*>().size(), 1);
    shot("isolation", "page", 420);
}
