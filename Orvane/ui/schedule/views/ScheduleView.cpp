/*
 * Builds the Schedule page and keeps its widgets in step with the page model. Most handlers change
 * the page model and then call refresh, which copies the model's state to the keys, the day and
 * the prompts, and opens whatever sheet or alert the model asks for. Choosing another day goes
 * through rebuildDay, which makes a new day model and day view before it refreshes. showInspector
 * replaces the content of the inspector column, while openSheet and closeSheet put the
 * new-schedule sheet in its place and take it away. When one of these is replaced or closed, the
 * widget goes before the model it was built on. Store saves reach refresh through an observer that
 * the destructor removes.
 */
#include "Orvane/ui/schedule/views/ScheduleView.h"

#include "Orvane/base/QtText.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/kit/ConsoleKeyStyle.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/HelpButton.h"
#include "Orvane/ui/kit/KitPainting.h"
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
#include "Orvane/ui/schedule/ScheduleTexts.h"
#include "Orvane/ui/schedule/views/BulkScheduleInspector.h"
#include "Orvane/ui/schedule/views/CueInspector.h"
#include "Orvane/ui/schedule/views/ScheduleColumns.h"
#include "Orvane/ui/schedule/views/ScheduleDay.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace orvane {

namespace {

// The inspector column: at least 280, ideally 320, at most 420 points wide.
// The inspector column: 320 wide, down to 280 beside a narrow day, and wider, up to 420, for
// what the inspector in it needs (a weekly rule's seven day keys): nothing in it is cut.
class InspectorColumn : public QWidget {
public:
    InspectorColumn()
    {
        // The same 420 as the clamp in minimumSizeHint, so the least width asked for can't exceed
        // the greatest one allowed.
        setMaximumWidth(420);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    QSize minimumSizeHint() const override
    {
        // The layout's own minimum, margins included, held between 280 and 420: a need of 200
        // gives 280, 350 stays 350, and 500 gives 420. The height passes through unchanged.
        const QSize needed = QWidget::minimumSizeHint();
        return {std::clamp(needed.width(), 280, 420), needed.height()};
    }
    // Usually 320, but not less than the minimum: a minimum of 280 gives 320, one of 390 gives
    // 390.
    QSize sizeHint() const override { return {std::max(320, minimumSizeHint().width()), QWidget::sizeHint().height()}; }
};

// The inspector's scroll pane: it scrolls a tall inspector, never a wide one; it asks the column
// for the inspector's least width and asks again whenever that changes.
class InspectorScroll : public QScrollArea {
public:
    // Takes ownership of the content, as QScrollArea::setWidget does, so deleting the pane deletes
    // the inspector in it too. The event filter lets the pane notice when the content's layout
    // changes.
    explicit InspectorScroll(QWidget* content)
    {
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(content);
        content->installEventFilter(this);
        View::transparentScrollPane(*this);
    }
    QSize minimumSizeHint() const override
    {
        // The frame on both sides plus the vertical scroll bar, counted even while the bar is
        // hidden, so its appearance doesn't cut the content. With a frame of 1 and a bar of 14,
        // content that needs 300 asks for 316.
        const int chrome = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
        return {widget()->minimumSizeHint().width() + chrome, QScrollArea::minimumSizeHint().height()};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends LayoutRequest when the content's layout has to be worked out again.
        // updateGeometry passes that on to the column's layout, which would otherwise keep the old
        // minimum width.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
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

// The help text is also the accessible name, because the arrow keys have an icon and no title. The
// button has no parent until a layout adopts it.
QPushButton* plainButton(const QString& title, const QString& help)
{
    auto* button = new QPushButton(title);
    button->setFlat(true);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

// Creates the fixed widgets, then connects them, and calls rebuildDay last: that call reaches
// refresh and showInspector, which use the keys, the prompt, the confirmation and the column
// without null checks.
ScheduleView::ScheduleView(Parts parts, QWidget* parent) : QWidget(parent), parts_(std::move(parts))
{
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
    // The title stays empty until refresh sets it from the page's dayButtonText.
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
    // Runs on the user's own press. refresh sets the same key with its signals blocked, so showing
    // the held state doesn't come back here.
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

    // Not in the toolbar: rebuildDay hands this key to the day view, and takes it back before that
    // view is deleted.
    previewDay_ = new QPushButton(this);
    codePrompt_ = wrappedLabel(qs(schedule_text::kNeedsCode), this, true);
    codePrompt_->hide();
    layout->addWidget(codePrompt_);

    // The delete confirmation: a sheet over the page, shown while the page model asks for it;
    // Return deletes, Escape or "Cancel" keeps the schedules.
    confirm_ = new QDialog(this);
    confirm_->setWindowModality(Qt::WindowModal);
    auto* confirmBox = new QVBoxLayout(confirm_);
    confirmBox->setContentsMargins(24, 24, 24, 24);
    confirmBox->setSpacing(12);
    confirmText_ = wrappedLabel({}, confirm_, true);
    confirmBox->addWidget(confirmText_);
    confirmMessage_ =
        wrappedLabel(QStringLiteral("Every time they play goes, not just today's. The announcements stay in "
                                    "the Library."),
                     confirm_);
    confirmBox->addWidget(confirmMessage_);
    auto* confirmRow = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), confirm_);
    // Push buttons in a dialog are auto-default, so a focused "Cancel" would otherwise take Return
    // from "Delete".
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
    // The constructor with a parent installs the layout on dayHolder_; rebuildDay adds each new
    // day view through dayHolder_->layout().
    new QVBoxLayout(dayHolder_);
    dayHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    // With stretch 1 against 0 for the column, the day takes the spare width and the column stays
    // near its size hint.
    main->addWidget(dayHolder_, 1);
    columnWidget_ = new InspectorColumn;
    column_ = new QVBoxLayout(columnWidget_);
    column_->setContentsMargins(0, 0, 8, 8);
    main->addWidget(columnWidget_);
    layout->addLayout(main, 1);

    // The day model is made for one day, so the three day keys call rebuildDay, where the other
    // keys need no more than refresh.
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
    // One key starts and stops the preview: with a sequence in progress it stops it, otherwise it
    // plays from the rows of the day view shown now.
    connect(previewDay_, &QPushButton::clicked, this, [this] {
        if (parts_.audition.hasSequenceProgress())
            parts_.audition.stop();
        else
            startDayPreview(day_->rows(), parts_.store.allCues(), parts_.store, parts_.audition, parts_.app,
                            parts_.calendar);
        refresh();
    });
    // The inspector may show a schedule that has just been deleted, so showInspector replaces it
    // before refresh calls reload on it.
    connect(confirmDelete_, &QPushButton::clicked, this, [this] {
        parts_.page.confirmDeleteNow();
        confirm_->hide();
        showInspector();
        refresh();
    });
    // "Cancel" and Escape both end in rejected, so cancelDelete is called from one place.
    connect(cancel, &QPushButton::clicked, confirm_, &QDialog::reject);
    connect(confirm_, &QDialog::rejected, this, [this] {
        parts_.page.cancelDelete();
        refresh();
    });
    // A save anywhere redraws once the saving call has returned.
    saveObserver_ = parts_.store.addSaveObserver([this] {
        // The view is the context object of the queued call, so Qt drops the redraw if the view is
        // destroyed before it runs. Each save queues a redraw of its own.
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    });
    rebuildDay();
}

ScheduleView::~ScheduleView()
{
    // The observer captures this view, so it must leave the store before the view is gone. The
    // store has to outlive the view.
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

// The page deals with the pending request first; refresh then shows what the page asks for next,
// such as the new-schedule sheet or the delete confirmation.
void ScheduleView::codeSheetClosed()
{
    parts_.page.codeSheetClosed();
    refresh();
}

void ScheduleView::openSheet()
{
    // refresh calls this each time it runs, so it must do nothing unless the page wants the sheet
    // and none is open yet.
    if (!parts_.page.scheduling || sheet_)
        return;
    // The model is made before the sheet, which is built on a reference to it, and starts from the
    // day the page shows.
    sheetModel_ = std::make_unique<NewScheduleSheetModel>(parts_.store, parts_.calendar, parts_.clock,
                                                          parts_.store.allAnnouncements(), parts_.store.allSequences(),
                                                          parts_.page.day);
    sheetModel_->onCreate = [this](const QUuid& id) { parts_.page.created(id); };
    sheet_ = new NewScheduleSheet(*sheetModel_, parts_.calendar, parts_.newScheduleZoneMenu, this);
    // The signal comes from the sheet itself and closeSheet deletes the sheet, so the call is
    // queued until the sheet's own code has returned.
    connect(sheet_, &NewScheduleSheet::closed, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { closeSheet(); }, Qt::QueuedConnection);
    });
    // Goes in at the top of the column. The inspector below it is hidden, not deleted, and
    // showInspector hides any content it builds while the sheet is open.
    column_->insertWidget(0, sheet_);
    if (columnContent_)
        columnContent_->hide();
    sheet_->setFocus();
}

void ScheduleView::closeSheet()
{
    // The sheet goes before its model. Both sheet_ and the page's scheduling flag must be cleared
    // before refresh: with the flag still set, openSheet would open a new sheet at once.
    delete sheet_;
    sheet_ = nullptr;
    sheetModel_.reset();
    parts_.page.scheduling = false;
    showInspector();
    refresh();
}

// Replaces the day view and its model with ones for the page's current day. The old view is
// deleted first, because it was built on the old model, which the assignment to dayModel_
// destroys.
void ScheduleView::rebuildDay()
{
    if (day_) {
        // The preview key is the page's: it leaves the day view that goes, for the new one.
        previewDay_->setParent(this);
        // day_ is null before the destructor starts, so nothing that runs during it can reach the
        // dying view through day_.
        delete std::exchange(day_, nullptr);
    }
    dayModel_ = std::make_unique<ScheduleDayModel>(parts_.store, parts_.app, parts_.calendar, parts_.page.day);
    day_ = new ScheduleDay(*dayModel_, parts_.page, parts_.calendar, parts_.locked, dayHolder_);
    dayHolder_->layout()->addWidget(day_);
    day_->setPreviewKey(previewDay_);
    connect(day_, &ScheduleDay::selectionChanged, this, [this] { showInspector(); });
    connect(day_, &ScheduleDay::deleteRequested, this, [this](const std::set<QUuid>& ids) { requestDelete(ids); });
    // Another day keeps the inspector of the schedule still selected, and with it a rule being
    // edited that cannot be saved yet ("Pick at least one day.") and the field being typed in.
    const bool sameInspector = inspector_ && parts_.page.inspector() == SchedulePageModel::Inspector::single &&
        inspected_ == parts_.page.selectedCue;
    // On the first call inspector_ is null, so this also fills the empty column. Going from Monday
    // to Tuesday with one schedule still selected keeps its inspector; the bulk inspector and
    // "Nothing Selected" are built again.
    if (!sameInspector)
        showInspector();
    refresh();
}

// Can run at any time and repeatedly: it sets widgets from the models, and opens a sheet or alert
// only when the page asks for it and it isn't already there. It needs day_, so rebuildDay must
// have made one.
void ScheduleView::refresh()
{
    dayText_->setText(qs(parts_.page.dayButtonText()));
    {
        // When the hold was changed elsewhere, setChecked would emit toggled, whose handler calls
        // setHeld and enters refresh again.
        const QSignalBlocker block(hold_);
        hold_->setChecked(parts_.page.isHeld());
        hold_->setKeyStyle(holdStyle(parts_.page.isHeld()));
    }
    // A click flips a checkable key by itself. Setting both keys from showRules keeps exactly one
    // lit, even when the lit one is pressed again.
    showDay_->setChecked(!parts_.page.showRules);
    showRules_->setChecked(parts_.page.showRules);
    inspectorToggle_->setChecked(parts_.page.showInspector);
    columnWidget_->setVisible(parts_.page.showInspector);
    schedule_->setToolTip(qs(parts_.page.scheduleButtonHelp()));
    // Both this and the preview key below depend on the day: its rows are read after it has been
    // refreshed. Without a nextFire function, the day is told that there is no next fire.
    day_->refresh(parts_.clock.now(), parts_.nextFire ? parts_.nextFire() : std::nullopt, parts_.app.isLive());
    const auto key = previewDayKey(day_->rows(), parts_.audition);
    previewDay_->setText(qs(key.title));
    previewDay_->setEnabled(key.enabled);
    codePrompt_->setVisible(parts_.page.askingCode);
    // Without a lock, the prompt above is all that shows. codeSheet_ is a QPointer that clears
    // itself when the closed sheet is deleted, so a later request can open a new one, while
    // repeated refreshes don't stack sheets.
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
    // The title is set on each refresh, so it follows the page while the sheet is up; open is
    // called just when it isn't visible yet.
    if (parts_.page.confirmDelete) {
        const QString title = qs(parts_.page.confirmTitle());
        confirmText_->setText(title);
        confirmDelete_->setText(title);
        if (!confirm_->isVisible())
            confirm_->open();
    } else if (confirm_->isVisible()) {
        // Were rejected to be emitted here, its handler would call cancelDelete and enter refresh
        // again.
        const QSignalBlocker block(confirm_); // already answered
        confirm_->hide();
    }
    if (inspector_)
        inspector_->reload();
}

// The page's libraryEmpty flag stays set while the alert is up; the emptyAlert_ check in refresh
// is what prevents a second one on the next redraw.
void ScheduleView::openEmptyLibraryAlert()
{
    emptyAlert_ = new QDialog(this);
    emptyAlert_->setAttribute(Qt::WA_DeleteOnClose);
    emptyAlert_->setWindowModality(Qt::WindowModal);
    emptyAlert_->setWindowTitle(QStringLiteral("The Library is empty"));
    auto* box = new QVBoxLayout(emptyAlert_);
    box->setContentsMargins(24, 24, 24, 24);
    box->setSpacing(12);
    auto* heading = wrappedLabel(QStringLiteral("The Library is empty"), emptyAlert_, true);
    heading->setObjectName(QStringLiteral("heading"));
    box->addWidget(heading);
    auto* message =
        wrappedLabel(QStringLiteral("Add an announcement to the Library first (import, record or generate one), "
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
    // finished comes for both answers, so the flag is cleared however the alert closes. It is
    // cleared before goToLibrary, and nothing of this view is used after that call.
    connect(emptyAlert_, &QDialog::finished, this, [this](int result) {
        parts_.page.libraryEmpty = false;
        if (result == QDialog::Accepted)
            parts_.page.goToLibrary(); // the window switches pages: this one may go
    });
    emptyAlert_->open();
}

// Rebuilds the column's content from the page's selection, dropping any unsaved state of the old
// inspector. Callers that want to keep it, as rebuildDay does for the same schedule, must not call
// this.
void ScheduleView::showInspector()
{
    // Deletes the scroll pane together with the inspector in it, so the pointers into it are
    // cleared next. The models are reset after that, since the inspectors were built on them. On
    // the first call the pointer is null and delete does nothing.
    delete columnContent_;
    columnContent_ = nullptr;
    inspector_ = nullptr;
    inspected_.reset();
    bulk_ = nullptr;
    nothing_ = nullptr;
    inspectorModel_.reset();
    bulkModel_.reset();
    // Without a locked function the inspectors are built as unlocked.
    const bool locked = parts_.locked && parts_.locked();
    switch (parts_.page.inspector()) {
    case SchedulePageModel::Inspector::single: {
        // The page must answer `single` only while selectedCue holds a value, because it is
        // dereferenced here and below.
        inspectorModel_ = std::make_unique<CueInspectorModel>(parts_.store, parts_.app, parts_.audition,
                                                              parts_.calendar, parts_.clock, *parts_.page.selectedCue);
        inspectorModel_->setLocked(locked);
        inspectorModel_->onDelete = [this] { parts_.page.inspectorDeleted(); };
        inspector_ = new CueInspector(*inspectorModel_, parts_.store, parts_.calendar);
        if (parts_.zonePickerRow)
            inspector_->setZonePickerRow(parts_.zonePickerRow(*parts_.page.selectedCue));
        // Reads the selection when delete is requested, not when the inspector is built.
        connect(inspector_, &CueInspector::deleteRequested, this,
                [this] { requestDelete({*parts_.page.selectedCue}); });
        columnContent_ = inspector_;
        inspected_ = parts_.page.selectedCue;
        break;
    }
    case SchedulePageModel::Inspector::bulk: {
        // The model gets the IDs selected now; a delete request asks the page for them again.
        bulkModel_ = std::make_unique<BulkScheduleModel>(parts_.store, parts_.page.bulkIDs(), locked);
        bulk_ = new BulkScheduleInspector(*bulkModel_);
        connect(bulk_, &BulkScheduleInspector::deleteRequested, this, [this] { requestDelete(parts_.page.bulkIDs()); });
        columnContent_ = bulk_;
        break;
    }
    case SchedulePageModel::Inspector::nothing: {
        nothing_ = new QWidget;
        auto* box = new QVBoxLayout(nothing_);
        // One part of the spare height goes above the text and two below: with 300 points spare,
        // 100 above and 200 below, so the text sits a little over the middle.
        box->addStretch(1);
        auto* title = new QLabel(QStringLiteral("Nothing Selected"));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
        auto* description = wrappedLabel(QStringLiteral("Select a row to change its schedule, or use + Schedule an "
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
    columnContent_ = new InspectorScroll(columnContent_);
    column_->addWidget(columnContent_);
    // A selection made while the new-schedule sheet is open builds its inspector out of sight;
    // closeSheet builds the one that is then shown.
    if (sheet_)
        columnContent_->hide();
}

// Deletes nothing itself: the page decides what the request leads to, and refresh then shows the
// confirmation or the code prompt if the page asks for one.
void ScheduleView::requestDelete(std::set<QUuid> ids)
{
    parts_.page.requestDelete(std::move(ids));
    refresh();
}

} // namespace orvane
