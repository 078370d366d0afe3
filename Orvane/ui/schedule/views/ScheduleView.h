#pragma once
// The Schedule page: its toolbar, the day view, the inspector column (one schedule, several, or
// the new-schedule sheet), the empty-library alert, the delete confirmation and the setup-code
// gate. Main thread.

#include "Orvane/ui/schedule/ScheduleTimeline.h"
#include "Orvane/ui/schedule/views/NewScheduleSheet.h"

#include <QDialog>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class BulkScheduleInspector;
class BulkScheduleModel;
class Clock;
class ConsoleKey;
class CueInspector;
class CueInspectorModel;
class LibraryStore;
class NewScheduleSheetModel;
class ScheduleApp;
class ScheduleAudition;
class ScheduleDay;
class ScheduleDayModel;
class SchedulePageModel;
class SelectableRows;
class VolunteerLock;
class Calendar;

// The page: toolbar (help, days, Day/Schedules, "+ Schedule an Announcement", hold, inspector),
// the day view, the inspector column, the empty-library alert, the delete confirmation and the
// setup-code prompt.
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
    SelectableRows* scheduleList() const;
    QWidget* confirmPanel() const { return confirm_; }
    QLabel* confirmMessage() const { return confirmMessage_; }
    // The empty-library alert while it shows.
    QDialog* emptyLibraryAlert() const { return emptyAlert_; }
    // The inspector column, the bulk inspector in it (when shown) and its "Nothing Selected" state.
    QWidget* inspectorColumn() const { return columnWidget_; }
    BulkScheduleInspector* bulkInspector() const { return bulk_; }
    QWidget* nothingSelected() const { return nothing_; }
    QPushButton* inspectorButton() const { return inspectorToggle_; }
    QAbstractButton* holdKey() const;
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
    void openEmptyLibraryAlert();

    Parts parts_;
    std::unique_ptr<ScheduleDayModel> dayModel_;
    std::unique_ptr<CueInspectorModel> inspectorModel_;
    std::unique_ptr<BulkScheduleModel> bulkModel_;
    std::unique_ptr<NewScheduleSheetModel> sheetModel_;
    std::uint64_t saveObserver_ = 0;
    QPushButton* dayText_ = nullptr;
    QPushButton* showDay_ = nullptr;
    QPushButton* showRules_ = nullptr;
    QPushButton* inspectorToggle_ = nullptr;
    QPushButton* schedule_ = nullptr;
    QPushButton* previewDay_ = nullptr;
    NewScheduleSheet* sheet_ = nullptr;
    ConsoleKey* hold_ = nullptr;
    QWidget* dayHolder_ = nullptr;
    ScheduleDay* day_ = nullptr;
    QWidget* columnWidget_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* columnContent_ = nullptr;
    CueInspector* inspector_ = nullptr;
    std::optional<QUuid> inspected_; // the schedule inspector_ shows
    BulkScheduleInspector* bulk_ = nullptr;
    QWidget* nothing_ = nullptr;
    QDialog* confirm_ = nullptr;
    QPointer<QDialog> codeSheet_;
    QPointer<QDialog> emptyAlert_;
    QLabel* confirmText_ = nullptr;
    QLabel* confirmMessage_ = nullptr;
    QPushButton* confirmDelete_ = nullptr;
    QLabel* codePrompt_ = nullptr;
};

} // namespace orvane
