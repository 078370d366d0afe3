/*
 * Builds the widgets of the schedule page: a day's timeline, the table of schedules, an inspector
 * column for one or several cues, and a sheet for making a new schedule. ScheduleView owns the
 * page and pulls its state from the page model in refresh(), which its actions and the store's
 * save observer lead back to. ScheduleDay turns selections and deletions into cue ids and reports
 * them by signal, so that ScheduleView decides which inspector to show and whether to ask first.
 * Changing the day replaces the ScheduleDay and its model, and a new selection replaces the
 * inspector and its model. The widgets hold references to their models, so a widget is deleted
 * before the model it reads.
 */
#include "Orvane/ui/schedule/views/ScheduleWidgets.h"

#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/kit/ColumnLayout.h"
#include "Orvane/ui/kit/ConsoleKeyStyle.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/HelpButton.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/Lamps.h"
#include "Orvane/ui/kit/Readout.h"
#include "Orvane/ui/kit/Segments.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/main/views/CodeEntrySheet.h"
#include "Orvane/ui/main/views/ListStyles.h"
#include "Orvane/ui/schedule/BulkScheduleModel.h"
#include "Orvane/ui/schedule/CueInspectorModel.h"
#include "Orvane/ui/schedule/DayPreview.h"
#include "Orvane/ui/schedule/NewScheduleSheetModel.h"
#include "Orvane/ui/schedule/ScheduleApp.h"
#include "Orvane/ui/schedule/ScheduleDayModel.h"
#include "Orvane/ui/schedule/SchedulePageModel.h"
#include "Orvane/ui/schedule/SchedulePickers.h"
#include "Orvane/ui/schedule/ScheduleTexts.h"
#include "Orvane/ui/sound/views/ZoneMenu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <map>
#include <utility>

namespace orvane {

namespace {

// Passes pointer and length, so the view need not end in a null byte. The bytes are read as UTF-8.
QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Makes a label that wraps its text, so long sentences grow downwards instead of widening the
// column. For bold, the font is copied, changed and set again, because font() gives no way to
// change it in place.
QLabel* label(const QString& text, QWidget* parent, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

} // namespace

// ---- TimelineRowView -------------------------------------------------------------------------

namespace {

// The three numbers of a frame are the minimum, ideal and maximum width, in the order timeFrame()
// fills them. Headers and rows take the same constants, which is what keeps a caption above its
// cells; change a width here and not in one of the two places.
const ColumnFrame kTimeFrame{46, 76, 76};
const ColumnFrame kFillFrame{150, 220, 0}; // the title keeps the most room
const ColumnFrame kRuleFrame{132, 220, 220};
const ColumnFrame kChimeFrame{72, 120, 120};
const ColumnFrame kStatusFrame{102, 170, 170};
const ColumnFrame kOnFrame{24, 40, 40};
const ColumnFrame kWhenFrame{192, 320, 320};
const ColumnFrame kLastFiredFrame{84, 140, 140};

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

// The widget is made without a parent, so the caller must put it into a layout or otherwise take
// ownership. The last argument is the number of lines the text may take.
ClippedText* text(const std::string& content, double points, QFont::Weight weight, const QColor& color, int lines)
{
    return new ClippedText(qs(content), kitFont(points, weight), color, lines);
}

// The lamp and its colour, and the text's colour, of a status.
struct Lamp {
    QColor color;
    QColor textColor;
};

// The switch lists the kinds without a default, so a compiler that warns about unhandled enum
// values points here when a kind is added. The last three kinds leave the switch and share the dim
// white pair below. For a row on air the caller shows an OnAirLight and does not ask for a lamp.
Lamp lampOf(ScheduleTimeline::StatusKind kind)
{
    using ScheduleTimeline::StatusKind;
    switch (kind) {
    case StatusKind::played:
        return {Qt::white, white(0.7)};
    case StatusKind::skippedLate:
    case StatusKind::skippedHeld:
    case StatusKind::failed:
        return {systemOrange(), white(0.7)};
    case StatusKind::next:
        return {consoleAmber(), consoleAmber()};
    case StatusKind::upcoming:
        return {consoleAmber(), white(0.35)};
    case StatusKind::playing:
    case StatusKind::missed:
    case StatusKind::disabled:
        break;
    }
    return {Qt::white, white(0.35)};
}

// The time column of the calendar: never narrower than the widest time of day it writes
// ("10:58 PM"), so a time is always shown whole.
ColumnFrame timeFrame(const Calendar& calendar)
{
    // Measuring means laying out 24 texts, and this runs for the header and again for each
    // timeline row, so the result is kept per locale for the life of the program. The map has no
    // lock and must be used from the GUI thread.
    static std::map<std::string, int> widest;
    const std::string locale = calendar.localeId();
    auto found = widest.find(locale);
    if (found == widest.end()) {
        int width = 0;
        // A fixed day is enough, since just the hour changes the width of the text. Hours for
        // which the calendar gives no instant are skipped; if it gave none, the width would stay 0
        // and the constants below would decide.
        const CalendarDay day{2024, 1, 10};
        for (int hour = 0; hour < 24; ++hour)
            if (const auto at = calendar.instantOf(day, hour, 58))
                width = std::max(width, readoutSize(qs(calendar.shortTimeText(*at))).width());
        found = widest.emplace(locale, width).first;
    }
    // The measured width can raise a limit but not lower it. With 90 measured, the frame becomes
    // 90, 90, 90; with 60 measured, it becomes 60, 76, 76.
    return {std::max(kTimeFrame.minimum, found->second), std::max(kTimeFrame.ideal, found->second),
            std::max(kTimeFrame.maximum, found->second)};
}

// Makes a caption row from the same columnLine and addColumn calls as the data rows, so both
// divide the width alike. The widget has no parent yet and belongs to whoever asked for it.
QWidget* headerLine(const std::vector<std::pair<const char*, ColumnFrame>>& columns)
{
    auto* header = new QWidget;
    auto* line = columnLine(header);
    for (const auto& [caption, frame] : columns)
        addColumn(line, View::columnHeaderLabel(QString::fromUtf8(caption)), frame);
    return header;
}

} // namespace

TimelineRowView::TimelineRowView(const ScheduleTimeline::Row& row, TimePoint now, const Calendar& calendar,
                                 QWidget* parent)
    : QWidget(parent)
{
    // The row is a snapshot: badge, texts and colours are worked out here from the given moment
    // and do not change afterwards. When time moves on, ScheduleDay makes a new widget through
    // makeTimelineRow().
    const Badge badge = badgeOf(row, now, calendar);
    using ScheduleTimeline::StatusKind;
    const bool next = row.status.kind == StatusKind::next;
    const bool playing = row.status.kind == StatusKind::playing;
    // A status has one kind, so a row is red, amber or neither. A row without an accent leaves
    // accent_ unset, and paintEvent() then draws nothing.
    if (playing)
        accent_ = systemRed();
    else if (next)
        accent_ = consoleAmber();
    title_ = qs(row.title);
    // Stored even when the on-air light below takes the badge's place, so badgeText() gives the
    // status of the row in either case.
    badge_ = qs(upperCased(badge.text));

    auto* line = columnLine(this);
    // The 6 pixels on the left keep the time clear of the 3 pixel accent bar that paintEvent()
    // draws at the edge.
    line->setContentsMargins(6, 0, 0, 0);
    time_ = new Readout(qs(calendar.shortTimeText(row.at)), badge.faded);
    addColumn(line, time_, timeFrame(calendar));
    auto* title =
        text(row.title, 13, next || playing ? QFont::Black : QFont::DemiBold, badge.faded ? white(0.4) : Qt::white, 2);
    title->setObjectName(QStringLiteral("title"));
    addColumn(line, title, kFillFrame);
    addColumn(line, text(row.rule, 12, QFont::Normal, badge.faded ? white(0.3) : white(0.6), 2), kRuleFrame);
    addColumn(line, text(chimeCellText(row.chime), 12, QFont::Normal, badge.faded ? white(0.3) : white(0.6), 1),
              kChimeFrame);
    QWidget* status = nullptr;
    // A row on air gets the large light with a fixed caption. Other rows get a small lamp and the
    // badge text next to it, and the text takes the remaining width of the cell.
    if (badge.onAir) {
        status = new OnAirLight(true, QStringLiteral("NOW PLAYING"));
    } else {
        status = new QWidget;
        auto* lampRow = new QHBoxLayout(status);
        lampRow->setContentsMargins(0, 0, 0, 0);
        lampRow->setSpacing(7);
        const Lamp lamp = lampOf(row.status.kind);
        lampRow->addWidget(new LED(lamp.color, badge.lit));
        auto* label = text(upperCased(badge.text), 10, QFont::Bold, lamp.textColor, 1);
        // Replaces the font given to text() a line earlier, because the badge is written
        // monospaced and slightly spaced out.
        label->setFont(kitFont(10, QFont::Bold, KitFontDesign::monospaced, 0.6));
        label->setObjectName(QStringLiteral("badge"));
        lampRow->addWidget(label, 1);
    }
    addColumn(line, status, kStatusFrame);
}

QString TimelineRowView::badgeText() const
{
    return badge_;
}

QString TimelineRowView::titleText() const
{
    return title_;
}

// Draws the tinted background and the bar behind the cells, which are child widgets and so are
// painted after their parent.
void TimelineRowView::paintEvent(QPaintEvent*)
{
    if (!accent_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel is left free above and below, so two accented rows in a row do not run together.
    // For a widget 50 high, the background spans 48 pixels from y 1, and the bar spans 40 pixels
    // from y 5.
    const QRectF r = QRectF(rect()).adjusted(0, 1, 0, -1);
    QLinearGradient fill(r.topLeft(), r.topRight());
    fill.setColorAt(0, withOpacity(*accent_, 0.22));
    fill.setColorAt(1, withOpacity(*accent_, 0.04));
    p.fillPath(roundedRectPath(r, 8), fill);
    const QRectF bar(r.left(), r.top() + 4, 3, r.height() - 8);
    // The glow comes first, so the bar painted over it keeps a sharp edge.
    paintGlow(p, capsulePath(bar), *accent_, 5);
    p.fillPath(capsulePath(bar), *accent_);
}

// ---- ScheduleDay -----------------------------------------------------------------------------

ScheduleDay::ScheduleDay(ScheduleDayModel& model, SchedulePageModel& page, const Calendar& calendar,
                         std::function<bool()> locked, QWidget* parent)
    : QWidget(parent), model_(model), page_(page), calendar_(calendar), locked_(std::move(locked))
{
    // Builds the frame and the two tables but puts no rows in them; those and the summary come
    // with the first refresh(). The date is read from the model once, here, so another day needs
    // another ScheduleDay. The stack holds three pages, the timeline, the empty note and the
    // schedule table, and refresh() picks one.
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
    // A timeline row stands for one occurrence, while the page selects cues. The row id is
    // therefore kept here in selectedRow_ and the cue it belongs to is written to the page, which
    // the inspector column follows.
    timeline.selection = {[this] { return selectedRow_; },
                          [this](const std::optional<RowId>& id) {
                              selectedRow_ = id;
                              page_.selectedCue = ScheduleDayModel::cueOfRow(
                                  rows_, id ? std::optional(id->toStdString()) : std::nullopt);
                              emit selectionChanged();
                          }};
    timeline.more = Binding<RowIdSet>{[this] { return moreRows_; },
                                      [this](const RowIdSet& ids) {
                                          moreRows_ = ids;
                                          std::set<std::string> rowIDs;
                                          for (const auto& id : ids)
                                              rowIDs.insert(id.toStdString());
                                          // The lookup runs against rows_ and takes
                                          // page_.selectedCue as it stands at this moment, so a
                                          // change of the main selection has to be written before
                                          // this set for the result to match it.
                                          page_.moreCues =
                                              ScheduleDayModel::cuesOfRows(rows_, rowIDs, page_.selectedCue);
                                          emit selectionChanged();
                                      }};
    timeline.onDelete = [this](const RowIdSet& ids) {
        std::set<std::string> rowIDs;
        for (const auto& id : ids)
            rowIDs.insert(id.toStdString());
        // Nothing is deleted here. The row ids become cue ids, so two occurrences of one cue end
        // up as a single entry in the set, and the owner of this view handles the request.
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
    // refresh() multiplies by the same 50 to scroll to a row, so the two numbers must change
    // together.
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
    // In this table the row id is the cue's id written without braces, so the page's selection can
    // be used directly and no separate row selection is kept. The same spelling is used in
    // refresh() when the items are set; a different one would not compare equal.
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
                                      // The page's set is replaced as a whole by the ids handed
                                      // in, so a row that was taken out of the selection
                                      // disappears from it too.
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

// Adding the key to the header makes this view its parent. Whoever owns the key must therefore
// give it another parent before deleting the view, or the key is deleted with it, which is why
// ScheduleView::rebuildDay() takes it back first.
void ScheduleDay::setPreviewKey(QWidget* key)
{
    header_->addWidget(key, 0, Qt::AlignBottom);
}

QString ScheduleDay::dateText() const
{
    return title_->text();
}

// Reads the day afresh from the model and shows the matching page. rows_, now_ and listRows_ are
// set before the setItems() call that depends on them, because the row makers look ids up in these
// members and would otherwise build from the previous state.
void ScheduleDay::refresh(TimePoint now, const std::optional<ScheduleTimeline::NextFire>& nextFire, bool isLive)
{
    // Has to be worked out before now_ and rows_ are overwritten below. After one call with a real
    // time, now_ no longer equals the default TimePoint, so the jump to the starting row happens
    // once per view, even if the day was empty at first.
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
    // The schedule table is shown even when it has no rows; the empty note stands in for an empty
    // timeline alone.
    if (page_.showRules)
        body_->setCurrentWidget(schedules_);
    else
        body_->setCurrentWidget(rows_.empty() ? empty_ : static_cast<QWidget*>(timeline_));
    if (first) {
        // Scrolls by arithmetic instead of asking for the row's widget. A starting row with index
        // 6 gives 6 * 50 = 300 pixels. Later refreshes leave the scroll position to the user.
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

// The table wraps the widget that makeTimelineRow() returned, so the row view is searched for
// inside that frame. The result is null when there is no such frame, or when the frame holds a
// plain placeholder instead of a row view.
TimelineRowView* ScheduleDay::timelineRow(std::size_t index) const
{
    QWidget* frame = timeline_->rowWidget(index);
    return frame ? frame->findChild<TimelineRowView*>() : nullptr;
}

QCheckBox* ScheduleDay::onBox(std::size_t index) const
{
    QWidget* frame = schedules_->rowWidget(index);
    return frame ? frame->findChild<QCheckBox*>() : nullptr;
}

// Finds the occurrence by comparing its id with those in rows_. An id that is no longer there gets
// a blank widget, so the caller receives a valid pointer in either case.
QWidget* ScheduleDay::makeTimelineRow(const RowId& id)
{
    for (const auto& row : rows_)
        if (qs(ScheduleTimeline::rowID(row)) == id)
            return new TimelineRowView(row, now_, calendar_);
    return new QWidget;
}

QWidget* ScheduleDay::makeScheduleRow(const RowId& id)
{
    // Compares as QUuid rather than as text, so the spelling of the id does not matter in this
    // lookup.
    const auto it = std::find_if(listRows_.begin(), listRows_.end(),
                                 [&](const ScheduleDayModel::ListRow& r) { return r.id == QUuid(id); });
    auto* widget = new QWidget;
    if (it == listRows_.end())
        return widget;
    const auto& row = *it;
    auto* line = columnLine(widget);
    auto* on = new QCheckBox;
    on->setAccessibleName(QStringLiteral("On"));
    // Set before toggled is connected, so showing the stored state does not save it again.
    on->setChecked(row.isEnabled);
    // An unset locked_ counts as unlocked. The lock is asked here for the look of the box and once
    // more when it is toggled, since it may have changed while the row was on screen.
    on->setEnabled(!(locked_ && locked_()));
    // The id is captured by value. The row is a reference into listRows_, which the next refresh()
    // replaces, so capturing the row itself would leave the handler with a dangling reference.
    connect(on, &QCheckBox::toggled, this, [this, cue = row.id](bool enabled) {
        model_.setEnabled(cue, enabled, locked_ && locked_()); // saves; the list redraws after
    });
    addColumn(line, on, kOnFrame);
    // Dims a schedule that is turned off. Its title is drawn at opacity 0.5 and the other cells at
    // 0.6 * 0.5 = 0.3, against 1.0 and 0.6 for an active one.
    const double opacity = row.isEnabled ? 1.0 : 0.5;
    auto* title = text(row.title, 13, QFont::DemiBold, white(opacity), 1);
    title->setObjectName(QStringLiteral("title"));
    addColumn(line, title, kFillFrame);
    addColumn(line, text(row.when, 12, QFont::Normal, white(0.6 * opacity), 2), kWhenFrame);
    addColumn(line, text(row.lastFired, 12, QFont::Normal, white(0.6 * opacity), 1), kLastFiredFrame);
    return widget;
}

// ---- CueInspector ----------------------------------------------------------------------------

CueInspector::CueInspector(CueInspectorModel& model, LibraryStore& store, const Calendar& calendar, QWidget* parent)
    : QWidget(parent), model_(model), store_(store)
{
    // Builds the fields once and lets reload() fill them. User changes go straight to the model,
    // while deletion is passed on as a signal, so the owner can ask before it happens.
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Schedule"));
    heading->setFont(kitFont(13, QFont::DemiBold));
    layout->addWidget(heading);
    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    plays_ = new QComboBox(this);
    // Sizes the box for about ten characters plus an icon instead of its longest entry, so a long
    // title cannot widen the inspector. The full title is shown in the tooltip that reload() sets.
    plays_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    plays_->setMinimumContentsLength(10);
    plays_->setAccessibleName(QStringLiteral("Plays"));
    form->addRow(QStringLiteral("Plays"), plays_);
    layout->addLayout(form);
    editor_ = new ScheduleRuleEditor(calendar, this);
    layout->addWidget(editor_);
    enabled_ = new QCheckBox(QStringLiteral("On"), this);
    enabled_->setToolTip(QStringLiteral("Turn this schedule off without deleting it"));
    layout->addWidget(enabled_);
    auto* chimeRow = new QFormLayout;
    chime_ = label({}, this);
    chime_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150);"));
    chimeRow->addRow(QStringLiteral("Chime"), chime_);
    layout->addLayout(chimeRow);
    footer_ = label({}, this);
    footer_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150); font-size: 11px;"));
    layout->addWidget(footer_);
    layout->addSpacing(8);
    preview_ = new QPushButton(QStringLiteral("Preview on This Computer"), this);
    preview_->setToolTip(QStringLiteral("Chime, gap and level as the PA would play it, on this computer's speakers"));
    play_ = new QPushButton(QStringLiteral("Play Now on PA"), this);
    skip_ = new QPushButton(QStringLiteral("Skip Rest of Today"), this);
    skip_->setToolTip(QStringLiteral("No more fires today; tomorrow is unaffected"));
    delete_ = new QPushButton(QStringLiteral("Delete This Schedule"), this);
    delete_->setStyleSheet(QStringLiteral("QPushButton { color: rgb(240,90,80); }"));
    for (QWidget* w : std::initializer_list<QWidget*>{preview_, play_, skip_, delete_})
        layout->addWidget(w);
    layout->addStretch(1);
    // Clearing a combo box reports index -1, which is no choice and is left alone. If the model
    // refuses the new item, reload() puts the box back to what the cue still holds. The id comes
    // from the item's data, because positions shift with the separator.
    connect(plays_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && !model_.setPlays(plays_->itemData(index).toUuid()))
            reload();
    });
    // As with the item picker, a refused change is undone on screen by reading the model again.
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        if (!model_.setEnabled(on))
            reload();
    });
    connect(editor_, &ScheduleRuleEditor::changed, this, [this](const CueDraft& draft) { model_.setDraft(draft); });
    connect(preview_, &QPushButton::clicked, this, [this] { model_.previewOnThisMac(); });
    connect(play_, &QPushButton::clicked, this, [this] { model_.playNowOnPA(); });
    connect(skip_, &QPushButton::clicked, this, [this] { model_.skipRestOfToday(); });
    connect(delete_, &QPushButton::clicked, this, [this] { emit deleteRequested(); });
    // The model loads before the first reload(), since reload() shows the model's draft, lock
    // state and texts.
    model_.load();
    reload();
}

// Takes ownership of the row and deletes the one set earlier, so the row passed in must not be the
// one already in place. Null just removes the old row.
void CueInspector::setZonePickerRow(QWidget* row)
{
    delete zoneRow_;
    zoneRow_ = row;
    if (!row)
        return;
    // The cast relies on the constructor having installed a QVBoxLayout. The position is looked up
    // from the rule editor instead of being a fixed number, so adding fields above it does not
    // move the row to the wrong place.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(box->indexOf(editor_) + 1, row);
    row->setEnabled(!model_.locked());
}

// Brings the fields in line with the model and the store, and may be called as often as needed.
// The picker is rebuilt from nothing, so renamed, added or removed announcements show up too.
void CueInspector::reload()
{
    const auto cue = model_.cue();
    {
        // Clearing and filling the box changes its current index. Without the blocker, those
        // changes would reach the handler in the constructor and be written to the cue as if the
        // user had picked them.
        const QSignalBlocker block(plays_);
        plays_->clear();
        const auto picker = model_.playsPicker(store_.allAnnouncements(), store_.allSequences());
        const QUuid current = cue ? cue->announcementID : QUuid();
        for (const auto& item : picker.items.announcements)
            plays_->addItem(qs(item.label), item.id);
        // The separator takes up an index of its own and is left out when no sequences follow it.
        if (!picker.items.sequences.empty()) {
            plays_->insertSeparator(plays_->count());
            for (const auto& item : picker.items.sequences)
                plays_->addItem(qs(item.label), item.id);
        }
        // Added before the search below, so the cue's current id can still be found and shown by
        // name when it is in neither of the two lists.
        if (picker.missing)
            plays_->addItem(qs(picker.missing->label), picker.missing->id);
        // An id that is not found gives -1, and the box then shows no choice. The same happens
        // without a cue, when the null id matches no item.
        plays_->setCurrentIndex(plays_->findData(current));
        plays_->setToolTip(plays_->currentText());
    }
    {
        QSignalBlocker block(enabled_);
        enabled_->setChecked(cue && cue->isEnabled);
    }
    editor_->setDraft(model_.draft()); // the same draft again changes nothing in the fields
    // The lock covers the fields that edit the cue, including the zone row if there is one. The
    // play and delete buttons follow the model's own answers instead.
    const bool locked = model_.locked();
    editor_->setReadOnly(locked);
    plays_->setEnabled(!locked);
    enabled_->setEnabled(!locked);
    if (zoneRow_)
        zoneRow_->setEnabled(!locked);
    chime_->setText(qs(model_.chimeText(store_.allAnnouncements(), store_.allSequences())));
    footer_->setText(qs(model_.footer().value_or(std::string())));
    footer_->setVisible(model_.footer().has_value());
    play_->setEnabled(model_.canPlayNow());
    delete_->setEnabled(model_.canDelete());
    delete_->setToolTip(qs(model_.deleteHelp()));
}

// ---- NewScheduleSheet ------------------------------------------------------------------------

NewScheduleSheet::NewScheduleSheet(NewScheduleSheetModel& model, const Calendar& calendar,
                                   const ZoneMenuMaker& zoneMenu, QWidget* parent)
    : QWidget(parent), model_(model)
{
    // Runs before the picker items, the chosen announcement and the draft are read from the model
    // further down.
    model_.appear();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(QStringLiteral("New Schedule"), this, true));
    // What plays, and where: the item picker is labelled, and set apart from the rule below.
    auto* what = new QGroupBox(QStringLiteral("What"), this);
    what->setObjectName(QStringLiteral("what"));
    auto* whatForm = new QFormLayout(what);
    whatForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
    plays_ = new QComboBox(what);
    plays_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    plays_->setMinimumContentsLength(10);
    plays_->setAccessibleName(QStringLiteral("Plays"));
    const auto items = model_.pickerItems();
    // Both groups go into the box in one pass, and the item the model already holds is selected as
    // soon as it is added. As the third item it would have index 3 - 1 = 2. The signal is
    // connected later, so filling the box writes nothing to the model.
    for (const auto* group : {&items.announcements, &items.sequences}) {
        for (const auto& item : *group) {
            plays_->addItem(qs(item.label), item.id);
            if (model_.announcementID == item.id)
                plays_->setCurrentIndex(plays_->count() - 1);
        }
    }
    whatForm->addRow(QStringLiteral("Plays"), plays_);
    // "Plays in", kept with the sheet's model and stored with the new schedule.
    if (zoneMenu)
        zoneMenu_ = zoneMenu(
            {[this] { return model_.zoneIDs; }, [this](const std::vector<QUuid>& ids) { model_.zoneIDs = ids; }});
    // No row appears when no maker was given or when the maker returned nothing.
    if (zoneMenu_)
        whatForm->addRow(QStringLiteral("Plays in"), zoneMenu_);
    layout->addWidget(what);
    // When it plays: the rule.
    auto* when = new QGroupBox(QStringLiteral("When"), this);
    when->setObjectName(QStringLiteral("when"));
    auto* whenColumn = new QVBoxLayout(when);
    editor_ = new ScheduleRuleEditor(calendar, when);
    // Also set before the editor's signal is connected, so the starting draft is not sent back as
    // a change.
    editor_->setDraft(model_.draft);
    whenColumn->addWidget(editor_);
    layout->addWidget(when);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    layout->addLayout(buttons);
    layout->addStretch(1);
    // Used after each change of item or rule and once at the end of the constructor, so the Save
    // button is right from the start.
    const auto update = [this] { save_->setEnabled(model_.canSave()); };
    connect(plays_, &QComboBox::currentIndexChanged, this, [this, update] {
        model_.announcementID = plays_->currentData().toUuid();
        update();
    });
    connect(editor_, &ScheduleRuleEditor::changed, this, [this, update](const CueDraft& draft) {
        model_.draft = draft;
        update();
    });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, [this] { emit closed(); });
    update();
}

// The sheet closes when the model reports success. After a refusal it stays open with the input
// intact.
void NewScheduleSheet::save()
{
    if (model_.save())
        emit closed();
}

// The sheet is a plain QWidget, so it lacks the Return and Escape handling a QDialog brings. Both
// Return keys save and Escape closes without saving; other keys take their usual way. The keys get
// here when the sheet has the focus or when the focused child leaves them unhandled.
void NewScheduleSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit closed();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- BulkScheduleInspector -------------------------------------------------------------------

BulkScheduleInspector::BulkScheduleInspector(BulkScheduleModel& model, QWidget* parent) : QWidget(parent)
{
    // Header, titles and button states are read once from the model. There is no reload(), so a
    // changed selection needs a new inspector, which ScheduleView::showInspector() makes.
    auto* layout = new QVBoxLayout(this);
    header_ = label(qs(model.header()), this, true);
    layout->addWidget(header_);
    for (const auto& title : model.rowTitles())
        layout->addWidget(text(title, 13, QFont::Normal, Qt::white, 1));
    layout->addSpacing(8);
    on_ = new QPushButton(QStringLiteral("Turn On"), this);
    off_ = new QPushButton(QStringLiteral("Turn Off"), this);
    delete_ = new QPushButton(qs(model.deleteTitle()), this);
    delete_->setStyleSheet(QStringLiteral("QPushButton { color: rgb(240,90,80); }"));
    for (QPushButton* b : {on_, off_, delete_}) {
        // When actions are disabled, the three buttons turn grey together and the footer below
        // shows the model's text in place of the selection help.
        b->setEnabled(model.actionsEnabled());
        layout->addWidget(b);
    }
    auto* footer = label(model.actionsEnabled()
                             ? QStringLiteral("Ctrl-click adds or removes a row, Shift-click selects a range, Ctrl+A "
                                              "selects all, Delete deletes.")
                             : qs(model.footer()),
                         this);
    footer->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150); font-size: 11px;"));
    layout->addWidget(footer);
    layout->addStretch(1);
    // Captures the model itself, not a member of this widget, so the model has to outlive the
    // buttons.
    connect(on_, &QPushButton::clicked, this, [&model] { model.setAllEnabled(true); });
    connect(off_, &QPushButton::clicked, this, [&model] { model.setAllEnabled(false); });
    connect(delete_, &QPushButton::clicked, this, [this] { emit deleteRequested(); });
}

// ---- ScheduleView ----------------------------------------------------------------------------

namespace {

// The inspector column: at least 280, ideally 320, at most 420 points wide.
class InspectorColumn : public QWidget {
public:
    InspectorColumn()
    {
        setMinimumWidth(280);
        setMaximumWidth(420);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    // The preferred width stays 320 whatever the content would like, so switching between
    // inspectors does not shift the page. The height still comes from the layout.
    QSize sizeHint() const override { return {320, QWidget::sizeHint().height()}; }
};

// "Hold Schedule": lit amber while held, a grey key otherwise.
ConsoleKeyStyle holdStyle(bool held)
{
    ConsoleKeyStyle style;
    style.color = held ? consoleAmber() : greyWhite(0.28);
    style.lit = held;
    style.compact = true;
    return style;
}

// The help text doubles as the accessible name, because the buttons for the previous and next day
// show an icon without text.
QPushButton* plainButton(const QString& title, const QString& help)
{
    auto* button = new QPushButton(title);
    button->setFlat(true);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

ScheduleView::ScheduleView(Parts parts, QWidget* parent) : QWidget(parent), parts_(std::move(parts))
{
    // Lays out the parts that stay for the life of the page. The day view and the inspector
    // content are exchangeable, so they get empty holders here that rebuildDay() and
    // showInspector() fill.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 0);
    auto* pageTitle = new QLabel(QStringLiteral("Schedule"));
    pageTitle->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    bar->addWidget(pageTitle);
    bar->addStretch(1);
    bar->addWidget(new HelpButton("schedule"));
    auto* days = new QHBoxLayout;
    days->setSpacing(2);
    auto* previous = plainButton({}, QStringLiteral("Previous day"));
    previous->setIcon(symbolIcon(QStringLiteral("chevron.left"), palette().color(QPalette::ButtonText), 12));
    dayText_ = plainButton({}, QStringLiteral("Back to today"));
    auto* next = plainButton({}, QStringLiteral("Next day"));
    next->setIcon(symbolIcon(QStringLiteral("chevron.right"), palette().color(QPalette::ButtonText), 12));
    for (QPushButton* b : {previous, dayText_, next})
        days->addWidget(b);
    bar->addLayout(days);
    const QString viewHelp = QStringLiteral("Day: everything that plays on the chosen day, in order. Schedules: each "
                                            "announcement's schedule, once.");
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    showDay_ = new QPushButton(QStringLiteral("Day"));
    showRules_ = new QPushButton(QStringLiteral("Schedules"));
    for (QPushButton* b : {showDay_, showRules_}) {
        styleLitWhenChecked(*b);
        b->setToolTip(viewHelp);
        segments->addWidget(b);
    }
    bar->addLayout(segments);
    schedule_ = new QPushButton(QStringLiteral("+ Schedule an Announcement"), this);
    bar->addWidget(schedule_);
    hold_ = new ConsoleKey(QStringLiteral("Hold Schedule"), holdStyle(false));
    hold_->setCheckable(true);
    hold_->setToolTip(QStringLiteral("Hold the schedule: nothing fires until it is released"));
    // The page model has the last word: refresh() sets the key from isHeld() again, with its
    // signals blocked so that this handler is not called a second time.
    connect(hold_, &QAbstractButton::toggled, this, [this](bool held) {
        parts_.page.setHeld(held);
        refresh();
    });
    bar->addWidget(hold_);
    inspectorToggle_ = new QPushButton(QStringLiteral("Inspector"));
    styleLitWhenChecked(*inspectorToggle_);
    inspectorToggle_->setToolTip(QStringLiteral("Show or hide the inspector"));
    bar->addWidget(inspectorToggle_);
    layout->addLayout(bar);

    // Made as a child of the page because it outlives the day views. rebuildDay() puts it into the
    // header of the current one.
    previewDay_ = new QPushButton(this);
    codePrompt_ = label(qs(schedule_text::kNeedsCode), this, true);
    codePrompt_->hide();
    layout->addWidget(codePrompt_);

    // The delete confirmation: a sheet over the page, shown while the page model asks for it;
    // Return deletes, Escape or "Cancel" keeps the schedules.
    confirm_ = new QDialog(this);
    confirm_->setWindowModality(Qt::WindowModal);
    auto* confirmBox = new QVBoxLayout(confirm_);
    confirmBox->setContentsMargins(24, 24, 24, 24);
    confirmBox->setSpacing(12);
    confirmText_ = label({}, confirm_, true);
    confirmBox->addWidget(confirmText_);
    confirmMessage_ = label(QStringLiteral("Every time they play goes, not just today's. The announcements stay in "
                                           "the Library."),
                            confirm_);
    confirmBox->addWidget(confirmMessage_);
    auto* confirmRow = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), confirm_);
    // Push buttons in a dialog are auto-default and would take over the Return key when focused.
    // Turning that off leaves Delete as the default button.
    cancel->setAutoDefault(false);
    confirmDelete_ = new QPushButton(QStringLiteral("Delete"), confirm_);
    confirmDelete_->setDefault(true);
    confirmDelete_->setStyleSheet(QStringLiteral("color: rgb(230,60,50);"));
    confirmRow->addWidget(cancel);
    confirmRow->addStretch(1);
    confirmRow->addWidget(confirmDelete_);
    confirmBox->addLayout(confirmRow);

    auto* main = new QHBoxLayout;
    dayHolder_ = new QWidget(this);
    // A layout constructed with a widget installs itself on it, so the pointer need not be kept.
    new QVBoxLayout(dayHolder_);
    dayHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    main->addWidget(dayHolder_, 1);
    columnWidget_ = new InspectorColumn;
    column_ = new QVBoxLayout(columnWidget_);
    column_->setContentsMargins(0, 0, 8, 8);
    main->addWidget(columnWidget_);
    layout->addLayout(main, 1);

    // A ScheduleDay and its model belong to one date, so the three date buttons rebuild the view
    // where the other buttons get by with refresh().
    connect(previous, &QPushButton::clicked, this, [this] {
        parts_.page.previousDay();
        rebuildDay();
    });
    connect(next, &QPushButton::clicked, this, [this] {
        parts_.page.nextDay();
        rebuildDay();
    });
    connect(dayText_, &QPushButton::clicked, this, [this] {
        parts_.page.backToToday();
        rebuildDay();
    });
    connect(showDay_, &QPushButton::clicked, this, [this] {
        parts_.page.showRules = false;
        refresh();
    });
    connect(showRules_, &QPushButton::clicked, this, [this] {
        parts_.page.showRules = true;
        refresh();
    });
    connect(inspectorToggle_, &QPushButton::clicked, this, [this] {
        parts_.page.toggleInspector();
        refresh();
    });
    connect(schedule_, &QPushButton::clicked, this, [this] {
        parts_.page.scheduleAnnouncement();
        refresh();
    });
    // One key both starts and stops: while the audition reports sequence progress a click ends it,
    // otherwise the rows now on screen are played. refresh() then gives the key its new title.
    connect(previewDay_, &QPushButton::clicked, this, [this] {
        if (parts_.audition.hasSequenceProgress())
            parts_.audition.stop();
        else
            startDayPreview(day_->rows(), parts_.store.allCues(), parts_.store, parts_.audition, parts_.app,
                            parts_.calendar);
        refresh();
    });
    // The inspector is rebuilt between the deletion and refresh(), because refresh() reloads the
    // current inspector, which would still be the one for the deleted cue.
    connect(confirmDelete_, &QPushButton::clicked, this, [this] {
        parts_.page.confirmDeleteNow();
        confirm_->hide();
        showInspector();
        refresh();
    });
    connect(cancel, &QPushButton::clicked, confirm_, &QDialog::reject);
    // Both the Cancel button and Escape end up here, so the page model drops its request in either
    // case; otherwise the next refresh() would open the dialog again.
    connect(confirm_, &QDialog::rejected, this, [this] {
        parts_.page.cancelDelete();
        refresh();
    });
    // A save anywhere redraws once the saving call has returned.
    saveObserver_ = parts_.store.addSaveObserver([this] {
        // Queued because a save can start inside a row's own checkbox handler, and refreshing at
        // once could replace that row while its handler still runs. With this view as the context
        // object, a call still waiting when the view goes is dropped.
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    });
    // Comes last, since it ends in refresh(), which touches nearly every widget made above.
    rebuildDay();
}

ScheduleView::~ScheduleView()
{
    // The observer captured this view, so it must be gone from the store before the view is.
    parts_.store.removeSaveObserver(saveObserver_);
}

SelectableRows* ScheduleView::scheduleList() const
{
    return day_->scheduleList();
}

QAbstractButton* ScheduleView::holdKey() const
{
    return hold_;
}

void ScheduleView::codeSheetClosed()
{
    parts_.page.codeSheetClosed();
    refresh();
}

// Called by each refresh(), so it does nothing unless the page asks for a new schedule and no
// sheet is open yet.
void ScheduleView::openSheet()
{
    if (!parts_.page.scheduling || sheet_)
        return;
    sheetModel_ = std::make_unique<NewScheduleSheetModel>(parts_.store, parts_.calendar, parts_.clock,
                                                          parts_.store.allAnnouncements(), parts_.store.allSequences(),
                                                          parts_.page.day);
    // The page learns the new id while the sheet is still open; closeSheet() then rebuilds the
    // inspector from the page's state.
    sheetModel_->onCreate = [this](const QUuid& id) { parts_.page.created(id); };
    sheet_ = new NewScheduleSheet(*sheetModel_, parts_.calendar, parts_.newScheduleZoneMenu, this);
    connect(sheet_, &NewScheduleSheet::closed, this, [this] {
        // The signal is sent from a key or click handler of the sheet. Deleting the sheet right
        // there would destroy an object whose code is still running, so the closing waits for the
        // event loop.
        QMetaObject::invokeMethod(
            this, [this] { closeSheet(); }, Qt::QueuedConnection);
    });
    column_->insertWidget(0, sheet_);
    // The inspector is hidden and not deleted, so both can share the column while the sheet is
    // open.
    if (columnContent_)
        columnContent_->hide();
    // Gives the sheet the keyboard, so that Return and Escape reach its keyPressEvent() from the
    // start.
    sheet_->setFocus();
}

void ScheduleView::closeSheet()
{
    // The order matters: the sheet refers to its model and goes first. The pointer and the
    // scheduling flag are cleared before refresh(), which calls openSheet() and would otherwise
    // open a new sheet at once.
    delete sheet_;
    sheet_ = nullptr;
    sheetModel_.reset();
    parts_.page.scheduling = false;
    showInspector();
    refresh();
}

// Replaces the day view and its model for the page's current date. The old view is deleted before
// its model is replaced, because it holds a reference to it.
void ScheduleView::rebuildDay()
{
    if (day_) {
        // The preview key is the page's: it leaves the day view that goes, for the new one.
        previewDay_->setParent(this);
        // day_ is null before the destructor runs, so nothing reached during the deletion can see
        // a half-destroyed view.
        delete std::exchange(day_, nullptr);
    }
    dayModel_ = std::make_unique<ScheduleDayModel>(parts_.store, parts_.app, parts_.calendar, parts_.page.day);
    day_ = new ScheduleDay(*dayModel_, parts_.page, parts_.calendar, parts_.locked, dayHolder_);
    dayHolder_->layout()->addWidget(day_);
    day_->setPreviewKey(previewDay_);
    // Connected anew for each day view, since these connections end with the view that sends the
    // signals.
    connect(day_, &ScheduleDay::selectionChanged, this, [this] { showInspector(); });
    connect(day_, &ScheduleDay::deleteRequested, this, [this](const std::set<QUuid>& ids) { requestDelete(ids); });
    showInspector();
    refresh();
}

// Copies the state of the page model to the widgets, and opens or closes the sheets and dialogs
// its flags call for. It is safe to call repeatedly because each of those has a guard against
// being opened twice.
void ScheduleView::refresh()
{
    dayText_->setText(qs(parts_.page.dayButtonText()));
    {
        // Without the blocker, setting the key would call its toggled handler, which writes the
        // hold state and calls refresh() again.
        const QSignalBlocker block(hold_);
        hold_->setChecked(parts_.page.isHeld());
        hold_->setKeyStyle(holdStyle(parts_.page.isHeld()));
    }
    showDay_->setChecked(!parts_.page.showRules);
    showRules_->setChecked(parts_.page.showRules);
    inspectorToggle_->setChecked(parts_.page.showInspector);
    columnWidget_->setVisible(parts_.page.showInspector);
    schedule_->setToolTip(qs(parts_.page.scheduleButtonHelp()));
    // Comes before the preview key is worked out, because this call fills the rows that the key's
    // title and state depend on. An unset nextFire counts as no next fire.
    day_->refresh(parts_.clock.now(), parts_.nextFire ? parts_.nextFire() : std::nullopt, parts_.app.isLive());
    const auto key = previewDayKey(day_->rows(), parts_.audition);
    previewDay_->setText(qs(key.title));
    previewDay_->setEnabled(key.enabled);
    codePrompt_->setVisible(parts_.page.askingCode);
    // Without a lock object just the prompt line is shown. The check on codeSheet_ keeps a refresh
    // that comes while the sheet is open from putting a second one on top.
    if (parts_.page.askingCode && parts_.lock && !codeSheet_) {
        // The window's setup-code sheet; the pending add or delete follows a right code.
        codeSheet_ = new CodeEntrySheet(*parts_.lock, {}, this);
        codeSheet_->setAttribute(Qt::WA_DeleteOnClose);
        connect(codeSheet_, &QDialog::finished, this, [this] { codeSheetClosed(); });
        codeSheet_->open();
    }
    openSheet();
    if (parts_.page.libraryEmpty && !emptyAlert_)
        openEmptyLibraryAlert();
    // The texts are set on each pass, so they follow the selection even while the dialog is open.
    // The button repeats the question, which tells the user what will be deleted.
    if (parts_.page.confirmDelete) {
        const QString title = qs(parts_.page.confirmTitle());
        confirmText_->setText(title);
        confirmDelete_->setText(title);
        if (!confirm_->isVisible())
            confirm_->open();
    } else if (confirm_->isVisible()) {
        const QSignalBlocker block(confirm_); // already answered
        confirm_->hide();
    }
    if (inspector_)
        inspector_->reload();
}

void ScheduleView::openEmptyLibraryAlert()
{
    emptyAlert_ = new QDialog(this);
    emptyAlert_->setAttribute(Qt::WA_DeleteOnClose);
    emptyAlert_->setWindowModality(Qt::WindowModal);
    emptyAlert_->setWindowTitle(QStringLiteral("The Library is empty"));
    auto* box = new QVBoxLayout(emptyAlert_);
    box->setContentsMargins(24, 24, 24, 24);
    box->setSpacing(12);
    auto* heading = label(QStringLiteral("The Library is empty"), emptyAlert_, true);
    heading->setObjectName(QStringLiteral("heading"));
    box->addWidget(heading);
    auto* message = label(QStringLiteral("Add an announcement to the Library first (import, record or generate one), "
                                         "then schedule it here."),
                          emptyAlert_);
    message->setObjectName(QStringLiteral("message"));
    box->addWidget(message);
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), emptyAlert_);
    auto* go = new QPushButton(QStringLiteral("Go to Library"), emptyAlert_);
    go->setDefault(true);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(go);
    box->addLayout(row);
    connect(cancel, &QPushButton::clicked, emptyAlert_, &QDialog::reject);
    connect(go, &QPushButton::clicked, emptyAlert_, &QDialog::accept);
    // Sent for both buttons and for Escape. The flag is cleared first in either case, or the next
    // refresh() would open the alert again; only the default button goes on to the Library.
    connect(emptyAlert_, &QDialog::finished, this, [this](int result) {
        parts_.page.libraryEmpty = false;
        if (result == QDialog::Accepted)
            parts_.page.goToLibrary(); // the window switches pages: this one may go
    });
    emptyAlert_->open();
}

// Rebuilds the content of the inspector column from the page's selection. Inspectors are thrown
// away and not retargeted, so the state of one cue cannot leak into the next.
void ScheduleView::showInspector()
{
    // Deletes the scroll pane and with it the inspector inside, before the models it refers to are
    // reset. The other pointers led into the same pane and are cleared because they now dangle.
    delete columnContent_;
    columnContent_ = nullptr;
    inspector_ = nullptr;
    bulk_ = nullptr;
    nothing_ = nullptr;
    inspectorModel_.reset();
    bulkModel_.reset();
    const bool locked = parts_.locked && parts_.locked();
    switch (parts_.page.inspector()) {
    case SchedulePageModel::Inspector::single: {
        // Dereferences the selected cue without a check, so the page may answer single only while
        // selectedCue is set.
        inspectorModel_ = std::make_unique<CueInspectorModel>(parts_.store, parts_.app, parts_.audition,
                                                              parts_.calendar, parts_.clock, *parts_.page.selectedCue);
        // Set before the inspector is created, because its constructor already reads the lock to
        // enable or disable the fields.
        inspectorModel_->setLocked(locked);
        inspectorModel_->onDelete = [this] { parts_.page.inspectorDeleted(); };
        inspector_ = new CueInspector(*inspectorModel_, parts_.store, parts_.calendar);
        if (parts_.zonePickerRow)
            inspector_->setZonePickerRow(parts_.zonePickerRow(*parts_.page.selectedCue));
        connect(inspector_, &CueInspector::deleteRequested, this,
                [this] { requestDelete({*parts_.page.selectedCue}); });
        columnContent_ = inspector_;
        break;
    }
    case SchedulePageModel::Inspector::bulk: {
        // The ids are handed over once, when the model is made. The delete request below asks the
        // page for them again at the moment of the click.
        bulkModel_ = std::make_unique<BulkScheduleModel>(parts_.store, parts_.page.bulkIDs(), locked);
        bulk_ = new BulkScheduleInspector(*bulkModel_);
        connect(bulk_, &BulkScheduleInspector::deleteRequested, this, [this] { requestDelete(parts_.page.bulkIDs()); });
        columnContent_ = bulk_;
        break;
    }
    case SchedulePageModel::Inspector::nothing: {
        nothing_ = new QWidget;
        auto* box = new QVBoxLayout(nothing_);
        box->addStretch(1);
        auto* title = new QLabel(QStringLiteral("Nothing Selected"));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
        auto* description = label(QStringLiteral("Select a row to change its schedule, or use + Schedule an "
                                                 "Announcement."),
                                  nothing_);
        description->setAlignment(Qt::AlignCenter);
        description->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150);"));
        box->addWidget(title);
        box->addWidget(description);
        box->addStretch(2);
        columnContent_ = nothing_;
        break;
    }
    }
    // Inside a scroll pane of its own, so a tall inspector never pushes the page.
    auto* pane = new QScrollArea;
    pane->setWidgetResizable(true);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the inspector, so from here on columnContent_ can point
    // to the pane, and deleting the pane removes both.
    pane->setWidget(columnContent_);
    View::transparentScrollPane(*pane);
    columnContent_ = pane;
    column_->addWidget(columnContent_);
    // The selection can change while the new-schedule sheet is open. The rebuilt inspector then
    // stays hidden until closeSheet() builds it again.
    if (sheet_)
        columnContent_->hide();
}

// Hands the ids to the page model and lets refresh() show what it answers with, the confirmation
// or the code prompt. Deletion from the tables, the single inspector and the bulk inspector all
// pass through here.
void ScheduleView::requestDelete(std::set<QUuid> ids)
{
    parts_.page.requestDelete(std::move(ids));
    refresh();
}

} // namespace orvane
