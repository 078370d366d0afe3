// Offscreen tests of the kit's status widgets: the check lamp in each status.

#include "KitTestSupport.h"

#include "Orvane/ui/kit/CheckLight.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/HelpBook.h"
#include "Orvane/ui/kit/HelpButton.h"
#include "Orvane/ui/kit/MeterBar.h"

#include <QHBoxLayout>
#include <QTest>
#include <QTextBrowser>

namespace orvane {
namespace {

using kittest::saveShot;
using Status = IsolationCheck::Status;

class StatusWidgets : public kittest::KitWidgetTest { };

TEST_F(StatusWidgets, CheckLightTakesTheColourOfItsStatusAndIsDarkOnlyWhenOff)
{
    struct Case {
        Status status;
        QColor color;
        bool lit;
    };
    const Case cases[] = {
        {Status::ok, Qt::white, true},
        {Status::warn, consoleAmber(), true},
        {Status::fail, systemOrange(), true},
        {Status::off, labelDim(), false},
    };
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    std::vector<CheckLight*> lights;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        EXPECT_EQ(CheckLight::color(c.status), c.color);
        EXPECT_EQ(CheckLight::isLit(c.status), c.lit);
        lights.push_back(new CheckLight(c.status));
        layout->addWidget(lights.back());
        EXPECT_EQ(lights.back()->size(), QSize(16, 16));
    }
    row.setStyleSheet(QStringLiteral("background: black"));
    const QImage all = saveShot(row, "CheckLight", "ok-warn-fail-off");
    // A lit lamp is brighter in its middle than the unlit one.
    auto centre = [&](CheckLight* light) {
        const QPoint p = light->geometry().center();
        return QColor(all.pixel(p)).lightness();
    };
    EXPECT_GT(centre(lights[0]), centre(lights[3]));

    // A lamp whose check changes takes the new colour.
    lights[3]->setStatus(Status::fail);
    EXPECT_EQ(lights[3]->status(), Status::fail);
    EXPECT_EQ(lights[3]->accessibleName(), "Problem");
}

// A level source like the engine: a peak in dB and a change signal (here the object's name).
struct PeakSource : QObject {
    float peak = -160;
    void publish(float db)
    {
        peak = db;
        setObjectName(QString::number(db));
    }
};

TEST_F(StatusWidgets, MeterBarFollowsTheProgramPeak)
{
    PeakSource source;
    source.peak = -45;
    MeterBar meter(source, &QObject::objectNameChanged, [&] { return source.peak; });
    EXPECT_FLOAT_EQ(meter.level(), -45);
    meter.resize(meter.sizeHint());
    saveShot(meter, "MeterBar", "quiet");
    source.publish(-20); // the quick test tone's level after the chain
    EXPECT_FLOAT_EQ(meter.level(), -20);
    saveShot(meter, "MeterBar", "tone");
}

TEST_F(StatusWidgets, HelpButtonOpensTheSharedBookAtItsAnchor)
{
    for (const std::string anchor : {"pre-show", "hardware", "first-run"}) {
        SCOPED_TRACE(anchor);
        HelpButton button(anchor);
        EXPECT_EQ(button.toolTip(), "Help");
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_TRUE(HelpBook::shared().isVisible());
        EXPECT_EQ(HelpBook::shared().page(), anchor);
        // Each page is its own, not the index in its place.
        EXPECT_NE(HelpBook::pageHtml(anchor), HelpBook::pageHtml("index"));
        EXPECT_TRUE(HelpBook::shared().browser()->toPlainText().size() > 100);
    }
    saveShot(HelpBook::shared(), "HelpBook", "first-run");
    HelpButton button("pre-show");
    saveShot(button, "HelpButton", "normal");

    // Anything but a page name shows the index, never a file outside the book.
    for (const std::string bad : {"", "nope", "../kit/icons/play", "index.html", ":/kit/x"}) {
        HelpBook::shared().showPage(bad);
        EXPECT_EQ(HelpBook::shared().page(), "index") << bad;
    }
}

} // namespace
} // namespace orvane
