// The wire-run row writes the run directly and tells the inspector after each change.

#include "coverage/ui/PlannerFixture.h"
#include "coverage/ui/views/CoverageViewSupport.h"

#include "Orvane/coverage/ui/views/WireRunRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {

class WireRunRowTest : public PlannerTest { };

TEST_F(WireRunRowTest, EachControlWritesTheRunAndReportsTheChange)
{
    const Live<Site> site = venue();
    int changes = 0, deletes = 0;
    WireRunRow row(
        context(), runA, [&] { ++changes; }, [&] { ++deletes; });
    row.resize(320, row.sizeHint().height());
    EXPECT_EQ(row.zoneField()->text(), "Zone 2");
    EXPECT_EQ(row.gaugePicker()->currentText(), "14 AWG");
    EXPECT_EQ(row.dropStepper()->text(), "Drop at each pole 25 ft");
    shot(row, QStringLiteral("coverage-wire-run-row"), QStringLiteral("row"));

    // Selecting all of "Zone 2" first lets a single Backspace empty the field, so the edit is
    // reported once.
    row.zoneField()->selectAll();
    QTest::keyClick(row.zoneField(), Qt::Key_Backspace);
    EXPECT_EQ(runA->zoneLabel, std::nullopt); // an empty zone is no zone
    EXPECT_EQ(changes, 1);

    // Qt emits activated for a user's choice but not for setCurrentIndex, so the test emits it by
    // hand.
    row.gaugePicker()->setCurrentIndex(row.gaugePicker()->findText("10 AWG"));
    emit row.gaugePicker()->activated(row.gaugePicker()->currentIndex());
    EXPECT_EQ(runA->gaugeAWG, 10);
    // One step adds 5 ft, taking the allowance from 25 to 30.
    row.dropStepper()->stepUp();
    EXPECT_EQ(runA->dropAllowanceFt, 30);
    EXPECT_EQ(row.dropStepper()->accessibleName(), "Drop at each pole 30 ft");
    row.futureToggle()->click();
    EXPECT_TRUE(runA->isFuture);
    // Zone, gauge, drop and future toggle report once each, which makes 4. Moving the picker's
    // index from code must therefore add no report of its own.
    EXPECT_EQ(changes, 4);

    // Deletion has a separate callback, so the owner can tell it from an edit.
    row.deleteButton()->click();
    EXPECT_EQ(deletes, 1);
    (void)site;
}

} // namespace
