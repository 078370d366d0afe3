// The card and the slider row: writes held to the range and the step, readouts of values set
// elsewhere, and a row inside a disabled card.

#include "ui/sound/views/SoundViewSupport.h"

#include "Orvane/ui/kit/Faders.h"
#include "Orvane/ui/kit/SectionLabel.h"
#include "Orvane/ui/sound/views/Card.h"
#include "Orvane/ui/sound/views/SliderRow.h"

#include <QLabel>
#include <QTest>

#include <cmath>

using namespace orvane;
using namespace orvane::soundtest;

using SliderRowTest = SoundViewTest;

TEST_F(SliderRowTest, DragsStayOnStepAndInRangeWhileOutsideValuesShowAsTheyAre)
{
    // The row is bound to this variable, so it is declared before the page that owns the row and
    // outlives it.
    double hz = 400; // outside the travel, set elsewhere
    QWidget page;
    darken(page);
    auto* card = new Card(&page);
    card->add(sectionLabel(QStringLiteral("Filters")));
    auto* row = new SliderRow(QStringLiteral("High-pass"), Binding<double>::to(hz), {60, 250}, 5, "%.0f Hz");
    card->add(row);
    card->setGeometry(0, 0, 480, 120);
    shot(page, QStringLiteral("SliderRow"), QStringLiteral("outside-range"), {480, 120});
    EXPECT_EQ(row->readoutText(), QStringLiteral("400 Hz"));

    ConsoleFader* fader = row->fader();
    // The last pixel inside the fader stands for the top of the range.
    QTest::mouseClick(fader, Qt::LeftButton, {}, QPoint(fader->width() - 1, fader->height() / 2));
    EXPECT_EQ(hz, 250);
    // A third of the travel is near 123 Hz, but the exact value depends on the fader's layout, so
    // only the range and the step are checked. The range starts at 60, a multiple of 5, so each
    // step is one too.
    QTest::mouseClick(fader, Qt::LeftButton, {}, QPoint(fader->width() / 3, fader->height() / 2));
    EXPECT_GE(hz, 60);
    EXPECT_LT(hz, 250);
    EXPECT_EQ(std::fmod(hz, 5), 0) << hz;
    EXPECT_EQ(row->readoutText(), formatSliderValue("%.0f Hz", hz));

    // Qt disables the children of a disabled widget. The click that gave 250 before must now leave
    // the lower value alone.
    card->setEnabled(false);
    const double held = hz;
    QTest::mouseClick(fader, Qt::LeftButton, {}, QPoint(fader->width() - 1, fader->height() / 2));
    EXPECT_EQ(hz, held);
    shot(page, QStringLiteral("SliderRow"), QStringLiteral("disabled"), {480, 120});
}

TEST_F(SliderRowTest, FormatsAsPrintfWithOneDouble)
{
    EXPECT_EQ(formatSliderValue("%+.1f dB", 3), QStringLiteral("+3.0 dB"));
    // -0.25 is exact in binary, so it is a true tie and goes to the even digit, -0.2.
    EXPECT_EQ(formatSliderValue("%+.1f dB", -0.25), QStringLiteral("-0.2 dB"));
    EXPECT_EQ(formatSliderValue("%.0f ms", 1500), QStringLiteral("1500 ms"));
}

TEST_F(SliderRowTest, SectionLabelIsUpperCased)
{
    // The label has no parent here, so the test must delete it.
    std::unique_ptr<QLabel> label(sectionLabel(QStringLiteral("Compressor")));
    EXPECT_EQ(label->text(), QStringLiteral("COMPRESSOR"));
    EXPECT_NEAR(label->font().letterSpacing(), 1.8, 0.01);
}
