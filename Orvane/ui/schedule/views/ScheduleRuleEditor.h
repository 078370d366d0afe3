#pragma once
// The rule editor: the kind of rule and the rows that kind needs (the once date and time, the
// time rows, the day keys, the interval's stepper, window and "Every day", the monthly week,
// weekday and month keys, and the date range of "Starting", "Stop after a date" and "Last day"),
// then the rule line: the summary, or in orange why the rule can't be used. It edits a CueDraft
// and saves nothing; `changed` gives each edit. Which rows show is rule_editor::rowsFor. Main
// thread.

#include "Orvane/ui/schedule/CueDraft.h"

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QFormLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace orvane {

class Calendar;

class ScheduleRuleEditor : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleRuleEditor(const Calendar& calendar, QWidget* parent = nullptr);
    void setDraft(const CueDraft& draft);
    const CueDraft& draft() const { return draft_; }
    void setReadOnly(bool readOnly);

    QComboBox* kindBox() const { return kind_; }
    QTimeEdit* timeEdit() const { return time_; }
    QDateTimeEdit* onceEdit() const { return once_; }
    QSpinBox* everyBox() const { return every_; }
    QTimeEdit* fromEdit() const { return from_; }
    QTimeEdit* untilEdit() const { return until_; }
    QCheckBox* allDaysBox() const { return allDays_; }
    const std::vector<QPushButton*>& dayKeys() const { return days_; }
    QComboBox* weekBox() const { return week_; }
    QComboBox* weekdayBox() const { return weekday_; }
    const std::vector<QPushButton*>& monthKeys() const { return months_; }
    QLabel* monthsNote() const { return monthsNote_; }
    QDateEdit* startEdit() const { return start_; }
    QCheckBox* hasEndBox() const { return hasEnd_; }
    QDateEdit* endEdit() const { return end_; }
    QString messageText() const;
    bool messageIsError() const;
    // The labels of the rows shown now, in order (the stepper's row as its own text).
    std::vector<std::string> shownRows() const;

signals:
    void changed(const CueDraft& draft);

private:
    void addRow(const std::string& key, const QString& label, QWidget* field);
    void edited();
    void show();

    const Calendar& calendar_;
    CueDraft draft_;
    bool loading_ = false;
    bool filled_ = false; // the fields show draft_
    QFormLayout* form_ = nullptr;
    std::vector<std::pair<std::string, QWidget*>> rows_; // key, field, in the form's order
    QComboBox* kind_ = nullptr;
    QDateTimeEdit* once_ = nullptr;
    QSpinBox* every_ = nullptr;
    QTimeEdit* from_ = nullptr;
    QTimeEdit* until_ = nullptr;
    QCheckBox* allDays_ = nullptr;
    std::vector<QPushButton*> days_;
    QComboBox* week_ = nullptr;
    QComboBox* weekday_ = nullptr;
    std::vector<QPushButton*> months_;
    QLabel* monthsNote_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QDateEdit* start_ = nullptr;
    QCheckBox* hasEnd_ = nullptr;
    QDateEdit* end_ = nullptr;
    QLabel* message_ = nullptr;
};

} // namespace orvane
