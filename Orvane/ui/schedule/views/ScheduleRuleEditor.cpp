/*
 * Edits a schedule draft through a form whose rows come and go with the kind of rule. setDraft()
 * copies a draft into the fields, with loading_ set so that their signals are ignored; a user's
 * edit runs edited(), which reads the fields back into draft_, calls show() and emits changed().
 * show() asks the rule_editor functions which rows to display and what the message says. Hidden
 * fields keep their values and are read back too, so changing the kind loses nothing entered for
 * another one.
 */
#include "Orvane/ui/schedule/views/ScheduleRuleEditor.h"

#include "Orvane/base/QtText.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/kit/Segments.h"
#include "Orvane/ui/schedule/SchedulePickers.h"
#include "Orvane/ui/schedule/WallClock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace orvane {

namespace {

QTimeEdit* timeRow()
{
    auto* edit = new QTimeEdit;
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

QDateEdit* dateRow()
{
    auto* edit = new QDateEdit;
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("d MMM yyyy"));
    return edit;
}

// A row of toggle keys, one for each key of the model, in a grid of `columns`.
QWidget* toggleKeys(const std::vector<ToggleKey>& keys, int columns, std::vector<QPushButton*>& buttons)
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto* key = new QPushButton(qs(keys[i].title));
        styleLitWhenChecked(*key);
        key->setAccessibleName(qs(keys[i].accessibilityLabel));
        key->setMinimumWidth(34);
        // Fills the grid row by row: with 4 columns, the seventh key (i = 6) lands in row 1,
        // column 2.
        grid->addWidget(key, int(i) / columns, int(i) % columns);
        buttons.push_back(key);
    }
    return box;
}

// Reads a key's number from its position, counted from 1: with the first and third keys checked
// the result is {1, 3}. The buttons must therefore stay in the order in which toggleKeys() added
// them; lightKeys() relies on the same numbering.
std::set<std::int64_t> litKeys(const std::vector<QPushButton*>& keys)
{
    std::set<std::int64_t> out;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i]->isChecked())
            out.insert(std::int64_t(i + 1));
    return out;
}

void lightKeys(const std::vector<QPushButton*>& keys, const std::set<std::int64_t>& lit)
{
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i]->setChecked(lit.contains(std::int64_t(i + 1)));
}

// An instant that the calendar can't place gives an invalid QDate, which the date fields ignore,
// keeping what they show.
QDate dateOf(TimePoint instant, const Calendar& calendar)
{
    const auto day = calendar.dayOf(instant);
    return day ? QDate(day->year, day->month, day->day) : QDate();
}

// The instant on `date` at the wall time `instant` has (a date picker changes the date only).
TimePoint onDate(const QDate& date, TimePoint instant, const Calendar& calendar)
{
    // Moving an instant of 2 March, 09:30 to 14 March gives 14 March, 09:30. When the calendar has
    // no such instant, the old one is returned and the date change is not taken over.
    const auto wall = wallClockOf(instant, calendar);
    return calendar.instantOf(CalendarDay{date.year(), date.month(), date.day()}, wall.hour, wall.minute)
        .value_or(instant);
}

// The time row's shown time: today's wall time for the field (a skipped time shows the next
// valid one, a repeated time the first).
QTime shownTime(TimeOfDay time, const Calendar& calendar)
{
    const auto wall =
        wallClockOf(rule_editor::timeRowShown(time, std::chrono::system_clock::now(), calendar), calendar);
    return QTime(wall.hour, wall.minute);
}

TimeOfDay pickedTime(const QTime& time)
{
    return TimeOfDay{time.hour(), time.minute()};
}

} // namespace

ScheduleRuleEditor::ScheduleRuleEditor(const Calendar& calendar, QWidget* parent) : QWidget(parent), calendar_(calendar)
{
    form_ = new QFormLayout(this);
    form_->setContentsMargins(0, 0, 0, 0);
    kind_ = new QComboBox;
    // The items follow the order of kKinds, so an index in the box is also an index in that array;
    // setDraft() and edited() both depend on it.
    for (const auto kind : CueDraft::kKinds)
        kind_->addItem(qs(rule_editor::kindTitle(kind)));
    // The first argument is the name that show() looks for among the rows of the rule, not just a
    // caption; a row under a name that isn't found there stays hidden.
    addRow("Plays", QStringLiteral("Plays"), kind_);

    once_ = new QDateTimeEdit;
    once_->setTimeSpec(Qt::UTC); // the fields as the calendar reads them; no zone of Qt's own
    once_->setDisplayFormat(QStringLiteral("d MMM yyyy  HH:mm"));
    once_->setCalendarPopup(true);
    addRow("On", QStringLiteral("On"), once_);

    every_ = new QSpinBox;
    // The same limits stand in the clamp in edited(), which compares with what this box can show;
    // change them together.
    every_->setRange(5, 240);
    every_->setSingleStep(5);
    every_->setPrefix(QStringLiteral("Every "));
    every_->setSuffix(QStringLiteral(" min"));
    addRow("every", {}, every_);
    from_ = timeRow();
    addRow("From", QStringLiteral("From"), from_);
    until_ = timeRow();
    addRow("Until", QStringLiteral("Until"), until_);
    allDays_ = new QCheckBox(QStringLiteral("Every day"));
    addRow("Every day", {}, allDays_);
    // The empty set is enough here, as only the titles and accessibility labels are used;
    // setDraft() lights the keys.
    addRow("Days", QStringLiteral("Days"), toggleKeys(orvane::dayKeys({}, calendar_), 7, days_));

    auto* onThe = new QWidget;
    auto* onTheRow = new QHBoxLayout(onThe);
    onTheRow->setContentsMargins(0, 0, 0, 0);
    onTheRow->setSpacing(6);
    week_ = new QComboBox;
    for (const auto& title : rule_editor::weekTitles())
        week_->addItem(qs(title));
    weekday_ = new QComboBox;
    for (const auto& title : rule_editor::weekdayTitles(calendar_))
        weekday_->addItem(qs(title));
    onTheRow->addWidget(week_);
    onTheRow->addWidget(weekday_);
    onTheRow->addStretch(1);
    addRow("On the", QStringLiteral("On the"), onThe);
    auto* months = new QWidget;
    auto* monthsBox = new QVBoxLayout(months);
    monthsBox->setContentsMargins(0, 0, 0, 0);
    monthsBox->setSpacing(4);
    monthsBox->addWidget(toggleKeys(orvane::monthKeys({}, calendar_), 4, months_));
    monthsNote_ = new QLabel;
    monthsNote_->setStyleSheet(QStringLiteral("color: gray; font-size: 10px;"));
    monthsBox->addWidget(monthsNote_, 0, Qt::AlignRight);
    addRow("Months", QStringLiteral("Months"), months);

    time_ = timeRow();
    addRow("At", QStringLiteral("At"), time_);
    start_ = dateRow();
    addRow("Starting", QStringLiteral("Starting"), start_);
    hasEnd_ = new QCheckBox(QStringLiteral("Stop after a date"));
    addRow("Stop after a date", {}, hasEnd_);
    end_ = dateRow();
    addRow("Last day", QStringLiteral("Last day"), end_);
    message_ = new QLabel;
    message_->setWordWrap(true);
    addRow("rule line", {}, message_);

    // One handler serves all the fields: it reads the whole form, so it needn't know which field
    // changed.
    const auto edit = [this] { edited(); };
    connect(kind_, &QComboBox::currentIndexChanged, this, edit);
    connect(once_, &QDateTimeEdit::dateTimeChanged, this, edit);
    connect(every_, &QSpinBox::valueChanged, this, edit);
    for (QTimeEdit* t : {from_, until_, time_})
        connect(t, &QTimeEdit::timeChanged, this, edit);
    connect(allDays_, &QCheckBox::toggled, this, edit);
    for (auto* key : days_)
        connect(key, &QPushButton::toggled, this, edit);
    for (auto* key : months_)
        connect(key, &QPushButton::toggled, this, edit);
    connect(week_, &QComboBox::currentIndexChanged, this, edit);
    connect(weekday_, &QComboBox::currentIndexChanged, this, edit);
    connect(start_, &QDateEdit::dateChanged, this, edit);
    connect(hasEnd_, &QCheckBox::toggled, this, edit);
    connect(end_, &QDateEdit::dateChanged, this, edit);
    // Fills the fields from the default draft. The signals are connected by now, but loading_
    // keeps them from emitting changed().
    setDraft(draft_);
}

void ScheduleRuleEditor::addRow(const std::string& key, const QString& label, QWidget* field)
{
    if (label.isEmpty())
        form_->addRow(field);
    else
        form_->addRow(label, field);
    // Each call adds one row to the form and one entry here, so an index is good for both. show()
    // and shownRows() depend on that; a row added to the form alone would shift all those after
    // it.
    rows_.emplace_back(key, field);
}

void ScheduleRuleEditor::setDraft(const CueDraft& draft)
{
    // The draft the fields show already: nothing is reset, so a time half typed stays.
    if (filled_ && draft == draft_)
        return;
    // Needed for the constructor's call, where the draft equals draft_ and would otherwise be
    // taken as already shown.
    filled_ = true;
    loading_ = true;
    draft_ = draft;
    const auto& kinds = CueDraft::kKinds;
    kind_->setCurrentIndex(int(std::find(kinds.begin(), kinds.end(), draft.kind) - kinds.begin()));
    const auto onceWall = wallClockOf(draft.onceAt, calendar_);
    once_->setDateTime(QDateTime(dateOf(draft.onceAt, calendar_), QTime(onceWall.hour, onceWall.minute), Qt::UTC));
    // A stored 300 shows as 240. edited() compares 240 with 300 clamped to 240, finds no change
    // and leaves the 300 in the draft until the box is moved.
    every_->setValue(int(draft.everyMinutes)); // a stored value outside the range shows held to it
    from_->setTime(shownTime(draft.windowStart, calendar_));
    until_->setTime(shownTime(draft.windowEnd, calendar_));
    allDays_->setChecked(draft.intervalAllDays);
    lightKeys(days_, draft.weekdays);
    // The draft counts weeks and weekdays from 1 and the boxes from 0; edited() adds the 1 back.
    week_->setCurrentIndex(int(draft.monthlyWeek) - 1);
    weekday_->setCurrentIndex(int(draft.monthlyWeekday) - 1);
    lightKeys(months_, draft.monthlyMonths);
    time_->setTime(shownTime(draft.time, calendar_));
    start_->setDate(dateOf(draft.start, calendar_));
    hasEnd_->setChecked(draft.hasEnd);
    // The minimum is taken from the new start and set before the date. With an old minimum of 10
    // June still in force, a last day of 5 June would be pushed to the 10th.
    end_->setMinimumDate(start_->date());
    end_->setDate(dateOf(draft.end, calendar_));
    loading_ = false;
    show();
}

void ScheduleRuleEditor::setReadOnly(bool readOnly)
{
    // The message line stays enabled, as it is there to be read. Disabling the box around the day
    // or month keys disables the keys in it.
    for (const auto& [key, field] : rows_)
        if (key != "rule line")
            field->setEnabled(!readOnly);
}

QString ScheduleRuleEditor::messageText() const
{
    return message_->text();
}

bool ScheduleRuleEditor::messageIsError() const
{
    // Worked out again from draft_, the same source that show() uses for the text and its colour.
    return rule_editor::ruleLine(draft_, calendar_).isError;
}

std::vector<std::string> ScheduleRuleEditor::shownRows() const
{
    std::vector<std::string> out;
    for (int i = 0; i < form_->rowCount(); ++i) {
        if (!form_->isRowVisible(i))
            continue;
        const auto& key = rows_[std::size_t(i)].first;
        // Gives the stepper's row under the label it carries now, the reverse of the lookup in
        // show().
        out.push_back(key == "every" ? rule_editor::stepperLabel(draft_.everyMinutes) : key);
    }
    return out;
}

void ScheduleRuleEditor::edited()
{
    // setDraft() changes the fields one by one, and reading them halfway would mix the old draft
    // with the new.
    if (loading_)
        return;
    CueDraft& d = draft_;
    // A box with no current item has index -1, which is taken as the first kind.
    d.kind = CueDraft::kKinds[std::size_t(std::max(0, kind_->currentIndex()))];
    // The field is set to UTC only to hold plain numbers; the calendar turns them into an instant.
    // If it finds none for that date and time, the previous instant is kept.
    const QDateTime once = once_->dateTime();
    const QDate onceDate = once.date();
    d.onceAt = calendar_
                   .instantOf(CalendarDay{onceDate.year(), onceDate.month(), onceDate.day()}, once.time().hour(),
                              once.time().minute())
                   .value_or(d.onceAt);
    // The stepper writes only when moved, so a stored value outside its range stays until then.
    if (every_->value() != std::clamp<std::int64_t>(d.everyMinutes, 5, 240))
        d.everyMinutes = every_->value();
    d.windowStart = pickedTime(from_->time());
    d.windowEnd = pickedTime(until_->time());
    d.intervalAllDays = allDays_->isChecked();
    d.weekdays = litKeys(days_);
    d.monthlyWeek = week_->currentIndex() + 1;
    d.monthlyWeekday = weekday_->currentIndex() + 1;
    d.monthlyMonths = litKeys(months_);
    d.time = pickedTime(time_->time());
    d.start = onDate(start_->date(), d.start, calendar_);
    d.hasEnd = hasEnd_->isChecked();
    {
        // Raising the minimum can move the last day: with the start put at 20 June, an end of 12
        // June becomes the 20th. Unblocked, that would call edited() again from within itself; the
        // moved date is picked up just below instead.
        const QSignalBlocker block(end_);
        end_->setMinimumDate(start_->date()); // no last day before the first
    }
    d.end = onDate(end_->date(), d.end, calendar_);
    // Comes before the signal, so a receiver that looks at the rows or the message finds them
    // matching the draft.
    show();
    emit changed(draft_);
}

// Redraws what depends on the draft: visible rows, the months note and the message. Within this
// class the name hides QWidget::show(), so a plain show() call doesn't make the widget visible.
void ScheduleRuleEditor::show()
{
    const auto shown = rule_editor::rowsFor(draft_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& key = rows_[i].first;
        // The stepper's row is kept under the fixed name "every", but the rule lists it by a label
        // made from its minutes, so the name is exchanged for the current label before the search.
        const bool visible =
            std::find(shown.begin(), shown.end(),
                      key == "every" ? rule_editor::stepperLabel(draft_.everyMinutes) : key) != shown.end();
        form_->setRowVisible(int(i), visible);
    }
    monthsNote_->setText(qs(rule_editor::monthsNote(draft_.monthlyMonths)));
    const auto line = rule_editor::ruleLine(draft_, calendar_);
    message_->setText(qs(line.text));
    message_->setStyleSheet(line.isError ? QStringLiteral("color: #d9822b; font-size: 11px;")
                                         : QStringLiteral("color: gray; font-size: 11px;"));
}

} // namespace orvane
