#pragma once
// The Schedule page's thin widgets over its page models: a timeline row, the day view, the
// rule editor, the inspector of one schedule, the bulk inspector, and the page itself with its
// toolbar, inspector column, delete confirmation and setup-code gate. Main thread.

#include "Orvane/ui/kit/Binding.h"
#include "Orvane/ui/schedule/CueDraft.h"
#include "Orvane/ui/schedule/ScheduleTimeline.h"
#include "Orvane/ui/schedule/views/ScheduleRuleEditor.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;

class QKeyEvent;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QVBoxLayout;

namespace orvane {

class BulkScheduleModel;
class VolunteerLock;
class Calendar;
class CueInspectorModel;
class LibraryStore;
class NewScheduleSheetModel;
class ScheduleApp;
class ScheduleAudition;
class ScheduleDayModel;
class ZoneMenu;
class SchedulePageModel;

// One timeline row: time, title, rule, chime and status badge.
class TimelineRowView : public QWidget {
    Q_OBJECT
public:
    TimelineRowView(const ScheduleTimeline::Row& row, TimePoint now, const Calendar& calendar,
                    QWidget* parent = nullptr);
    QString badgeText() const;

private:
    QLabel* badge_ = nullptr;
};

// The day: its title, the summary line and the timeline rows; Delete asks to delete the
// selected rows' schedules, the arrows move the selection.
class ScheduleDay : public QWidget {
    Q_OBJECT
public:
    ScheduleDay(ScheduleDayModel& model, const Calendar& calendar, QWidget* parent = nullptr);
    void refresh(TimePoint now, const std::optional<ScheduleTimeline::NextFire>& nextFire, bool isLive);
    QListWidget* list() const { return list_; }
    QString summaryText() const;
    const std::vector<ScheduleTimeline::Row>& rows() const { return rows_; }

signals:
    void cueSelected(const QUuid& cueID);
    void deleteRequested(const QUuid& cueID);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScheduleDayModel& model_;
    const Calendar& calendar_;
    QLabel* title_ = nullptr;
    QLabel* summary_ = nullptr;
    QListWidget* list_ = nullptr;
    std::vector<ScheduleTimeline::Row> rows_;
};

// One schedule: what it plays, on/off, its rule, its chime and the four actions.
class CueInspector : public QWidget {
    Q_OBJECT
public:
    CueInspector(CueInspectorModel& model, LibraryStore& store, const Calendar& calendar, QWidget* parent = nullptr);
    void reload();
    ScheduleRuleEditor* ruleEditor() const { return editor_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* skipButton() const { return skip_; }
    // The "Plays in" row of the cue's zones, placed after the rule editor and inert while the
    // page is locked; the inspector owns it. A later call replaces the row.
    void setZonePickerRow(QWidget* row);
    QWidget* zonePickerRow() const { return zoneRow_; }

signals:
    void deleteRequested();

private:
    CueInspectorModel& model_;
    LibraryStore& store_;
    QLabel* title_ = nullptr;
    QLabel* plays_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    ScheduleRuleEditor* editor_ = nullptr;
    QWidget* zoneRow_ = nullptr;
    QLabel* chime_ = nullptr;
    QLabel* footer_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* delete_ = nullptr;
};

// Makes the "Plays in" menu over a new schedule's zones; null (or no maker): no such row, as
// with one area.
using ZoneMenuMaker = std::function<ZoneMenu*(Binding<std::vector<QUuid>> zoneIDs)>;

// A new schedule: what it plays, its rule and, from `zoneMenu`, the zones it plays in; Return
// saves (when the rule is valid), Escape cancels.
class NewScheduleSheet : public QWidget {
    Q_OBJECT
public:
    NewScheduleSheet(NewScheduleSheetModel& model, const Calendar& calendar, const ZoneMenuMaker& zoneMenu = {},
                     QWidget* parent = nullptr);
    QComboBox* playsBox() const { return plays_; }
    ScheduleRuleEditor* ruleEditor() const { return editor_; }
    QPushButton* saveButton() const { return save_; }
    // None with one area.
    ZoneMenu* zoneMenu() const { return zoneMenu_; }

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void save();

    NewScheduleSheetModel& model_;
    QComboBox* plays_ = nullptr;
    ScheduleRuleEditor* editor_ = nullptr;
    QPushButton* save_ = nullptr;
    ZoneMenu* zoneMenu_ = nullptr;
};

// Several schedules: their titles, all on, all off, delete.
class BulkScheduleInspector : public QWidget {
    Q_OBJECT
public:
    BulkScheduleInspector(BulkScheduleModel& model, QWidget* parent = nullptr);

signals:
    void deleteRequested();
};

// The page: toolbar (days, Day/Schedules, hold), the day or the schedules list, the inspector
// column, the delete confirmation and the setup-code prompt.
class ScheduleView : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        LibraryStore& store;
        ScheduleApp& app;
        ScheduleAudition& audition;
        SchedulePageModel& page;
        const Calendar& calendar;
        const Clock& clock;
        std::function<bool()> locked;
        std::function<std::optional<ScheduleTimeline::NextFire>()> nextFire;
        // The lock the setup-code sheet unlocks; none: the page only says that the code is needed.
        VolunteerLock* lock = nullptr;
        // Makes the "Plays in" row of a cue's zones for its inspector; empty: no row.
        std::function<QWidget*(const QUuid& cueID)> zonePickerRow;
        // Makes the "Plays in" menu of the new-schedule sheet; empty: no menu.
        ZoneMenuMaker newScheduleZoneMenu;
    };
    explicit ScheduleView(Parts parts, QWidget* parent = nullptr);
    ~ScheduleView() override;

    // Redraws from the models (the page's 1 s timer calls it; every store save does too).
    void refresh();
    // The setup-code sheet closed, however it closed: a pending add or delete follows when the
    // right code was entered.
    void codeSheetClosed();
    ScheduleDay* day() const { return day_; }
    CueInspector* inspector() const { return inspector_; }
    QListWidget* scheduleList() const { return scheduleList_; }
    QWidget* confirmPanel() const { return confirm_; }
    // The setup-code sheet while it is open.
    QDialog* codeSheet() const { return codeSheet_; }
    QPushButton* confirmButton() const { return confirmDelete_; }
    QLabel* codePrompt() const { return codePrompt_; }
    QPushButton* showRulesButton() const { return showRules_; }
    QPushButton* scheduleButton() const { return schedule_; }
    QPushButton* previewDayButton() const { return previewDay_; }
    NewScheduleSheet* newSheet() const { return sheet_; }

private:
    void rebuildDay();
    void showInspector();
    void requestDelete(std::set<QUuid> ids);
    void openSheet();
    void closeSheet();

    Parts parts_;
    std::unique_ptr<ScheduleDayModel> dayModel_;
    std::unique_ptr<CueInspectorModel> inspectorModel_;
    std::unique_ptr<BulkScheduleModel> bulkModel_;
    std::unique_ptr<NewScheduleSheetModel> sheetModel_;
    std::uint64_t saveObserver_ = 0;
    QLabel* dayText_ = nullptr;
    QPushButton* showRules_ = nullptr;
    QPushButton* schedule_ = nullptr;
    QPushButton* previewDay_ = nullptr;
    NewScheduleSheet* sheet_ = nullptr;
    QCheckBox* hold_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* dayHolder_ = nullptr;
    ScheduleDay* day_ = nullptr;
    QListWidget* scheduleList_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* columnContent_ = nullptr;
    CueInspector* inspector_ = nullptr;
    QDialog* confirm_ = nullptr;
    QPointer<QDialog> codeSheet_;
    QLabel* confirmText_ = nullptr;
    QPushButton* confirmDelete_ = nullptr;
    QLabel* codePrompt_ = nullptr;
};

} // namespace orvane
