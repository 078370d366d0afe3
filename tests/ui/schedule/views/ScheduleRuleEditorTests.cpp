// The rule editor's rows offscreen: which rows each kind shows, the monthly week, weekday and
// month keys, the date range rows and the interval's stepper, with a PNG of each kind under
// <build>/screenshots/schedule/.

#include "ui/schedule/views/ScheduleShots.h"

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/schedule/SchedulePickers.h"
#include "Orvane/ui/schedule/views/ScheduleRuleEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

// Drives the rule editor alone, with no store behind it. SetUp() loads a default draft for 2 March
// 2026 at 9:00 in a fixed time zone, so the dates do not depend on the day of the run. The tests
// pick a kind with choose() or load a draft with setDraft(), work the controls, then read
// shownRows() and the editor's own draft(). The calendar is declared before the editor, which is
// constructed with it and destroyed first.
class RuleEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        draft = CueDraft::makeDefault(*calendar.instantOf({2026, 3, 2}, 9, 0));
        editor.setDraft(draft);
    }
    void choose(CueDraft::Kind kind)
    {
        const auto& kinds = CueDraft::kKinds;
        // Uses the kind's position in kKinds as the box index, so the box must list the kinds in
        // that same order.
        editor.kindBox()->setCurrentIndex(int(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin()));
    }

    Calendar calendar{"America/New_York", "en_US"};
    // Only what goes into the editor. Results are read from editor.draft(), not from here.
    CueDraft draft;
    ScheduleRuleEditor editor{calendar};
};

TEST_F(RuleEditorTest, EachKindShowsItsRowsAndTheRuleLineLast)
{
    using Rows = std::vector<std::string>;
    const std::vector<std::pair<CueDraft::Kind, Rows>> cases{
        {CueDraft::Kind::once, {"Plays", "On", "rule line"}},
        {CueDraft::Kind::daily, {"Plays", "At", "Starting", "Stop after a date", "rule line"}},
        {CueDraft::Kind::weekly, {"Plays", "Days", "At", "Starting", "Stop after a date", "rule line"}},
        {CueDraft::Kind::interval,
         {"Plays", "Every 30 min", "From", "Until", "Every day", "Starting", "Stop after a date", "rule line"}},
        {CueDraft::Kind::monthly, {"Plays", "On the", "Months", "At", "Starting", "Stop after a date", "rule line"}},
    };
    // One editor goes through the kinds in turn, so rows left over are caught too: "Days" from
    // weekly must be gone for interval.
    for (const auto& [kind, rows] : cases) {
        choose(kind);
        EXPECT_EQ(editor.shownRows(), rows) << CueDraft::rawValue(kind);
        shot(editor, QStringLiteral("rule-editor-") + QString::fromUtf8(CueDraft::rawValue(kind).data()), {420, 420});
    }
    // Without "Every day" the interval shows the day keys of the weekly rule.
    choose(CueDraft::Kind::interval);
    editor.allDaysBox()->click();
    // Plays, the interval, From, Until and "Every day" take 0 to 4, so the new row is at 5.
    EXPECT_EQ(editor.shownRows()[5], "Days");
}

TEST_F(RuleEditorTest, MonthlyWeekWeekdayAndMonthKeys)
{
    QSignalSpy changes(&editor, &ScheduleRuleEditor::changed);
    choose(CueDraft::Kind::monthly);
    EXPECT_EQ(editor.weekBox()->itemText(4), "Last");
    EXPECT_EQ(editor.weekdayBox()->itemText(0), "Sunday");
    EXPECT_EQ(editor.monthsNote()->text(), "None picked: every month");

    editor.weekBox()->setCurrentIndex(4);
    editor.weekdayBox()->setCurrentIndex(6);
    QTest::mouseClick(editor.monthKeys()[11], Qt::LeftButton);
    QTest::mouseClick(editor.monthKeys()[5], Qt::LeftButton);
    const CueDraft& d = editor.draft();
    // The controls count from 0 and the draft from 1: week entry 4, "Last", is stored as 5,
    // Saturday at 6 as 7, and month keys 11 and 5 as 12 and 6.
    EXPECT_EQ(d.monthlyWeek, 5);
    EXPECT_EQ(d.monthlyWeekday, 7);
    EXPECT_EQ(d.monthlyMonths, (std::set<std::int64_t>{6, 12}));
    EXPECT_EQ(editor.monthsNote()->text(), "Only the months picked");
    EXPECT_FALSE(editor.messageIsError());
    ASSERT_FALSE(changes.isEmpty());
    // The last signal must carry the finished draft, so it has to be sent after the change is
    // applied.
    EXPECT_EQ(changes.last().at(0).value<CueDraft>(), d);
    shot(editor, "rule-editor-monthly-last-saturday", {420, 420});
}

TEST_F(RuleEditorTest, DateRangeRowsKeepTheLastDayFromBeforeTheStart)
{
    choose(CueDraft::Kind::daily);
    editor.hasEndBox()->click();
    EXPECT_EQ(editor.shownRows()[4], "Last day");
    // The start moves first, to 10 March; the last day of 5 March set next is then too early and
    // is pulled up to the 10th.
    editor.startEdit()->setDate(QDate(2026, 3, 10));
    editor.endEdit()->setDate(QDate(2026, 3, 5));
    EXPECT_EQ(editor.endEdit()->date(), QDate(2026, 3, 10)) << "no last day before the start";
    editor.endEdit()->setDate(QDate(2026, 4, 1));
    // Copied by value, to compare once the box is off again.
    const TimePoint end = editor.draft().end;
    EXPECT_EQ(calendar.dayOf(end), (CalendarDay{2026, 4, 1}));
    EXPECT_EQ(calendar.dayOf(editor.draft().start), (CalendarDay{2026, 3, 10}));
    shot(editor, "rule-editor-date-range", {420, 420});

    editor.hasEndBox()->click();
    EXPECT_EQ(editor.shownRows().size(), 5u) << "the last day row hides";
    EXPECT_EQ(editor.draft().end, end) << "and keeps its date";
}

TEST_F(RuleEditorTest, StepperMovesInFivesWithinItsRangeAndKeepsAStoredValueUntilMoved)
{
    draft.kind = CueDraft::Kind::interval;
    // Not a multiple of five, so an editor that rounded it while another control changed would be
    // caught.
    draft.everyMinutes = 7;
    editor.setDraft(draft);
    editor.allDaysBox()->click(); // another edit
    EXPECT_EQ(editor.draft().everyMinutes, 7);
    editor.everyBox()->stepUp();
    EXPECT_EQ(editor.draft().everyMinutes, rule_editor::stepped(7, 1));
    editor.everyBox()->setValue(240);
    editor.everyBox()->stepUp();
    // 240 is the top of the range: another step up leaves it there.
    EXPECT_EQ(editor.draft().everyMinutes, 240);

    // Switching away and back keeps the interval's settings.
    choose(CueDraft::Kind::once);
    choose(CueDraft::Kind::interval);
    EXPECT_EQ(editor.draft().everyMinutes, 240);
    EXPECT_FALSE(editor.draft().intervalAllDays);
}

} // namespace
