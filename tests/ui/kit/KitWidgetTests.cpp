// Offscreen tests of the kit's console widgets: each drives its control and saves screenshots.

#include "KitTestSupport.h"

#include "Orvane/ui/kit/ConsoleKeyStyle.h"
#include "Orvane/ui/kit/ConsolePad.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/ConsolePanel.h"
#include "Orvane/ui/kit/ConsoleWell.h"
#include "Orvane/ui/kit/Faders.h"
#include "Orvane/ui/kit/FlowRow.h"
#include "Orvane/ui/kit/GlassSurface.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/KitText.h"
#include "Orvane/ui/kit/LCD.h"
#include "Orvane/ui/kit/LEDMeter.h"
#include "Orvane/ui/kit/Lamps.h"
#include "Orvane/ui/kit/Look.h"
#include "Orvane/ui/kit/MarginMeter.h"
#include "Orvane/ui/kit/Readout.h"
#include "Orvane/ui/kit/ToggleKey.h"
#include "Orvane/ui/kit/WaveformView.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <memory>

namespace orvane {
namespace {

using kittest::brightness;
using kittest::saveShot;

// An empty fixture that groups the tests. Its inherited SetUp calls app() before each test body,
// and that must come first because Qt cannot construct a QWidget without a QApplication.
class ConsoleLook : public kittest::KitWidgetTest { };

TEST_F(ConsoleLook, BackdropPlainHasNoTextureAndConsoleDoes)
{
    Backdrop plain(Look::plain);
    // An explicit resize sets Qt::WA_Resized, so saveShot keeps this size instead of falling back
    // to sizeHint. The loop below reads column 100 and rows up to 119, so both images must really
    // be 200 by 120.
    plain.resize(200, 120);
    const QImage flat = saveShot(plain, "Backdrop", "plain");
    Backdrop console(Look::console);
    console.resize(200, 120);
    const QImage brushed = saveShot(console, "Backdrop", "console");
    // Down the centre column the plain backdrop is one colour; the brushed one varies line by line.
    int plainChanges = 0;
    int consoleChanges = 0;
    // Starts at 1 because each row is compared with the one above it, which gives 119 comparisons
    // per image. The bool results add up as 0 or 1.
    for (int y = 1; y < 120; ++y) {
        plainChanges += flat.pixel(100, y) != flat.pixel(100, y - 1);
        consoleChanges += brushed.pixel(100, y) != brushed.pixel(100, y - 1);
    }
    EXPECT_EQ(plainChanges, 0);
    EXPECT_GT(consoleChanges, 20);

    // Nothing is asserted for the panel here; the next test checks its pixels.
    ConsolePanel panel;
    panel.resize(480, 300);
    saveShot(panel, "ConsolePanel", "panel");
}

// A repaint of part of the panel (a meter or a display above it changed) paints the pixels the
// whole panel has there, whatever rows and columns the part starts and ends on.
TEST_F(ConsoleLook, PanelPaintedInPartsMatchesThePanelPaintedWhole)
{
    const QRect whole(0, 0, 331, 247);
    QImage once(whole.size(), QImage::Format_ARGB32_Premultiplied);
    // Both images start out red, so a pixel that the whole paint covers and a part misses stays
    // red in one image only and fails the comparison.
    once.fill(Qt::red);
    {
        QPainter p(&once);
        paintConsolePanel(p, whole);
    }
    QImage parts(whole.size(), QImage::Format_ARGB32_Premultiplied);
    parts.fill(Qt::red);
    // The ten row edges make nine bands, and the four column edges make three, so 27 parts in all.
    // Edges one apart, such as 40 and 41 or 246 and 247, give bands a single pixel high. The last
    // edges equal the height and width of the whole, so the parts cover it without a hole.
    const int rows[] = {0, 1, 2, 5, 40, 41, 119, 200, 246, 247};
    const int columns[] = {0, 3, 160, 331};
    for (std::size_t r = 0; r + 1 < std::size(rows); ++r) {
        for (std::size_t c = 0; c + 1 < std::size(columns); ++c) {
            // A QRect built from two points includes both corners, hence the -1. With r = 3 and c
            // = 1 the part runs over columns 3 to 159 and rows 5 to 39, and the next band starts
            // at row 40, so parts neither overlap nor leave a gap.
            const QRect part(QPoint(columns[c], rows[r]), QPoint(columns[c + 1] - 1, rows[r + 1] - 1));
            // A new painter for each part keeps one part's clip from carrying over into the next.
            QPainter p(&parts);
            p.setClipRect(part); // as a paint event clips to its region
            // The whole rectangle is passed along with the part, so that the panel can be laid out
            // from its full size. Laying it out from the part alone would shift whatever depends
            // on the panel's edges.
            paintConsolePanel(p, whole, part);
        }
    }
    EXPECT_EQ(parts, once);
}

// A glowing line's letters stand exactly where a fitted line's do, whatever the alignment and
// whether the text had to shrink or be cut.
TEST_F(ConsoleLook, GlowingLineLettersSitWhereTheFittedLineDrawsThem)
{
    const QFont font = kitFont(13, QFont::Bold, KitFontDesign::monospaced);
    struct Case {
        Qt::Alignment alignment;
        double width;
    };
    for (const Case c : {Case{Qt::AlignLeft | Qt::AlignVCenter, 300}, Case{Qt::AlignCenter, 300},
                         Case{Qt::AlignRight | Qt::AlignBottom, 300}, Case{Qt::AlignCenter, 90},
                         Case{Qt::AlignLeft | Qt::AlignTop, 40}}) {
        // The left edge sits on half a pixel, so the two functions must also agree on how they
        // place text at fractional positions. The widest case ends at 305.5, still inside the 320
        // pixel image.
        const QRectF rect(5.5, 3, c.width, 31);
        // Both branches share the rectangle, text, font and alignment. The glowing call gets white
        // and transparent as its two colours, so that only white letters mark the black image and
        // the results can be compared for exact equality.
        auto draw = [&](bool glowing) {
            QImage image(320, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter p(&image);
            p.setPen(Qt::white);
            if (glowing)
                paintGlowingLine(p, rect, "2:30 PM WELCOME", font, 0.7, c.alignment, Qt::white, Qt::transparent);
            else
                paintFittedLine(p, rect, "2:30 PM WELCOME", font, 0.7, c.alignment);
            return image;
        };
        // The streamed suffix names the failing case by its alignment flags and width, since every
        // pass of the loop fails on this same line.
        EXPECT_EQ(draw(true), draw(false)) << int(c.alignment) << " in " << c.width;
    }
}

TEST_F(ConsoleLook, LampsShowTheirStatesAndNameThemselves)
{
    LED bare(lampGreen(), true);
    LED labelled(lampGreen(), false, QStringLiteral("mic"));
    EXPECT_EQ(bare.sizeHint().height(), bare.sizeHint().width()); // only the dot
    EXPECT_EQ(labelled.shownLabel(), "MIC");
    EXPECT_GT(labelled.sizeHint().width(), bare.sizeHint().width());
    saveShot(bare, "LED", "on");
    saveShot(labelled, "LED", "off-labelled");

    OnAirLight light(true, QStringLiteral("NOW PLAYING"));
    EXPECT_EQ(light.accessibleName(), "Now Playing");
    const QImage on = saveShot(light, "OnAirLight", "on");
    // The off state has its own accessible name: the text passed here is OUTPUT MISSING, yet the
    // light calls itself "Nothing playing".
    light.setState(false, QStringLiteral("OUTPUT MISSING"));
    EXPECT_EQ(light.accessibleName(), "Nothing playing");
    const QImage off = saveShot(light, "OnAirLight", "off");
    // Measured on the lit image but used on both. The first saveShot resized the light, which sets
    // Qt::WA_Resized, so the second one does not refit it to the new text and the point means the
    // same place.
    const QPoint centre(on.width() / 2, 12);
    EXPECT_GT(on.pixelColor(centre).redF(), off.pixelColor(centre).redF() + 0.3);

    StateLamp lamp(false, true); // held has no effect in Standby
    EXPECT_EQ(StateLamp::lampText(false, true), "STANDBY");
    EXPECT_EQ(lamp.accessibleName(), "Standby");
    saveShot(lamp, "StateLamp", "standby");
    // The same hold flag that made no difference in Standby now changes both the lamp text and the
    // accessible name.
    lamp.setState(true, true);
    EXPECT_EQ(StateLamp::lampText(true, true), QString::fromUtf8("LIVE \u00B7 HOLD"));
    EXPECT_EQ(lamp.accessibleName(), "Live, schedule on hold");
    saveShot(lamp, "StateLamp", "live-hold");
    lamp.setState(true, false);
    EXPECT_EQ(lamp.accessibleName(), "Live");

    Screw screw;
    saveShot(screw, "Screw", "screw");
}

TEST_F(ConsoleLook, LedMeterLightsFromTheQuietEnd)
{
    LEDMeter row(-30, 10, std::nullopt, false);
    row.resize(row.sizeHint());
    const QImage image = saveShot(row, "LEDMeter", "horizontal-minus30");
    // Maps a segment index to the brightness at that segment's centre. segmentRect is asked of the
    // live widget, so the meter must still have the size at which the image was taken.
    const auto at = [&](int i) { return brightness(image, row.segmentRect(i).center().toPoint()); };
    // Segments 4 and 5 lie on either side of the lit edge for a level of -30 on ten segments, so
    // an error of one segment in either direction fails here.
    EXPECT_GT(at(4), at(5) + 0.3); // segments 0 to 4 lit
    EXPECT_GT(at(0), 0.4);
    EXPECT_LT(row.segmentRect(0).left(), row.segmentRect(9).left());

    // A level of 0 has to light the topmost segment, index 9. The red check below therefore proves
    // both its colour and that it is on.
    LEDMeter column(0, 10, std::nullopt, true);
    column.resize(column.sizeHint());
    const QImage full = saveShot(column, "LEDMeter", "vertical-full");
    EXPECT_LT(column.segmentRect(9).top(), column.segmentRect(0).top()); // loudest on top
    const QColor top = full.pixelColor(column.segmentRect(9).center().toPoint());
    EXPECT_GT(top.redF(), 0.9);
    EXPECT_LT(top.greenF(), 0.4); // red

    LEDMeter tinted(-20, 6, QColor(Qt::cyan), false);
    saveShot(tinted, "LEDMeter", "tinted");
    LEDMeter empty(-10, 0, std::nullopt, false);
    EXPECT_EQ(empty.sizeHint(), QSize(10, 10)); // the padded plate only
}

TEST_F(ConsoleLook, LcdSecondLineIsOneButtonOverTheWholeWidth)
{
    // Shared by the callbacks of both displays. The one-line display is never clicked, so the
    // final count of 1 can only come from the second line of the other.
    int opened = 0;
    LCD plain(QStringLiteral("NEXT 3:00 PM GATES"), std::nullopt, [&] { ++opened; });
    EXPECT_EQ(plain.secondLine(), nullptr);
    saveShot(plain, "LCD", "one-line");

    LCD lcd(QStringLiteral("NEXT 3:00 PM GATES"), QStringLiteral("LAST 2:07 PM WELCOME"), [&] { ++opened; });
    lcd.resize(420, lcd.sizeHint().height());
    ASSERT_NE(lcd.secondLine(), nullptr);
    EXPECT_EQ(lcd.secondLine()->toolTip(), "The last announcement. Click to see it in the Log.");
    EXPECT_EQ(lcd.secondLine()->accessibleName(), "Last: LAST 2:07 PM WELCOME");
    EXPECT_GT(lcd.secondLine()->width(), 380); // the full width, not just its text
    // Three pixels in from the right edge, well past the end of the text, so a button only as wide
    // as its words would miss this click.
    QTest::mouseClick(lcd.secondLine(), Qt::LeftButton, {}, QPoint(lcd.secondLine()->width() - 3, 4));
    EXPECT_EQ(opened, 1);
    saveShot(lcd, "LCD", "two-lines");

    // Room kept for a second line: one height with or without it.
    LCD kept(QStringLiteral("NEXT 3:00 PM GATES"), std::nullopt, {});
    kept.setSecondLineRoom(true);
    EXPECT_EQ(kept.sizeHint().height(), lcd.sizeHint().height());
}

TEST_F(ConsoleLook, LcdTooNarrowShowsTheLineThatPutsWhatMattersFirst)
{
    const QString line = QString::fromUtf8("SEQ3 \u00B7 PRESS GO FOR STEP 3/5 \u00B7 WELCOME");
    const QString stepFirst = QString::fromUtf8("STEP 3/5 \u00B7 WELCOME \u00B7 PRESS GO \u00B7 SEQ3");
    LCD lcd(line, std::nullopt, {});
    lcd.setWhenCut(stepFirst);
    // At exactly the size hint the full line must count as fitting. A comparison that treats an
    // equal width as too narrow would already switch to the other text here.
    lcd.resize(lcd.sizeHint());
    EXPECT_EQ(lcd.shownText(), line) << "the whole line fits";
    lcd.resize(lcd.sizeHint().width() / 2, lcd.sizeHint().height());
    EXPECT_EQ(lcd.shownText(), stepFirst);
    saveShot(lcd, "LCD", "cut-step-first");
    // The display is still at half width. Without an alternative, shownText goes back to the
    // original line even though it does not fit.
    lcd.setWhenCut(std::nullopt);
    EXPECT_EQ(lcd.shownText(), line);
}

TEST_F(ConsoleLook, KeysSinkWhenPressedAndToggleKeyRunsItsActionOnce)
{
    ConsoleKey key(QStringLiteral("GO LIVE"), ConsoleKeyStyle{lampGreen(), false, false, std::nullopt, false});
    key.resize(key.sizeHint());
    saveShot(key, "ConsoleKeyStyle", "unlit");
    EXPECT_EQ(ConsoleKeyStyle::capRect(QRectF(0, 0, 100, 40), true).top(),
              ConsoleKeyStyle::capRect(QRectF(0, 0, 100, 40), false).top() + 1);
    // setDown changes only the look: QAbstractButton emits no pressed or clicked signal for it. It
    // is undone before the next style is set, so the lit picture shows a raised key.
    key.setDown(true);
    saveShot(key, "ConsoleKeyStyle", "unlit-pressed");
    key.setDown(false);
    key.setKeyStyle({lampGreen(), true, false, std::nullopt, false});
    saveShot(key, "ConsoleKeyStyle", "lit");

    // Wide wins over compact for type size and vertical padding; compact keeps its tracking.
    const ConsoleKeyStyle wideCompact{consoleAmber(), false, true, std::nullopt, true};
    EXPECT_EQ(wideCompact.labelFont().pixelSize(), 15);
    EXPECT_EQ(wideCompact.padding(), QMarginsF(7, 16, 7, 16));
    EXPECT_NEAR(wideCompact.labelFont().letterSpacing(), 0.6, 0.01);
    ConsoleKey wide(QStringLiteral("STOP"), {systemRed(), true, true, QColor(Qt::black), false});
    wide.resize(300, wide.sizeHint().height());
    saveShot(wide, "ConsoleKeyStyle", "wide-lit-black-text");

    // A checkable key is lit while checked: its cap grows brighter.
    ConsoleKey toggle3(QStringLiteral("MUTE"), {consoleAmber(), false, false, std::nullopt, false});
    toggle3.setCheckable(true);
    const QImage unchecked = saveShot(toggle3, "ConsoleKeyStyle", "checkable-off");
    // On a checkable QAbstractButton a click toggles the checked state. The key style is not
    // touched between the two pictures, so the brighter cap must come from being checked.
    QTest::mouseClick(&toggle3, Qt::LeftButton, {}, toggle3.rect().center());
    EXPECT_TRUE(toggle3.isChecked());
    const QImage checked = saveShot(toggle3, "ConsoleKeyStyle", "checkable-on");
    // A point near the lower left corner of the cap. It is valid in both images because the second
    // saveShot keeps the size the first one gave the key.
    const QPoint capBottom(6, toggle3.height() - 7);
    EXPECT_GT(brightness(checked, capBottom), brightness(unchecked, capBottom));

    int runs = 0;
    bool on = false;
    // The action only counts and never calls setOn. That is what lets the test tell a click that
    // runs the action from a key that switches itself on.
    ToggleKey toggle(QStringLiteral("HOLD"), on, [&] { ++runs; });
    saveShot(toggle, "ToggleKey", "off");
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.rect().center());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(toggle.isOn()); // lights only when the caller says so
    toggle.setOn(true);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(toggle.keyStyle().color, consoleAmber());
    saveShot(toggle, "ToggleKey", "on");
}

TEST_F(ConsoleLook, PadStatesAndItsWholeAreaTakesClicks)
{
    ConsolePadState empty{7, std::nullopt, QString(), padColorForSlot(7), false, 0, QString(), false};
    ConsolePad pad(empty);
    pad.resize(220, 170);
    EXPECT_EQ(ConsolePad::slotText(7), "07");
    EXPECT_EQ(ConsolePad::slotText(12), "12");
    EXPECT_EQ(pad.glowOpacity(), 0);
    saveShot(pad, "ConsolePad", "empty");
    // Later states are made by copying an earlier one and changing the fields under test, so a
    // difference between two pictures comes from those fields alone.
    ConsolePadState compactEmpty = empty;
    compactEmpty.compact = true;
    pad.setState(compactEmpty);
    saveShot(pad, "ConsolePad", "empty-compact");

    ConsolePadState assigned{2,
                             QStringLiteral("Lost child at the information tent"),
                             QStringLiteral("figure.and.child.holdinghands"),
                             padColorForSlot(2),
                             false,
                             0,
                             QStringLiteral("Announcement · 0:24"),
                             false};
    pad.setState(assigned);
    EXPECT_EQ(pad.baseColor(), padColorForSlot(2));
    EXPECT_EQ(pad.glowOpacity(), 0.25);
    saveShot(pad, "ConsolePad", "assigned");

    // The copy still carries the colour of slot 2, yet baseColor turns red: playing overrides the
    // assigned colour without changing it in the state.
    ConsolePadState playing = assigned;
    playing.playing = true;
    playing.progress = 0.4;
    pad.setState(playing);
    EXPECT_EQ(pad.baseColor(), systemRed());
    EXPECT_EQ(pad.glowRadius(), 22);
    const QImage ring = saveShot(pad, "ConsolePad", "playing-40");
    playing.progress = 1;
    pad.setState(playing);
    const QImage fullRing = saveShot(pad, "ConsolePad", "playing-100");
    // The ring runs over the whole outline at 1 and only part of it at 0.4.
    int whiteAt40 = 0;
    int whiteAt100 = 0;
    // Samples 160 columns on two rows. On a pad 220 by 170 the rows 16 and 153 are each 16 pixels
    // from their edge, and the columns stop 30 short of either side, which keeps the rounded
    // corners out of the count.
    for (int x = 30; x < 190; ++x) {
        for (int y : {16, 153}) {
            whiteAt40 += brightness(ring, QPoint(x, y)) > 0.9;
            whiteAt100 += brightness(fullRing, QPoint(x, y)) > 0.9;
        }
    }
    // Of the 320 samples per image, more than 40 extra must be near white at full progress, a
    // margin that a few stray antialiased pixels cannot make up.
    EXPECT_GT(whiteAt100, whiteAt40 + 40);

    int clicks = 0;
    QObject::connect(&pad, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&pad, Qt::LeftButton, {}, QPoint(11, 11)); // a transparent corner of the pad
    EXPECT_EQ(clicks, 1);
}

// A suite for the controls that edit a number. The QApplication in app() is a function static, so
// this suite uses the same one as the others.
class ValueControls : public kittest::KitWidgetTest { };

TEST_F(ValueControls, HorizontalFaderFollowsThePointerAndIgnoresDragsWhenDisabled)
{
    double value = 0.2;
    // The binding refers to the local value, so the control reads and writes that variable
    // directly. It has to be declared before the fader in order to outlive it.
    ConsoleFader fader(Binding<double>::to(value), {0, 1}, 0.1, 12);
    fader.resize(212, 28);
    saveShot(fader, "ConsoleFader", "at-0.2");
    // Left of the middle, which is 106. As a plain share of the width, 98 / 212 is about 0.46, and
    // the nearest multiple of 0.1 is 0.5, so the click shows that the value is rounded to the
    // step.
    QTest::mouseClick(&fader, Qt::LeftButton, {}, QPoint(98, 14));
    EXPECT_DOUBLE_EQ(value, 0.5);
    // The drag ends outside the widget. sendMouse delivers straight to it, so the fader sees the
    // negative position and has to clamp the value to the range.
    kittest::drag(&fader, QPointF(98, 14), QPointF(-40, 14));
    EXPECT_DOUBLE_EQ(value, 0);
    kittest::drag(&fader, QPointF(10, 14), QPointF(400, 14));
    EXPECT_DOUBLE_EQ(value, 1);
    saveShot(fader, "ConsoleFader", "at-1");

    // A value changed elsewhere, out of range, draws at the end and stays as it is.
    value = 7;
    // Taking the picture makes the fader paint from the bound value. Painting may limit where the
    // cap is drawn but must not write the limited value back.
    saveShot(fader, "ConsoleFader", "above-range");
    EXPECT_EQ(value, 7);

    auto container = std::make_unique<QWidget>();
    fader.setParent(container.get());
    container->setEnabled(false); // disabled through its container
    value = 0.3;
    QTest::mouseClick(&fader, Qt::LeftButton, {}, QPoint(200, 14));
    kittest::drag(&fader, QPointF(20, 14), QPointF(200, 14));
    EXPECT_EQ(value, 0.3);
    saveShot(fader, "ConsoleFader", "disabled");
    // The container was declared after the fader and is destroyed first. A parent deletes its
    // children, and this one lives on the stack, so it must be detached before the test ends.
    fader.setParent(nullptr);
}

TEST_F(ValueControls, VerticalFaderDragsRelativelyAndResetsOnDoubleClick)
{
    double level = -20;
    // Height 140 less a cap of 14 leaves 126 points of travel for the 36 dB from -30 to 6, which
    // is 3.5 points per dB.
    VerticalFader fader(Binding<double>::to(level), {-30, 6}, 0.5, 0.0, 140, 14);
    saveShot(fader, "VerticalFader", "at-minus20");
    // Up by 63 points (half the travel) from anywhere on the control: +18 dB.
    kittest::drag(&fader, QPointF(22, 120), QPointF(22, 57), 7);
    // Seven moves of 9 points are about 2.57 dB each. Rounding every move to 2.5 and adding up
    // would give 17.5 and end at -2.5; reaching -2 requires measuring each move from where the
    // press began.
    EXPECT_DOUBLE_EQ(level, -2);
    kittest::drag(&fader, QPointF(5, 10), QPointF(5, 10.5)); // under a point: not a drag
    EXPECT_DOUBLE_EQ(level, -2);
    kittest::doubleClick(&fader, QPointF(22, 70));
    EXPECT_DOUBLE_EQ(level, 0);
    saveShot(fader, "VerticalFader", "at-0");
    level = 6;
    saveShot(fader, "VerticalFader", "at-plus6");

    double noReset = 40;
    // Without a reset value a double click must leave the level alone. It also shows that a press
    // does not make the cap jump to the pointer, unlike on the horizontal fader.
    VerticalFader plain(Binding<double>::to(noReset), {20, 100}, 1, std::nullopt, 140, 14);
    kittest::doubleClick(&plain, QPointF(22, 70));
    EXPECT_EQ(noReset, 40);
    saveShot(plain, "VerticalFader", "range-without-zero");

    // Disabled: drawn at 40 % and deaf to drags and double clicks.
    double a = 6;
    double b = 6;
    auto* enabledFader = new VerticalFader(Binding<double>::to(a), {-30, 6}, 0.5, 0.0, 140, 14);
    auto* disabledFader = new VerticalFader(Binding<double>::to(b), {-30, 6}, 0.5, 0.0, 140, 14);
    // blackStage makes the fader a child of the stage, so owning the stage is enough to free both.
    // The bound doubles are declared earlier and outlive them.
    std::unique_ptr<QWidget> stageA(kittest::blackStage(enabledFader, {44, 140}));
    std::unique_ptr<QWidget> stageB(kittest::blackStage(disabledFader, {44, 140}));
    disabledFader->setEnabled(false);
    kittest::drag(disabledFader, QPointF(22, 7), QPointF(22, 100));
    kittest::doubleClick(disabledFader, QPointF(22, 70));
    EXPECT_EQ(b, 6);
    const QImage lit = saveShot(*stageA, "VerticalFader", "enabled-on-black");
    const QImage dim = saveShot(*stageB, "VerticalFader", "disabled-on-black");
    // Both levels are 6, the top of the range, so both caps sit at the upper end and the same
    // point hits both. Over black, drawing at 40 % opacity scales brightness by 0.4, which is the
    // ratio tested.
    const QPoint capPoint(10, 3); // on the cap's light upper half, away from its centre line
    EXPECT_NEAR(brightness(dim, capPoint) / brightness(lit, capPoint), 0.4, 0.05);
}

TEST_F(ValueControls, KnobTurnsOnItsScaleAndSpeaksAsASlider)
{
    // About 632.5, the middle of a logarithmic scale from 20 to 20000, since it is the same factor
    // above one end as below the other. The knob's pointer should therefore stand upright.
    double hz = std::sqrt(20.0 * 20000.0);
    ConsoleKnob knob(Binding<double>::to(hz), {20, 20000}, 0, true, 1000.0, 44);
    const QImage straightUp = saveShot(knob, "ConsoleKnob", "geometric-mean");
    // The pointer straight up: bright above the centre, dark to the side.
    EXPECT_GT(brightness(straightUp, QPoint(22, 10)), brightness(straightUp, QPoint(32, 22)));
    // Moving right raises the value and, below, moving down lowers it. Either drag of 80 points is
    // enough to get from the middle of the scale to its end.
    kittest::drag(&knob, QPointF(10, 22), QPointF(90, 22));
    EXPECT_NEAR(hz, 20000, 1e-6);
    // Set behind the knob's back, to start the next drag from the middle again. The drag must take
    // its starting value from the binding and not from what the knob last wrote.
    hz = std::sqrt(20.0 * 20000.0);
    kittest::drag(&knob, QPointF(30, 5), QPointF(30, 85));
    EXPECT_NEAR(hz, 20, 1e-9);
    saveShot(knob, "ConsoleKnob", "lowest");
    kittest::doubleClick(&knob, QPointF(22, 22));
    EXPECT_EQ(hz, 1000);

    double gain = 0;
    ConsoleKnob stepped(Binding<double>::to(gain), {0, 10}, 1, false, std::nullopt, 44);
    // Each drag continues from the gain the previous one left, so the distances add up until the
    // range ends at 10. Whatever the distance, the result must be a whole number, because the step
    // is 1.
    for (int dx : {3, 11, 29, 47, 101}) {
        kittest::drag(&stepped, QPointF(0, 0), QPointF(dx, 0));
        EXPECT_EQ(gain, std::round(gain)) << dx;
    }
    kittest::doubleClick(&stepped, QPointF(22, 22)); // no reset value: nothing
    EXPECT_EQ(gain, std::round(gain));

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&knob);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    // valueInterface returns null for a widget that offers no value to assistive tools, so it is
    // asserted before use.
    QAccessibleValueInterface* slider = accessible->valueInterface();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimumValue().toDouble(), 20);
    EXPECT_EQ(slider->maximumValue().toDouble(), 20000);
    EXPECT_EQ(slider->minimumStepSize().toDouble(), 0);
    slider->setCurrentValue(440.0);
    EXPECT_EQ(hz, 440);
    EXPECT_EQ(slider->currentValue().toDouble(), 440);

    double level = 0;
    VerticalFader fader(Binding<double>::to(level), {-30, 6}, 0.5, std::nullopt, 140, 14);
    QAccessibleValueInterface* faderValue = QAccessible::queryAccessibleInterface(&fader)->valueInterface();
    ASSERT_NE(faderValue, nullptr);
    EXPECT_EQ(faderValue->minimumStepSize().toDouble(), 0.5);
    // The accessible route has to respect the disabled state as well: setting 3 is within the
    // range but must not reach the bound level.
    fader.setEnabled(false);
    faderValue->setCurrentValue(3.0);
    EXPECT_EQ(level, 0);
}

class ConsoleParts : public kittest::KitWidgetTest { };

TEST_F(ConsoleParts, MarginMeterReadoutAndWell)
{
    MarginMeter meter(5.9, 10);
    // The spoken number is cut toward zero: 5.9 gives 5 and -3.7 gives -3. Rounding would say 6
    // and -4, and rounding down would also say -4.
    EXPECT_EQ(meter.accessibleName(), "Feedback margin 5 decibels");
    saveShot(meter, "MarginMeter", "orange-5.9");
    meter.setMargin(-3.7);
    EXPECT_EQ(meter.accessibleName(), "Feedback margin -3 decibels");
    meter.setMargin(14);
    saveShot(meter, "MarginMeter", "amber-14");
    MarginMeter none(8, 0);
    saveShot(none, "MarginMeter", "no-segments");

    Readout bright(QStringLiteral("-12.5 dB"), false);
    Readout dim(QStringLiteral("-12.5 dB"), true);
    const QImage b = saveShot(bright, "Readout", "bright");
    const QImage d = saveShot(dim, "Readout", "dim");
    // Sums the red channel over every pixel. Both readouts hold the same text, so the bounds of
    // the first image serve for the second too.
    double sumB = 0, sumD = 0;
    for (int x = 0; x < b.width(); ++x)
        for (int y = 0; y < b.height(); ++y) {
            sumB += b.pixelColor(x, y).redF();
            sumD += d.pixelColor(x, y).redF();
        }
    EXPECT_GT(sumB, sumD * 1.5);
    Readout narrow(QStringLiteral("A LONG READOUT TEXT"), false);
    narrow.resize(narrow.sizeHint().width() * 6 / 10, narrow.sizeHint().height());
    saveShot(narrow, "Readout", "shrunk-and-cut");

    auto* label = new Readout(QStringLiteral("WELL"), false);
    label->setFixedSize(120, 60);
    std::unique_ptr<ConsoleWell> well(consoleWell(label, 16));
    well->resize(120, 60);
    EXPECT_EQ(well->content(), label);
    saveShot(*well, "ConsoleWell", "well");
}

TEST_F(ConsoleParts, FlowRowWrapsAndCentresInAWidget)
{
    QWidget host;
    // The arguments are the gap between items in a row, 8, and the gap between rows, 6, as the
    // positions checked below show.
    auto* flow = new FlowRow(8, 6, &host);
    std::vector<QWidget*> boxes;
    for (int h : {20, 30, 20}) {
        auto* box = new Readout(QStringLiteral("X"), false);
        box->setFixedSize(100, h);
        flow->addWidget(box);
        boxes.push_back(box);
    }
    // Two boxes need 100 + 8 + 100 = 208 and fit in 250; a third would need 316 and wraps. The
    // first row is as tall as its tallest box, 30.
    EXPECT_EQ(flow->heightForWidth(250), 30 + 6 + 20);
    host.resize(250, 80);
    // Showing the host and processing events lets the layout run, so the geometries are only read
    // after this.
    host.show();
    QApplication::processEvents();
    // Centred in a row 30 high, a box of 20 starts at (30 - 20) / 2 = 5. The wrapped box starts at
    // 30 + 6 = 36, and the spare height of the host stays below it.
    EXPECT_EQ(boxes[0]->geometry(), QRect(0, 5, 100, 20));
    EXPECT_EQ(boxes[1]->geometry(), QRect(108, 0, 100, 30));
    EXPECT_EQ(boxes[2]->geometry(), QRect(0, 36, 100, 20));
    saveShot(host, "FlowRow", "wrapped");
}

TEST_F(ConsoleParts, GlassWithoutTintHasNoWashAndTheRimFollowsTheScheme)
{
    // The two palettes set only the Window role, so the change of scheme further down can come
    // from nothing else.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 34));
    QPalette light;
    light.setColor(QPalette::Window, QColor(236, 236, 236));

    // Returns just the stage, which owns the surface as its child. Callers that need the surface
    // itself look it up with findChild.
    auto makeSurface = [&](std::optional<QColor> tint, const QPalette& palette) {
        auto* stage = new QWidget;
        stage->setAutoFillBackground(true);
        stage->setPalette(palette);
        stage->resize(160, 80);
        auto* surface = glassSurface(nullptr, 12, tint, true);
        surface->setParent(stage);
        surface->setGeometry(0, 0, 160, 80);
        return std::unique_ptr<QWidget>(stage);
    };
    auto plain = makeSurface(std::nullopt, dark);
    auto tinted = makeSurface(QColor(Qt::red), dark);
    const QImage p = saveShot(*plain, "GlassSurface", "dark-untinted");
    const QImage t = saveShot(*tinted, "GlassSurface", "dark-red-tint");
    const QColor plainCentre = p.pixelColor(80, 40);
    EXPECT_NEAR(plainCentre.redF(), plainCentre.blueF(), 0.05); // a neutral frost only
    EXPECT_GT(t.pixelColor(80, 40).redF(), plainCentre.redF() + 0.1);

    // The rim's top: white at 22 % on dark, 70 % on light; a palette change redraws it.
    auto lit = makeSurface(std::nullopt, dark);
    auto* surface = lit->findChild<GlassSurface*>();
    EXPECT_EQ(surface->scheme(), ColorScheme::dark);
    const double topDark = brightness(saveShot(*lit, "GlassSurface", "rim-dark"), QPoint(80, 0));
    // The palette is set on the stage, not on the surface. Qt passes it down to the child, which
    // must update its scheme before the next line reads it.
    lit->setPalette(light);
    EXPECT_EQ(surface->scheme(), ColorScheme::light);
    const QImage onLight = saveShot(*lit, "GlassSurface", "rim-light");
    EXPECT_GT(brightness(onLight, QPoint(80, 0)), brightness(onLight, QPoint(80, 79)));
    EXPECT_GT(brightness(onLight, QPoint(80, 0)), topDark);
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // argument at the comma inside the braces. The tolerance allows for QColor storing alpha as an
    // integer.
    EXPECT_NEAR((SpecularRim{{}, ColorScheme::light}.topColor().alphaF()), 0.70, 1e-3);

    auto* inner = new Readout(QStringLiteral("GROUPED"), false);
    GlassGroup group(12, inner);
    EXPECT_EQ(inner->parentWidget(), &group);
}

TEST_F(ConsoleParts, WaveformDrawsCentredBarsWithGaps)
{
    std::vector<float> points(256);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = 0.5f + 0.5f * std::sin(float(i) / 9.0f);
    auto* view = new WaveformView(points, consoleAmber());
    std::unique_ptr<QWidget> stage(kittest::blackStage(view, {120, 40}));
    // blackStage has already sized the view from its size hint, so it is set again here to match
    // the 120 by 40 passed to waveformBars below.
    view->resize(120, 40);
    const QImage image = saveShot(*stage, "WaveformView", "256-points");
    const auto bars = waveformBars(points, 120, 40);
    // Three points for each bar, two drawn and one left empty, give 120 / 3 = 40 bars however many
    // points come in. Bar 0 covers x = 0 and 1, and x = 2 is its gap.
    ASSERT_EQ(bars.size(), 40u);
    EXPECT_GT(brightness(image, QPoint(1, 20)), 0.3);  // inside bar 0 on the mid-line
    EXPECT_LT(brightness(image, QPoint(2, 20)), 0.05); // the 1-point gap
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(view)->state().invisible);
    // With no points there is nothing to scale or group into bars; painting still has to complete.
    WaveformView empty({}, consoleAmber());
    empty.resize(120, 40);
    saveShot(empty, "WaveformView", "empty");
}

} // namespace
} // namespace orvane
