#pragma once
// The Schedule page's thin widgets over its page models: a timeline row, the day view, the
// rule editor, the inspector of one schedule, the bulk inspector, and the page itself with its
// toolbar, inspector column, delete confirmation and setup-code gate. Main thread.

#include "Orvane/ui/kit/Binding.h"
#include "Orvane/ui/kit/SelectionRules.h"
#include "Orvane/ui/schedule/CueDraft.h"
#include "Orvane/ui/schedule/ScheduleDayModel.h"
#include "Orvane/ui/schedule/ScheduleTimeline.h"
#include "Orvane/ui/schedule/views/ScheduleRuleEditor.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QStackedLayout;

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
class Readout;
class CueInspectorModel;
class LibraryStore;
class NewScheduleSheetModel;
class ScheduleApp;
class ScheduleAudition;
class SelectableRows;
class ConsoleKey;
class ZoneMenu;
class SchedulePageModel;

// One timeline row: time readout, title, rule, chime and the status lamp with its text; the
// next row and the playing row are highlighted, settled and off rows faded.
class TimelineRowView : public QWidget {
    Q_OBJECT
public:
    TimelineRowView(const ScheduleTimeline::Row& row, TimePoint now, const Calendar& calendar,
                    QWidget* parent = nullptr);
    QString badgeText() const;
    QString titleText() const;
    Readout* timeReadout() const { return time_; }
    // The highlight's accent (red playing, amber next); none for other rows.
    std::optional<QColor> accent() const { return accent_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Readout* time_ = nullptr;
    QString badge_;
    QString title_;
    std::optional<QColor> accent_;
};

// The day view: the "Program log" header (the day, its summary, a slot for the preview key) over
// the day's timeline or the list of every schedule with its on/off box. Selecting rows selects
// their schedules in the page model (several with Ctrl or Shift); Delete asks to delete them.
class ScheduleDay : public QWidget {
    Q_OBJECT
public:
    ScheduleDay(ScheduleDayModel& model, SchedulePageModel& page, const Calendar& calendar,
                std::function<bool()> locked, QWidget* parent = nullptr);
    void refresh(TimePoint now, const std::optional<ScheduleTimeline::NextFire>& nextFire, bool isLive);
    // The header's right end: the day-preview key.
    void setPreviewKey(QWidget* key);
    SelectableRows* list() const { return timeline_; }
    SelectableRows* scheduleList() const { return schedules_; }
    QWidget* emptyState() const { return empty_; }
    QLabel* emptyText() const { return emptyText_; }
    QString summaryText() const;
    // The day in the header, as "Saturday, June 14".
    QString dateText() const;
    const std::vector<ScheduleTimeline::Row>& rows() const { return rows_; }
    // The row widget shown for the timeline row at a position, when it is built.
    TimelineRowView* timelineRow(std::size_t index) const;
    // The ON box of the schedules list's row at a position, when it is built.
    QCheckBox* onBox(std::size_t index) const;

signals:
    // The page's selection of schedules changed.
    void selectionChanged();
    void deleteRequested(const std::set<QUuid>& cueIDs);

private:
    QWidget* makeTimelineRow(const RowId& id);
    QWidget* makeScheduleRow(const RowId& id);

    ScheduleDayModel& model_;
    SchedulePageModel& page_;
    const Calendar& calendar_;
    std::function<bool()> locked_;
    QLabel* title_ = nullptr;
    QLabel* summary_ = nullptr;
    QHBoxLayout* header_ = nullptr;
    QStackedLayout* body_ = nullptr;
    SelectableRows* timeline_ = nullptr;
    SelectableRows* schedules_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyText_ = nullptr;
    std::vector<ScheduleTimeline::Row> rows_;
    std::vector<ScheduleDayModel::ListRow> listRows_;
    TimePoint now_{};
    std::optional<RowId> selectedRow_;
    RowIdSet moreRows_;
};

// One schedule: what it plays, on/off, its rule, its chime and the four actions.
class CueInspector : public QWidget {
    Q_OBJECT
public:
    CueInspector(CueInspectorModel& model, LibraryStore& store, const Calendar& calendar, QWidget* parent = nullptr);
    void reload();
    ScheduleRuleEditor* ruleEditor() const { return editor_; }
    QComboBox* playsBox() const { return plays_; }
    QCheckBox* onBox() const { return enabled_; }
    QLabel* chimeLabel() const { return chime_; }
    QPushButton* previewButton() const { return preview_; }
    QPushButton* playButton() const { return play_; }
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
    QComboBox* plays_ = nullptr;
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

// Several schedules: their count and titles, "Turn On", "Turn Off", "Delete N Schedules…".
class BulkScheduleInspector : public QWidget {
    Q_OBJECT
public:
    BulkScheduleInspector(BulkScheduleModel& model, QWidget* parent = nullptr);
    QLabel* headerLabel() const { return header_; }
    QPushButton* onButton() const { return on_; }
    QPushButton* offButton() const { return off_; }
    QPushButton* deleteButton() const { return delete_; }

signals:
    void deleteRequested();

private:
    QLabel* header_ = nullptr;
    QPushButton* on_ = nullptr;
    QPushButton* off_ = nullptr;
    QPushButton* delete_ = nullptr;
};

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
