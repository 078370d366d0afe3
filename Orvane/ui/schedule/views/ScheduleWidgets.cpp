#include "Orvane/ui/schedule/views/ScheduleWidgets.h"

#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/main/views/CodeEntrySheet.h"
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
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace orvane {

namespace {

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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

TimelineRowView::TimelineRowView(const ScheduleTimeline::Row& row, TimePoint now, const Calendar& calendar,
                                 QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(label(qs(calendar.shortTimeText(row.at)), this, true));
    auto* middle = new QVBoxLayout;
    middle->addWidget(label(qs(row.title), this, true));
    middle->addWidget(label(qs(row.rule) + (row.overlaps ? QStringLiteral("  · same minute") : QString()), this));
    layout->addLayout(middle, 1);
    layout->addWidget(label(qs(chimeCellText(row.chime)), this));
    const Badge badge = badgeOf(row, now, calendar);
    badge_ = label(qs(upperCased(badge.text)), this, badge.lit || badge.highlighted);
    if (badge.faded)
        badge_->setEnabled(false);
    layout->addWidget(badge_);
}

QString TimelineRowView::badgeText() const
{
    return badge_->text();
}

// ---- ScheduleDay -----------------------------------------------------------------------------

ScheduleDay::ScheduleDay(ScheduleDayModel& model, const Calendar& calendar, QWidget* parent)
    : QWidget(parent), model_(model), calendar_(calendar)
{
    auto* layout = new QVBoxLayout(this);
    title_ = label(qs(model_.dateTitle()), this, true);
    summary_ = label({}, this);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->installEventFilter(this);
    layout->addWidget(title_);
    layout->addWidget(summary_);
    layout->addWidget(list_, 1);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < rows_.size())
            emit cueSelected(rows_[static_cast<std::size_t>(index)].cueID);
    });
}

void ScheduleDay::refresh(TimePoint now, const std::optional<ScheduleTimeline::NextFire>& nextFire, bool isLive)
{
    auto rows = model_.rows(now, nextFire);
    summary_->setText(qs(model_.summary(rows, now, nextFire, isLive)));
    const std::optional<std::string> selected =
        list_->currentRow() >= 0 && static_cast<std::size_t>(list_->currentRow()) < rows_.size()
        ? std::optional(ScheduleTimeline::rowID(rows_[static_cast<std::size_t>(list_->currentRow())]))
        : std::nullopt;
    const bool first = list_->count() == 0;
    QSignalBlocker block(list_);
    list_->clear();
    rows_ = std::move(rows);
    if (rows_.empty()) {
        auto* item = new QListWidgetItem(qs(model_.emptyDescription()), list_);
        item->setFlags(Qt::NoItemFlags);
        return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        auto* item = new QListWidgetItem(list_);
        auto* view = new TimelineRowView(rows_[i], now, calendar_);
        item->setSizeHint(view->sizeHint());
        list_->setItemWidget(item, view);
        if (selected && ScheduleTimeline::rowID(rows_[i]) == *selected)
            list_->setCurrentRow(static_cast<int>(i));
    }
    if (first) {
        if (const auto id = ScheduleDayModel::initialScrollID(rows_)) {
            for (std::size_t i = 0; i < rows_.size(); ++i) {
                if (ScheduleTimeline::rowID(rows_[i]) == *id)
                    list_->scrollToItem(list_->item(static_cast<int>(i)), QAbstractItemView::PositionAtTop);
            }
        }
    }
}

QString ScheduleDay::summaryText() const
{
    return summary_->text();
}

bool ScheduleDay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && list_->currentRow() >= 0 &&
            static_cast<std::size_t>(list_->currentRow()) < rows_.size()) {
            emit deleteRequested(rows_[static_cast<std::size_t>(list_->currentRow())].cueID);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- CueInspector ----------------------------------------------------------------------------

CueInspector::CueInspector(CueInspectorModel& model, LibraryStore& store, const Calendar& calendar, QWidget* parent)
    : QWidget(parent), model_(model), store_(store)
{
    auto* layout = new QVBoxLayout(this);
    title_ = label({}, this, true);
    plays_ = label({}, this);
    enabled_ = new QCheckBox(QStringLiteral("On"), this);
    editor_ = new ScheduleRuleEditor(calendar, this);
    chime_ = label({}, this);
    footer_ = label({}, this);
    preview_ = new QPushButton(QStringLiteral("Preview Here"), this);
    play_ = new QPushButton(QStringLiteral("Play Now on PA"), this);
    skip_ = new QPushButton(QStringLiteral("Skip Rest of Today"), this);
    delete_ = new QPushButton(QStringLiteral("Delete Schedule…"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{title_, plays_, enabled_, editor_, chime_, preview_, play_, skip_,
                                                      delete_, footer_})
        layout->addWidget(w);
    layout->addStretch(1);
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        if (!model_.setEnabled(on))
            reload();
    });
    connect(editor_, &ScheduleRuleEditor::changed, this, [this](const CueDraft& draft) { model_.setDraft(draft); });
    connect(preview_, &QPushButton::clicked, this, [this] { model_.previewOnThisMac(); });
    connect(play_, &QPushButton::clicked, this, [this] { model_.playNowOnPA(); });
    connect(skip_, &QPushButton::clicked, this, [this] { model_.skipRestOfToday(); });
    connect(delete_, &QPushButton::clicked, this, [this] { emit deleteRequested(); });
    model_.load();
    reload();
}

void CueInspector::setZonePickerRow(QWidget* row)
{
    delete zoneRow_;
    zoneRow_ = row;
    if (!row)
        return;
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(box->indexOf(editor_) + 1, row);
    row->setEnabled(!model_.locked());
}

void CueInspector::reload()
{
    const auto cue = model_.cue();
    const auto item = model_.item();
    title_->setText(item ? qs(item->title()) : qs(schedule_text::kMissingAnnouncement));
    plays_->setText(QStringLiteral("Plays: ") + (item ? qs(item->title()) : qs(schedule_text::kMissingAnnouncement)));
    {
        QSignalBlocker block(enabled_);
        enabled_->setChecked(cue && cue->isEnabled);
    }
    editor_->setDraft(model_.draft());
    editor_->setReadOnly(model_.locked());
    enabled_->setEnabled(!model_.locked());
    chime_->setText(QStringLiteral("Chime: ") + qs(model_.chimeText(store_.allAnnouncements(), store_.allSequences())));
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
    model_.appear();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(QStringLiteral("New Schedule"), this, true));
    plays_ = new QComboBox(this);
    const auto items = model_.pickerItems();
    for (const auto* group : {&items.announcements, &items.sequences}) {
        for (const auto& item : *group) {
            plays_->addItem(qs(item.label), item.id);
            if (model_.announcementID == item.id)
                plays_->setCurrentIndex(plays_->count() - 1);
        }
    }
    editor_ = new ScheduleRuleEditor(calendar, this);
    editor_->setDraft(model_.draft);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    layout->addWidget(plays_);
    layout->addWidget(editor_);
    // "Plays in", kept with the sheet's model and stored with the new schedule.
    if (zoneMenu)
        zoneMenu_ = zoneMenu(
            {[this] { return model_.zoneIDs; }, [this](const std::vector<QUuid>& ids) { model_.zoneIDs = ids; }});
    if (zoneMenu_) {
        auto* zones = new QHBoxLayout;
        zones->addWidget(label(QStringLiteral("Plays in"), this));
        zones->addWidget(zoneMenu_);
        zones->addStretch(1);
        layout->addLayout(zones);
    }
    layout->addLayout(buttons);
    layout->addStretch(1);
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

void NewScheduleSheet::save()
{
    if (model_.save())
        emit closed();
}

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
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(qs(model.header()), this, true));
    for (const auto& title : model.rowTitles())
        layout->addWidget(label(qs(title), this));
    auto* on = new QPushButton(QStringLiteral("Turn All On"), this);
    auto* off = new QPushButton(QStringLiteral("Turn All Off"), this);
    auto* del = new QPushButton(qs(model.deleteTitle()), this);
    for (QPushButton* b : {on, off, del}) {
        b->setEnabled(model.actionsEnabled());
        layout->addWidget(b);
    }
    if (!model.actionsEnabled())
        layout->addWidget(label(qs(model.footer()), this));
    layout->addStretch(1);
    connect(on, &QPushButton::clicked, this, [&model] { model.setAllEnabled(true); });
    connect(off, &QPushButton::clicked, this, [&model] { model.setAllEnabled(false); });
    connect(del, &QPushButton::clicked, this, [this] { emit deleteRequested(); });
}

// ---- ScheduleView ----------------------------------------------------------------------------

ScheduleView::ScheduleView(Parts parts, QWidget* parent) : QWidget(parent), parts_(std::move(parts))
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* previous = new QPushButton(QStringLiteral("‹"), this);
    auto* today = new QPushButton(QStringLiteral("Today"), this);
    auto* next = new QPushButton(QStringLiteral("›"), this);
    dayText_ = label({}, this, true);
    showRules_ = new QPushButton(QStringLiteral("Schedules"), this);
    showRules_->setCheckable(true);
    hold_ = new QCheckBox(QStringLiteral("Hold Schedule"), this);
    schedule_ = new QPushButton(QStringLiteral("Schedule Announcement…"), this);
    previewDay_ = new QPushButton(this);
    for (QWidget* w :
         std::initializer_list<QWidget*>{previous, today, next, dayText_, showRules_, hold_, schedule_, previewDay_})
        bar->addWidget(w);
    bar->addStretch(1);
    layout->addLayout(bar);

    codePrompt_ = label(qs(schedule_text::kNeedsCode), this, true);
    codePrompt_->hide();
    layout->addWidget(codePrompt_);

    // The delete confirmation: a sheet over the page, shown while the page model asks for it;
    // Return deletes, Escape or "Cancel" keeps the schedules.
    confirm_ = new QDialog(this);
    confirm_->setWindowModality(Qt::WindowModal);
    auto* confirmBox = new QVBoxLayout(confirm_);
    confirmBox->setContentsMargins(24, 24, 24, 24);
    confirmBox->setSpacing(16);
    confirmText_ = label({}, confirm_, true);
    confirmBox->addWidget(confirmText_);
    auto* confirmRow = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), confirm_);
    cancel->setAutoDefault(false);
    confirmDelete_ = new QPushButton(QStringLiteral("Delete"), confirm_);
    confirmDelete_->setDefault(true);
    confirmDelete_->setStyleSheet(QStringLiteral("color: rgb(230,60,50);"));
    confirmRow->addWidget(cancel);
    confirmRow->addStretch(1);
    confirmRow->addWidget(confirmDelete_);
    confirmBox->addLayout(confirmRow);

    auto* main = new QHBoxLayout;
    body_ = new QStackedWidget(this);
    dayHolder_ = new QWidget(body_);
    new QVBoxLayout(dayHolder_);
    dayHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    scheduleList_ = new QListWidget(body_);
    body_->addWidget(dayHolder_);
    body_->addWidget(scheduleList_);
    main->addWidget(body_, 3);
    auto* column = new QWidget(this);
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(0, 0, 0, 0);
    column->setMinimumWidth(300);
    main->addWidget(column, 2);
    layout->addLayout(main, 1);

    connect(previous, &QPushButton::clicked, this, [this] {
        parts_.page.previousDay();
        rebuildDay();
    });
    connect(next, &QPushButton::clicked, this, [this] {
        parts_.page.nextDay();
        rebuildDay();
    });
    connect(today, &QPushButton::clicked, this, [this] {
        parts_.page.backToToday();
        rebuildDay();
    });
    connect(showRules_, &QPushButton::toggled, this, [this](bool on) {
        parts_.page.showRules = on;
        refresh();
    });
    connect(schedule_, &QPushButton::clicked, this, [this] {
        parts_.page.scheduleAnnouncement();
        openSheet();
    });
    connect(previewDay_, &QPushButton::clicked, this, [this] {
        if (parts_.audition.hasSequenceProgress())
            parts_.audition.stop();
        else
            startDayPreview(day_->rows(), parts_.store.allCues(), parts_.store, parts_.audition, parts_.app,
                            parts_.calendar);
        refresh();
    });
    connect(hold_, &QCheckBox::toggled, this, [this](bool on) { parts_.page.setHeld(on); });
    connect(scheduleList_, &QListWidget::currentRowChanged, this, [this](int) {
        if (auto* item = scheduleList_->currentItem()) {
            parts_.page.selectedCue = item->data(Qt::UserRole).toUuid();
            showInspector();
        }
    });
    connect(confirmDelete_, &QPushButton::clicked, this, [this] {
        parts_.page.confirmDeleteNow();
        rebuildDay();
    });
    connect(cancel, &QPushButton::clicked, confirm_, &QDialog::reject);
    connect(confirm_, &QDialog::rejected, this, [this] {
        parts_.page.cancelDelete();
        refresh();
    });
    // A save anywhere redraws once the saving call has returned.
    saveObserver_ = parts_.store.addSaveObserver([this] {
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    });
    rebuildDay();
}

ScheduleView::~ScheduleView()
{
    parts_.store.removeSaveObserver(saveObserver_);
}

void ScheduleView::codeSheetClosed()
{
    parts_.page.codeSheetClosed();
    refresh();
}

void ScheduleView::openSheet()
{
    if (!parts_.page.scheduling || sheet_)
        return;
    sheetModel_ = std::make_unique<NewScheduleSheetModel>(parts_.store, parts_.calendar, parts_.clock,
                                                          parts_.store.allAnnouncements(), parts_.store.allSequences(),
                                                          parts_.page.day);
    sheetModel_->onCreate = [this](const QUuid& id) { parts_.page.created(id); };
    sheet_ = new NewScheduleSheet(*sheetModel_, parts_.calendar, parts_.newScheduleZoneMenu, this);
    connect(sheet_, &NewScheduleSheet::closed, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { closeSheet(); }, Qt::QueuedConnection);
    });
    column_->insertWidget(0, sheet_);
    if (columnContent_)
        columnContent_->hide();
    sheet_->setFocus();
}

void ScheduleView::closeSheet()
{
    delete sheet_;
    sheet_ = nullptr;
    sheetModel_.reset();
    parts_.page.scheduling = false;
    showInspector();
    refresh();
}

void ScheduleView::rebuildDay()
{
    delete day_;
    dayModel_ = std::make_unique<ScheduleDayModel>(parts_.store, parts_.app, parts_.calendar, parts_.page.day);
    day_ = new ScheduleDay(*dayModel_, parts_.calendar, dayHolder_);
    dayHolder_->layout()->addWidget(day_);
    connect(day_, &ScheduleDay::cueSelected, this, [this](const QUuid& id) {
        parts_.page.selectedCue = id;
        showInspector();
    });
    connect(day_, &ScheduleDay::deleteRequested, this, [this](const QUuid& id) { requestDelete({id}); });
    showInspector();
    refresh();
}

void ScheduleView::refresh()
{
    dayText_->setText(qs(parts_.page.dayButtonText()));
    {
        QSignalBlocker block(hold_);
        hold_->setChecked(parts_.page.isHeld());
    }
    body_->setCurrentIndex(parts_.page.showRules ? 1 : 0);
    day_->refresh(parts_.clock.now(), parts_.nextFire ? parts_.nextFire() : std::nullopt, parts_.app.isLive());
    {
        QSignalBlocker block(scheduleList_);
        const int current = scheduleList_->currentRow();
        scheduleList_->clear();
        for (const auto& row : dayModel_->scheduleList()) {
            auto* item = new QListWidgetItem(QStringLiteral("%1  %2 — %3  %4")
                                                 .arg(row.isEnabled ? QStringLiteral("ON ") : QStringLiteral("OFF"),
                                                      qs(row.title), qs(row.when), qs(row.lastFired)),
                                             scheduleList_);
            item->setData(Qt::UserRole, row.id);
        }
        scheduleList_->setCurrentRow(current);
    }
    const auto key = previewDayKey(day_->rows(), parts_.audition);
    previewDay_->setText(qs(key.title));
    previewDay_->setEnabled(key.enabled);
    codePrompt_->setVisible(parts_.page.askingCode);
    if (parts_.page.askingCode && parts_.lock && !codeSheet_) {
        // The window's setup-code sheet; the pending add or delete follows a right code.
        codeSheet_ = new CodeEntrySheet(*parts_.lock, {}, this);
        codeSheet_->setAttribute(Qt::WA_DeleteOnClose);
        connect(codeSheet_, &QDialog::finished, this, [this] { codeSheetClosed(); });
        codeSheet_->open();
    }
    openSheet();
    if (parts_.page.confirmDelete) {
        confirmText_->setText(qs(parts_.page.confirmTitle()));
        if (!confirm_->isVisible())
            confirm_->open();
    } else if (confirm_->isVisible()) {
        const QSignalBlocker block(confirm_); // already answered
        confirm_->hide();
    }
    if (inspector_)
        inspector_->reload();
}

void ScheduleView::showInspector()
{
    delete columnContent_;
    columnContent_ = nullptr;
    inspector_ = nullptr;
    inspectorModel_.reset();
    bulkModel_.reset();
    const bool locked = parts_.locked && parts_.locked();
    switch (parts_.page.inspector()) {
    case SchedulePageModel::Inspector::single: {
        inspectorModel_ = std::make_unique<CueInspectorModel>(parts_.store, parts_.app, parts_.audition,
                                                              parts_.calendar, parts_.clock, *parts_.page.selectedCue);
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
        bulkModel_ = std::make_unique<BulkScheduleModel>(parts_.store, parts_.page.bulkIDs(), locked);
        auto* bulk = new BulkScheduleInspector(*bulkModel_);
        connect(bulk, &BulkScheduleInspector::deleteRequested, this, [this] { requestDelete(parts_.page.bulkIDs()); });
        columnContent_ = bulk;
        break;
    }
    case SchedulePageModel::Inspector::nothing:
        columnContent_ = label(QStringLiteral("No schedule selected"), nullptr);
        break;
    }
    column_->addWidget(columnContent_);
}

void ScheduleView::requestDelete(std::set<QUuid> ids)
{
    parts_.page.requestDelete(std::move(ids));
    refresh();
}

} // namespace orvane
