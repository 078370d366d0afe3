#pragma once
// The Schedule page's day view: the day's timeline or the list of every schedule, under the
// "Program log" header. Main thread.

#include "Orvane/ui/kit/SelectionRules.h"
#include "Orvane/ui/schedule/ScheduleDayModel.h"
#include "Orvane/ui/schedule/ScheduleTimeline.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QStackedLayout;

namespace orvane {

class Calendar;
class SchedulePageModel;
class SelectableRows;
class TimelineRowView;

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

} // namespace orvane
