/*
 * Shows one of three bodies under a fixed header: the day's rows, a notice for an empty day, or
 * the list of schedules. refresh() takes new rows from the day model, hands their ids to the two
 * row lists and picks the body; the lists then call back into makeTimelineRow() and
 * makeScheduleRow(), which look the id up in the rows kept here. Selections go the other way,
 * through bindings that write schedule ids to the page model and then emit selectionChanged().
 * Deleting is only requested by signal, while an ON box writes to the day model directly.
 */
#include "Orvane/ui/schedule/views/ScheduleDay.h"

#include "Orvane/base/QtText.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/schedule/SchedulePageModel.h"
#include "Orvane/ui/schedule/views/ScheduleColumns.h"
#include "Orvane/ui/schedule/views/TimelineRowView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace orvane {

ScheduleDay::ScheduleDay(ScheduleDayModel& model, SchedulePageModel& page, const Calendar& calendar,
                         std::function<bool()> locked, QWidget* parent)
    : QWidget(parent), model_(model), page_(page), calendar_(calendar), locked_(std::move(locked))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header: eyebrow, the day, the summary; the preview key at the right.
    header_ = new QHBoxLayout;
    header_->setContentsMargins(20, 16, 20, 0);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(5);
    auto* eyebrow = new QLabel(QStringLiteral("PROGRAM LOG"));
    eyebrow->setFont(kitFont(9, QFont::Bold, KitFontDesign::standard, 1.6));
    eyebrow->setStyleSheet(QStringLiteral("color: rgba(255,255,255,107);"));
    // Read once, here; refresh() renews the summary but not this title.
    title_ = new QLabel(qs(model_.dateTitle()));
    title_->setFont(kitFont(24, QFont::Black, KitFontDesign::standard, 0.5));
    summary_ = new QLabel;
    summary_->setFont(kitFont(11, QFont::DemiBold, KitFontDesign::monospaced));
    summary_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,107);"));
    lines->addWidget(eyebrow);
    lines->addWidget(title_);
    lines->addWidget(summary_);
    header_->addLayout(lines, 1);
    layout->addLayout(header_);

    auto* bodyHolder = new QWidget;
    body_ = new QStackedLayout(bodyHolder);
    layout->addWidget(bodyHolder, 1);

    // The day's timeline.
    SelectableRowsSpec timeline;
    timeline.selection = {[this] { return selectedRow_; },
                          [this](const std::optional<RowId>& id) {
                              // The timeline selects a row while the page model holds a schedule,
                              // so the row id is kept here for the getter and translated for the
                              // page. No row selected clears the page's schedule too.
                              selectedRow_ = id;
                              page_.selectedCue = ScheduleDayModel::cueOfRow(
                                  rows_, id ? std::optional(id->toStdString()) : std::nullopt);
                              emit selectionChanged();
                          }};
    timeline.more = Binding<RowIdSet>{[this] { return moreRows_; },
                                      [this](const RowIdSet& ids) {
                                          // As with the single selection, the row ids stay here
                                          // and their schedules go to the page. The translation
                                          // also takes page_.selectedCue as it stands at this
                                          // moment.
                                          moreRows_ = ids;
                                          std::set<std::string> rowIDs;
                                          for (const auto& id : ids)
                                              rowIDs.insert(id.toStdString());
                                          page_.moreCues =
                                              ScheduleDayModel::cuesOfRows(rows_, rowIDs, page_.selectedCue);
                                          emit selectionChanged();
                                      }};
    timeline.onDelete = [this](const RowIdSet& ids) {
        std::set<std::string> rowIDs;
        for (const auto& id : ids)
            rowIDs.insert(id.toStdString());
        // The result is a set, so two selected rows of the same schedule ask for its deletion
        // once.
        emit deleteRequested(ScheduleDayModel::cuesOfRows(rows_, rowIDs));
    };
    timeline.header = [this] {
        return headerLine({{"TIME", timeFrame(calendar_)},
                           {"ANNOUNCEMENT", kFillFrame},
                           {"SCHEDULE", kRuleFrame},
                           {"CHIME", kChimeFrame},
                           {"STATUS", kStatusFrame}});
    };
    timeline.row = [this](const RowId& id) { return makeTimelineRow(id); };
    // refresh() multiplies a row's position by this same 50 to scroll to it, so the two numbers
    // must change together.
    timeline.rowHeight = 50;
    timeline_ = new SelectableRows(std::move(timeline));
    body_->addWidget(timeline_);

    // A day without occurrences.
    empty_ = new QWidget;
    auto* empty = new QVBoxLayout(empty_);
    empty->addStretch(1);
    auto* emptyTitle = new QLabel(QStringLiteral("Nothing scheduled"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    emptyText_ = new QLabel(qs(model_.emptyDescription()));
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    emptyText_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150);"));
    empty->addWidget(emptyTitle);
    empty->addWidget(emptyText_);
    empty->addStretch(2);
    body_->addWidget(empty_);

    // Every schedule, oldest first.
    SelectableRowsSpec list;
    // Here a row is a schedule, so the page model itself holds the selection and nothing is copied
    // into this class. The ids are UUID text without braces, the form that refresh() gives to
    // setItems(); with braces they would match no row.
    list.selection = {[this]() -> std::optional<RowId> {
                          return page_.selectedCue ? std::optional(page_.selectedCue->toString(QUuid::WithoutBraces))
                                                   : std::nullopt;
                      },
                      [this](const std::optional<RowId>& id) {
                          page_.selectedCue = id ? std::optional(QUuid(*id)) : std::nullopt;
                          emit selectionChanged();
                      }};
    list.more = Binding<RowIdSet>{[this] {
                                      RowIdSet out;
                                      for (const auto& id : page_.moreCues)
                                          out.insert(id.toString(QUuid::WithoutBraces));
                                      return out;
                                  },
                                  [this](const RowIdSet& ids) {
                                      // The new ids replace the old set as a whole, so rows that
                                      // are no longer selected drop out.
                                      page_.moreCues.clear();
                                      for (const auto& id : ids)
                                          page_.moreCues.insert(QUuid(id));
                                      emit selectionChanged();
                                  }};
    list.onDelete = [this](const RowIdSet& ids) {
        std::set<QUuid> cues;
        for (const auto& id : ids)
            cues.insert(QUuid(id));
        emit deleteRequested(cues);
    };
    list.header = [] {
        return headerLine(
            {{"ON", kOnFrame}, {"ANNOUNCEMENT", kFillFrame}, {"WHEN", kWhenFrame}, {"LAST FIRED", kLastFiredFrame}});
    };
    list.row = [this](const RowId& id) { return makeScheduleRow(id); };
    list.rowHeight = 40;
    schedules_ = new SelectableRows(std::move(list));
    body_->addWidget(schedules_);
}

void ScheduleDay::setPreviewKey(QWidget* key)
{
    // The layout gives the key this view as its parent, and so its owner. A second call adds
    // another key beside the first.
    header_->addWidget(key, 0, Qt::AlignBottom);
}

QString ScheduleDay::dateText() const
{
    return title_->text();
}

// Brings both lists up to date, including the one that isn't showing, so switching between them
// needs no other data. The order matters: now_, rows_ and listRows_ are set before the matching
// setItems(), because the row builders read them.
void ScheduleDay::refresh(TimePoint now, const std::optional<ScheduleTimeline::NextFire>& nextFire, bool isLive)
{
    // Must be worked out before now_ and rows_ are overwritten. It holds for the first call only,
    // given a time other than the default one; if that call finds an empty day, later calls don't
    // scroll either.
    const bool first = rows_.empty() && now_ == TimePoint{};
    now_ = now;
    rows_ = model_.rows(now, nextFire);
    summary_->setText(qs(model_.summary(rows_, now, nextFire, isLive)));
    std::vector<RowId> ids;
    for (const auto& row : rows_)
        ids.push_back(qs(ScheduleTimeline::rowID(row)));
    timeline_->setItems(std::move(ids));
    listRows_ = model_.scheduleList();
    std::vector<RowId> cueIDs;
    for (const auto& row : listRows_)
        cueIDs.push_back(row.id.toString(QUuid::WithoutBraces));
    schedules_->setItems(std::move(cueIDs));
    // The rules list is shown even when it has no rows; the empty notice belongs to the timeline
    // alone.
    if (page_.showRules)
        body_->setCurrentWidget(schedules_);
    else
        body_->setCurrentWidget(rows_.empty() ? empty_ : static_cast<QWidget*>(timeline_));
    if (first) {
        // Scrolls once, so that later refreshes leave the user's position alone. A row at position
        // 7 puts the bar at 350, and the bar holds the value to its own range. Without an initial
        // id the list stays at the top.
        if (const auto id = ScheduleDayModel::initialScrollID(rows_)) {
            for (std::size_t i = 0; i < rows_.size(); ++i)
                if (ScheduleTimeline::rowID(rows_[i]) == *id && timeline_->scrollArea())
                    timeline_->scrollArea()->verticalScrollBar()->setValue(int(i) * 50);
        }
    }
}

QString ScheduleDay::summaryText() const
{
    return summary_->text();
}

TimelineRowView* ScheduleDay::timelineRow(std::size_t index) const
{
    QWidget* frame = timeline_->rowWidget(index);
    // The list may wrap the row in a frame of its own, hence the search among children; a position
    // with no widget gives null.
    return frame ? frame->findChild<TimelineRowView*>() : nullptr;
}

QCheckBox* ScheduleDay::onBox(std::size_t index) const
{
    QWidget* frame = schedules_->rowWidget(index);
    return frame ? frame->findChild<QCheckBox*>() : nullptr;
}

// Builds a row from the rows of the latest refresh, with the time of that refresh. An id that is
// no longer among them gets a blank widget, so the caller never receives null.
QWidget* ScheduleDay::makeTimelineRow(const RowId& id)
{
    for (const auto& row : rows_)
        if (qs(ScheduleTimeline::rowID(row)) == id)
            return new TimelineRowView(row, now_, calendar_);
    return new QWidget;
}

QWidget* ScheduleDay::makeScheduleRow(const RowId& id)
{
    const auto it = std::find_if(listRows_.begin(), listRows_.end(),
                                 [&](const ScheduleDayModel::ListRow& r) { return r.id == QUuid(id); });
    auto* widget = new QWidget;
    // An unknown id gives an empty row, as in makeTimelineRow().
    if (it == listRows_.end())
        return widget;
    const auto& row = *it;
    auto* line = columnLine(widget);
    auto* on = new QCheckBox;
    on->setAccessibleName(QStringLiteral("On"));
    // Set before the signal is connected, so drawing a row never counts as switching its schedule.
    on->setChecked(row.isEnabled);
    // An empty locked_ function counts as unlocked.
    on->setEnabled(!(locked_ && locked_()));
    // The id is captured by value because `row` refers into listRows_, which the next refresh
    // replaces. The lock is asked again at the click, as it may have changed since the row was
    // built.
    connect(on, &QCheckBox::toggled, this, [this, cue = row.id](bool enabled) {
        model_.setEnabled(cue, enabled, locked_ && locked_()); // saves; the list redraws after
    });
    addColumn(line, on, kOnFrame);
    // A schedule that is off is drawn at half strength: its title at 0.5 and its details at 0.6 *
    // 0.5 = 0.3.
    const double opacity = row.isEnabled ? 1.0 : 0.5;
    auto* title = cellText(row.title, 13, QFont::DemiBold, translucentWhite(opacity), 1);
    title->setObjectName(QStringLiteral("title"));
    addColumn(line, title, kFillFrame);
    addColumn(line, cellText(row.when, 12, QFont::Normal, translucentWhite(0.6 * opacity), 2), kWhenFrame);
    addColumn(line, cellText(row.lastFired, 12, QFont::Normal, translucentWhite(0.6 * opacity), 1), kLastFiredFrame);
    return widget;
}

} // namespace orvane
