// The EQ response curve: placement, handles on the drawn curve, a bypassed or empty EQ, and a
// PNG of each under <build>/screenshots/EQCurve/.

#include "ui/sound/views/SoundViewSupport.h"

#include "Orvane/ui/kit/ControlMath.h"
#include "Orvane/ui/sound/ControlValues.h"
#include "Orvane/ui/sound/views/EQCurve.h"

using namespace orvane;
using namespace orvane::soundtest;

using EQCurveTest = SoundViewTest;

TEST_F(EQCurveTest, PlacesTheCurveAndItsHandles)
{
    const EQPlot plot{300, 120};
    EXPECT_DOUBLE_EQ(plot.x(20), 0);
    EXPECT_DOUBLE_EQ(plot.x(20000), 300);
    EXPECT_DOUBLE_EQ(plot.y(15), 0);
    EXPECT_DOUBLE_EQ(plot.y(-15), 120);
    EXPECT_DOUBLE_EQ(plot.y(40), 0); // held to the plot
    EXPECT_DOUBLE_EQ(plot.y(0), 60);
    EXPECT_LT(plot.x(10), 0); // not held sideways
    EXPECT_EQ(eqCurveFrequencies().size(), 200u);
    EXPECT_DOUBLE_EQ(eqCurveFrequencies().front(), 20);
    EXPECT_NEAR(eqCurveFrequencies().back(), 20000, 1e-9);

    ProcessingChain chain = ProcessingChain::flat();
    chain.eqBands[4].gainDB = 30; // beyond the plot: on the top edge
    chain.eqBands[2].bypass = true;
    const auto handles = eqCurveHandles(chain, plot);
    EXPECT_EQ(handles.size(), 6u); // the low cut and band 2 are out
    EXPECT_DOUBLE_EQ(handles[2].y(), 0);
    EXPECT_DOUBLE_EQ(handles[2].x(), plot.x(1000));

    chain.eqBypass = true;
    EXPECT_TRUE(eqCurveHandles(chain, plot).empty());
    for (const QPointF& p : eqCurvePoints(chain, plot))
        EXPECT_DOUBLE_EQ(p.y(), 60);

    chain.eqBypass = false;
    chain.eqBands.clear();
    chain.eqGlobalGainDB = 3;
    EXPECT_TRUE(eqCurveHandles(chain, plot).empty());
    EXPECT_DOUBLE_EQ(eqCurvePoints(chain, plot)[100].y(), plot.y(3));
}

TEST_F(EQCurveTest, Screenshots)
{
    ProcessingChain shaped = ProcessingChain::flat();
    shaped.eqBands = ProcessingChain::graphicBands({4, 2, -3, 0, 5, 3, -6}, 120.0);
    EQCurve curve(shaped);
    const QImage image = shot(curve, QStringLiteral("EQCurve"), QStringLiteral("shaped"), {480, 150});
    // The amber line runs through the middle of the plot somewhere.
    bool amber = false;
    for (int y = 0; y < image.height() && !amber; ++y) {
        const QColor c = image.pixelColor(240, y);
        amber = c.red() > 200 && c.green() > 120 && c.blue() < 120;
    }
    EXPECT_TRUE(amber);
    curve.setFaded(true);
    shot(curve, QStringLiteral("EQCurve"), QStringLiteral("faded"), {480, 150});
    ProcessingChain out = shaped;
    out.eqBypass = true;
    curve.setChain(out);
    curve.setFaded(false);
    shot(curve, QStringLiteral("EQCurve"), QStringLiteral("bypassed"), {480, 150});
}

TEST(FrequencyKnob, HalfwayOnTheLogarithmicScaleIsAbout632Hz)
{
    const ValueRange hz{20, 20000};
    // 80 points of a 160-point travel, from the bottom.
    EXPECT_EQ(knobDragValue(0, 80, 0, hz, 1, true), 632);
    EXPECT_EQ(knobDragValue(0, 0, -80, hz, 1, true), 632); // up turns it up too
    EXPECT_EQ(knobDragValue(0, 500, 0, hz, 1, true), 20000);
    EXPECT_NEAR(knobPosition(632.456, hz, true), 0.5, 1e-4);
    // The width knob's steps land on the preset's decimals once the page steps them.
    EXPECT_EQ(steppedValue(knobDragValue(knobPosition(0.7, {0.3, 8}, true), 0, 0, {0.3, 8}, 0.1, true), {0.3, 8}, 0.1),
              0.7);
}
