// The Sound page offscreen over a real application object: the sliders and their edits, RESET,
// the A / B key, Advanced and the shaped note with USE SLIDERS, the test-tone confirmation and
// the message alert; a PNG of each state under <build>/screenshots/SoundPage/.

#include "ui/sound/views/SoundViewSupport.h"

#include "Orvane/base/FileIO.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/ui/kit/ConsoleKeyStyle.h"
#include "Orvane/ui/kit/Faders.h"
#include "Orvane/ui/kit/ToggleKey.h"
#include "Orvane/ui/library/views/AppChimeSource.h"
#include "Orvane/ui/sound/ConsoleEQ.h"
#include "Orvane/ui/sound/SoundPageModel.h"
#include "Orvane/ui/sound/views/CompressorCardView.h"
#include "Orvane/ui/sound/views/ConsoleEQControls.h"
#include "Orvane/ui/sound/views/ConsoleEQPanel.h"
#include "Orvane/ui/sound/views/EQCurve.h"
#include "Orvane/ui/sound/views/OutputSettingsView.h"

#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace orvane;
using namespace orvane::soundtest;

namespace {

// Puts the Sound page over the application object of SoundAppTest, which starts from the "Flat"
// preset. The tests therefore measure edits against ProcessingChain::flat().
class SoundPageView : public SoundAppTest {
protected:
    void SetUp() override
    {
        // The base comes first because the chime source and the page both take *app. The chime
        // source comes before the page, which is handed a plain pointer to it.
        SoundAppTest::SetUp();
        chimes = std::make_unique<AppChimeSource>(*app);
        view = std::make_unique<OutputSettingsView>(
            *app, OutputSettingsView::Part::sound,
            OutputSettingsView::Services{.dialogs = &dialogs, .chimes = chimes.get()});
        darken(*view);
        view->resize(980, 1000);
        view->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the page goes while the chime source and the application it was
        // given still exist, and the scene that holds the application goes last.
        view.reset();
        chimes.reset();
        SoundAppTest::TearDown();
    }
    ConsoleEQPanel& panel() { return *view->eqPanel(); }
    QString presetTitle() { return view->presetMenuButton()->text(); }
    // Drags a vertical fader up by `points`.
    static void dragUp(QWidget* fader, int points)
    {
        // Widget y grows downwards, so moving up subtracts. Both moves are measured from the start
        // point: dragUp(fader, 40) ends 40 points above the middle, not 42.
        const QPoint start(fader->width() / 2, fader->height() / 2);
        QTest::mousePress(fader, Qt::LeftButton, {}, start);
        QTest::mouseMove(fader, start - QPoint(0, 2));
        QTest::mouseMove(fader, start - QPoint(0, points));
        QTest::mouseRelease(fader, Qt::LeftButton, {}, start - QPoint(0, points));
    }
    QImage shoot(const QString& name) { return shot(*view, QStringLiteral("SoundPage"), name, {980, 1000}); }

    // Answers for the page's dialogs: each test sets the button index or the file to return, and
    // the alerts pile up in order over the whole test.
    ScriptedDialogs dialogs;
    std::unique_ptr<AppChimeSource> chimes;
    std::unique_ptr<OutputSettingsView> view;
};

} // namespace

TEST_F(SoundPageView, SlidersEditTheirBandAndResetGoesBackToThePreset)
{
    // Seven sliders stand over eight bands. Slider i edits band i + 1, so sliders()[3] is
    // eqBands[4]; band 0 belongs to the LOW CUT key.
    ASSERT_EQ(panel().sliders().size(), 7u);
    EXPECT_EQ(presetTitle(), QStringLiteral("Preset: Flat"));
    EXPECT_EQ(panel().presetLabelText(), QStringLiteral("FLAT"));
    ASSERT_EQ(panel().presetKeys().size(), 4u);
    EXPECT_TRUE(panel().presetKeys()[0]->keyStyle().lit);
    shoot(QStringLiteral("sliders"));

    // The pointer is kept to compare it after the drag: a panel that rebuilt its sliders on every
    // change of the chain would destroy the fader being dragged.
    GraphicSlider* voice = panel().sliders()[3];
    dragUp(voice->fader(), 40);
    const ProcessingChain edited = app->engine().chain();
    EXPECT_GT(edited.eqBands[4].gainDB, 0); // "Voice" is band 4, 1 kHz
    // The fader moves in half-decibel steps. Multiples of 0.5 are exact in binary, so comparing
    // the remainder with 0 needs no tolerance.
    EXPECT_EQ(std::fmod(edited.eqBands[4].gainDB, 0.5), 0);
    // All bands but 4, which the drag has changed: one slider must not touch its neighbours.
    for (std::size_t band : {0u, 1u, 2u, 3u, 5u, 6u, 7u})
        EXPECT_EQ(edited.eqBands[band].gainDB, 0) << band;
    EXPECT_EQ(presetTitle(), QStringLiteral("Preset: Flat (edited)"));
    EXPECT_FALSE(panel().presetKeys()[0]->keyStyle().lit); // still amber, no longer lit
    EXPECT_EQ(panel().sliders()[3], voice);                // not rebuilt under the drag
    EXPECT_EQ(voice->readoutText(), QString::fromStdString(graphicGainText(edited.eqBands[4].gainDB)));
    shoot(QStringLiteral("sliders-edited"));

    QTest::mouseClick(panel().resetKey(), Qt::LeftButton);
    // The whole chain is compared, so RESET has to bring back every setting and not only the gain
    // that was dragged.
    EXPECT_EQ(app->engine().chain(), ProcessingChain::flat());
    EXPECT_EQ(presetTitle(), QStringLiteral("Preset: Flat"));

    // A / B takes the EQ and the compressor out without touching the chain: the curve fades.
    QTest::mouseClick(view->abBypassKey(), Qt::LeftButton);
    EXPECT_TRUE(app->engine().abBypass());
    EXPECT_TRUE(view->abBypassKey()->isOn());
    EXPECT_EQ(app->engine().chain(), ProcessingChain::flat());
    EXPECT_EQ(view->compressorCard()->gainReductionText(), QStringLiteral("0.0 dB"));

    // EQ IN off: the sliders go dim and inert, LOW CUT still works.
    QTest::mouseClick(panel().eqInKey(), Qt::LeftButton);
    EXPECT_TRUE(app->engine().chain().eqBypass);
    EXPECT_FALSE(panel().sliders()[0]->isEnabled());
    // Taken after EQ IN went off, because that flag is part of the chain: the drag below has to be
    // compared with this state and not with flat().
    const ProcessingChain bypassed = app->engine().chain();
    dragUp(panel().sliders()[0]->fader(), 40);
    EXPECT_EQ(app->engine().chain(), bypassed);
    QTest::mouseClick(panel().lowCutKey(), Qt::LeftButton);
    // LOW CUT works through the bypass flag of band 0, so false means the cut is in. It changes
    // even while eqBypass takes the whole EQ out.
    EXPECT_FALSE(app->engine().chain().eqBands[0].bypass);
    shoot(QStringLiteral("bypassed"));
}

TEST_F(SoundPageView, AdvancedThenTheShapedNoteThenUseSliders)
{
    QTest::mouseClick(panel().advancedKey(), Qt::LeftButton);
    // The choice is kept in the application's defaults, not just in the panel.
    EXPECT_TRUE(eqAdvanced(app->defaults()));
    // Advanced has one strip for each of the eight bands, including band 0, which has no slider.
    // The panel shows strips or sliders, not both.
    ASSERT_EQ(panel().strips().size(), 8u);
    EXPECT_TRUE(panel().sliders().empty());
    shoot(QStringLiteral("advanced"));

    // Band 3 becomes a shelf; out of Advanced the sliders cannot show it.
    panel().strips()[3]->setKind(BandKind::lowShelf);
    QApplication::processEvents();
    ProcessingChain c = app->engine().chain();
    // The 5 dB give the shelf a curve to read. With a gain of 0 the last check of this test could
    // not tell a converted shelf from a dropped one.
    c.eqBands[3].gainDB = 5;
    app->engine().setChain(c);
    QTest::mouseClick(panel().advancedKey(), Qt::LeftButton);
    QApplication::processEvents();
    // Leaving Advanced with a shelf in the chain gives neither sliders nor strips to edit, but a
    // note with this key; it has to exist before it is clicked.
    ASSERT_NE(panel().useSlidersKey(), nullptr);
    EXPECT_TRUE(panel().sliders().empty());
    shoot(QStringLiteral("shaped-note"));

    QTest::mouseClick(panel().useSlidersKey(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(app->engine().chain().isGraphicLayout());
    EXPECT_EQ(app->engine().chain().eqBands[3].kind, BandKind::parametric);
    ASSERT_EQ(panel().sliders().size(), 7u);
    // Only the sign is pinned: the shelf's boost must survive the change to a parametric band,
    // while the exact gain is left open.
    EXPECT_GT(graphicGain(app->engine().chain(), 2), 0); // read from the shelf's curve
}

TEST_F(SoundPageView, BandStripLampAndKnobs)
{
    QTest::mouseClick(panel().advancedKey(), Qt::LeftButton);
    BandStrip* strip = panel().strips()[2];
    const QString before = strip->toolTip();
    strip->toggleBypass();
    EXPECT_TRUE(app->engine().chain().eqBands[2].bypass);
    // The strip's name counts from 1, so index 2 reads as band 3.
    EXPECT_EQ(strip->accessibleName(), QStringLiteral("EQ band 3, Peak"));
    // The band's own frequency knob returns to the preset's value on a double click.
    ConsoleKnob* knob = strip->frequencyKnob();
    ASSERT_NE(knob, nullptr);
    // Moves the frequency away from the 250 Hz of "Flat", so that the double click has something
    // to bring back.
    knob->writeValue(800);
    EXPECT_EQ(app->engine().chain().eqBands[2].frequency, 800);
    QTest::mouseDClick(knob, Qt::LeftButton);
    EXPECT_EQ(app->engine().chain().eqBands[2].frequency, 250);
    // A high-pass band has no gain fader and no width knob.
    EXPECT_EQ(panel().strips()[0]->gainFader(), nullptr);
    EXPECT_EQ(panel().strips()[0]->widthKnob(), nullptr);
    strip->resetBand();
    // The frequency is already back, but the bypass set at the top is not: equality with flat()
    // shows that resetBand() clears that as well.
    EXPECT_EQ(app->engine().chain(), ProcessingChain::flat());
}

TEST_F(SoundPageView, TestToneAsksFirstAndMessagesShowInTheSoundAlert)
{
    EXPECT_EQ(view->testToneButton()->isEnabled(), app->engine().isRunning());
    const auto actions = view->testToneButton()->menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    // The answer is an index into the alert's buttons, in the order checked below: 0 is "Play for
    // 20 s", 1 is "Cancel".
    dialogs.answer = 1; // Cancel
    actions[1]->trigger();
    QApplication::processEvents();
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "Play Pink noise (\u221220 dBFS RMS) on the PA?");
    EXPECT_EQ(dialogs.alerts[0].buttons, (std::vector<std::string>{"Play for 20 s", "Cancel"}));
    // Cancelling has to drop the waiting tone as well as keep the PA silent, or it would still be
    // pending for a later answer.
    EXPECT_FALSE(view->page().pendingTone());
    EXPECT_FALSE(app->engine().isPlaying());

    // Confirmed: one test tone on the PA.
    ASSERT_TRUE(app->engine().isRunning());
    dialogs.answer = 0;
    actions[0]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.alerts.size(), 2u);
    ASSERT_TRUE(app->engine().nowPlaying());
    EXPECT_EQ(app->engine().nowPlaying()->title, "Test tone \u00b7 1 kHz reference (\u221220 dBFS)");
    // Ends the 20-second tone early, so that it does not run on into the steps below.
    app->engine().stop();

    // An import that fails reaches the alert "Sound" once, then it is gone.
    const auto bad = scene->support / "bad.json";
    // The file exists and can be read, so the import fails on its content and not on opening it.
    ASSERT_TRUE(writeFileAtomically(bad, "not json").has_value());
    dialogs.openAnswer = bad;
    dialogs.answer = 0;
    view->page().importPreset();
    QApplication::processEvents();
    // Two tone questions came before, so the import's alert is the third, at index 2.
    ASSERT_EQ(dialogs.alerts.size(), 3u);
    EXPECT_TRUE(dialogs.alerts[2].message.starts_with("Not an Orvane preset: "));
    EXPECT_EQ(dialogs.alerts[2].buttons, std::vector<std::string>{"OK"});
    // The message is cleared once it has been shown; left in place, it could be shown again.
    EXPECT_FALSE(view->page().message());

    // Save Preset… with a typed name; the menu then has the Saved section and Delete.
    view->askPresetName = [] { return std::optional(QStringLiteral(" Hall B ")); };
    QTest::mouseClick(view->savePresetKey(), Qt::LeftButton);
    EXPECT_EQ(presetTitle(), QStringLiteral("Preset: Hall B"));
    QStringList entries;
    for (QAction* a : view->presetMenu()->actions())
        entries << (a->isSeparator() && a->text().isEmpty() ? QStringLiteral("|") : a->text());
    EXPECT_TRUE(entries.contains(QStringLiteral("Saved")));
    EXPECT_TRUE(entries.contains(QStringLiteral("Delete")));
    EXPECT_TRUE(entries.contains(QStringLiteral("Import\u2026")));
}

TEST_F(SoundPageView, CompressorCardFollowsCompIn)
{
    CompressorCardView* card = view->compressorCard();
    ASSERT_EQ(card->knobs().size(), 5u);
    EXPECT_TRUE(card->knobRow()->isEnabled());
    QTest::mouseClick(card->compInKey(), Qt::LeftButton);
    // One click is enough to turn it off, because "Flat" comes with the compressor enabled.
    EXPECT_FALSE(app->engine().chain().compressor.enabled);
    EXPECT_FALSE(card->knobRow()->isEnabled());
    // Called directly, so the check does not depend on when the card would next read the engine.
    card->pollGainReduction();
    EXPECT_EQ(card->gainReductionText(), QStringLiteral("0.0 dB"));
    EXPECT_EQ(card->meterLevel(), -60);
}
