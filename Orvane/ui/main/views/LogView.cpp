/*
 * Shows one day's log entries as a selectable list under a toolbar with search, filter, day and
 * export. Edits in the toolbar go to the model, and the model's signals come back to refresh the
 * controls and rows, or to build a new list when the list's identity changes. The selection and
 * the map from row id to model index live in the view, so they outlast any single list widget. The
 * header and the rows go through the same column helpers, which keeps them aligned.
 */
#include "Orvane/ui/main/views/LogView.h"

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/main/LogPageModel.h"
#include "Orvane/ui/main/views/Lamps.h"
#include "Orvane/ui/main/views/ListStyles.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>

#include <algorithm>

namespace orvane {

namespace {

// Every column but the last has one width on every row and in the header, so each column
// starts at the same x all the way down; the Detail column takes the rest of the row.
constexpr int kColumnWidths[] = {90, 280, 120, 0};

// The outcome column fits the widest outcome capsule.
int outcomeWidth()
{
    // Measured once, on first use, from real pills, so a QApplication must exist by then. The bad
    // tone is used because its triangle makes the widest pill; 110 is the lower limit.
    static const int width = [] {
        int widest = 110;
        for (const char* text : {"blocked \u00B7 emergency tone", "skipped \u00B7 late", "interrupted"})
            widest = std::max(widest, OutcomePill(QString::fromUtf8(text), LogRow::Tone::bad).sizeHint().width());
        return widest;
    }();
    return width;
}

QLabel* secondary(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,140)"));
    // Caps the text at two lines, plus 2 points of slack, so that a long text cannot outgrow the
    // fixed row height.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
    return label;
}

// Columns 0 to 2 take their width from the table, 3 from outcomeWidth() and 4 the remainder. With
// the margin of 8 and gaps of 16, TRIGGER starts at 8 + 90 + 16 + 280 + 16 = 410 in the header and
// in every row.
void place(QHBoxLayout* layout, QWidget* cell, int column)
{
    if (column == 4) {
        // Wraps at the width the row leaves it, not at its own idea of a width.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(cell, 1, Qt::AlignVCenter);
        return;
    }
    cell->setFixedWidth(column == 3 ? outcomeWidth() : kColumnWidths[column]);
    layout->addWidget(cell, 0, Qt::AlignVCenter | Qt::AlignLeft);
}

QHBoxLayout* columns(QWidget* owner)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setSpacing(16);
    layout->setContentsMargins(8, 8, 8, 8);
    return layout;
}

} // namespace

QWidget* LogView::makeRow(const LogRow& row, const Calendar& calendar, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = columns(widget);
    auto* time = new QLabel(QString::fromStdString(calendar.formatSkeleton(row.at, "jmmss")));
    time->setObjectName(QStringLiteral("time"));
    time->setStyleSheet(QStringLiteral("color: white"));
    place(layout, time, 0);
    auto* event = new QWidget;
    auto* eventLayout = new QHBoxLayout(event);
    // The indent of a step row lies inside the fixed 280-wide cell: it takes room from the title
    // and leaves the later columns where they are.
    eventLayout->setContentsMargins(row.parentID ? 12 : 0, 0, 0, 0);
    eventLayout->setSpacing(4);
    if (row.parentID) {
        auto* arrow = new QLabel;
        arrow->setPixmap(symbolPixmap(QStringLiteral("arrow.turn.down.right"), QColor(255, 255, 255, 140), 12));
        arrow->setAccessibleName(QStringLiteral("step of"));
        arrow->setObjectName(QStringLiteral("stepArrow"));
        eventLayout->addWidget(arrow);
    }
    auto* title = new QLabel(QString::fromStdString(row.event));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: white"));
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    eventLayout->addWidget(title, 1);
    place(layout, event, 1);
    place(layout, secondary(QString::fromStdString(row.trigger)), 2);
    // The outcome never wraps or cuts: its cell grows past the column's ideal width when needed.
    auto* pill = new OutcomePill(QString::fromStdString(row.outcome), row.tone);
    place(layout, pill, 3);
    place(layout, secondary(QString::fromStdString(row.detail)), 4);
    return widget;
}

LogView::LogView(LogPageModel& model, LogExportDialogs& dialogs, AppLog* log, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setWindowTitle(QStringLiteral("Log"));
    auto* page = new QVBoxLayout(this);
    auto* toolbar = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Search log"));
    toolbar->addWidget(search_, 1);
    toolbar->addWidget(new QLabel(QStringLiteral("Show")));
    filter_ = new QComboBox;
    // The position in the menu is the index into kAllLogFilters; the change handler below relies
    // on that to turn an index back into a filter.
    for (LogFilter f : kAllLogFilters)
        filter_->addItem(QString::fromUtf8(rawValue(f).data(), qsizetype(rawValue(f).size())));
    toolbar->addWidget(filter_);
    day_ = new QDateEdit;
    day_->setCalendarPopup(false);
    day_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // QDateEdit starts at 1752 by default and forces dates into its range, so the limits are
    // widened to let the model's day be shown unchanged.
    day_->setMinimumDate(QDate(1, 1, 1));
    day_->setMaximumDate(QDate(9999, 12, 31));
    day_->setAccessibleName(QStringLiteral("Day"));
    toolbar->addWidget(day_);
    export_ = new QPushButton(QStringLiteral("Export CSV\u2026"));
    export_->setStyleSheet(QStringLiteral("background: rgb(71,71,71); color: white; padding: 4px 10px;"));
    toolbar->addWidget(export_);
    page->addLayout(toolbar);

    content_ = new QVBoxLayout;
    page->addLayout(content_, 1);
    empty_ = new QLabel;
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    content_->addWidget(empty_);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setSearch(text); });
    // The connections are made after the menu is filled, since adding the first item already
    // changes the current index. An index of -1, which means no choice, is ignored.
    connect(filter_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < int(kAllLogFilters.size()))
            model_.setFilter(kAllLogFilters[std::size_t(index)]);
    });
    connect(day_, &QDateEdit::dateChanged, this, [this](QDate date) {
        model_.setDay(CalendarDay{date.year(), date.month(), date.day()});
    });
    connect(export_, &QPushButton::clicked, this, &LogView::exportCSVRequested);
    // The button only emits the signal, and this connection does the export, so emitting the
    // signal by other means exports too. The dialogs and the log are not owned and must outlive
    // the view; the log may be null and is passed on as it is.
    connect(this, &LogView::exportCSVRequested, this, [this, &dialogs, log] { model_.exportCSV(dialogs, log); });
    // A new identity drops the selection and the whole list widget, while rowsChanged below keeps
    // both and only replaces the items.
    connect(&model_, &LogPageModel::listIdentityChanged, this, [this] {
        selection_.reset();
        rebuildList();
    });
    connect(&model_, &LogPageModel::rowsChanged, this, [this] {
        syncControls();
        refreshRows();
    });
    syncControls();
    rebuildList();
}

LogView::~LogView() = default;

// Copies the model's state into the toolbar. The blockers keep these writes from reaching the
// change handlers, which would send them back to the model as if the user had made them.
void LogView::syncControls()
{
    const QSignalBlocker a(search_), b(filter_), c(day_);
    // Setting a text moves the cursor to the end, so an equal text is left alone; otherwise a
    // refresh during typing would make the cursor jump.
    if (search_->text() != model_.search())
        search_->setText(model_.search());
    // Uses the enum value as the menu position, so the LogFilter values must run from 0 in the
    // order of kAllLogFilters.
    filter_->setCurrentIndex(int(model_.filter()));
    day_->setDate(QDate(model_.day().year, model_.day().month, model_.day().day));
}

void LogView::rebuildList()
{
    if (list_) {
        content_->removeWidget(list_);
        // Deletion waits for the event loop, so a call that is still running inside the old list
        // can finish first.
        list_->deleteLater();
        list_ = nullptr;
    }
    SelectableRowsSpec spec;
    spec.selection = {[this] { return selection_; }, [this](const std::optional<QString>& s) { selection_ = s; }};
    spec.row = [this](const RowId& id) -> QWidget* {
        const auto found = rowIndex_.find(id);
        // An id that is unknown, or whose index lies past the model's current rows, gets a blank
        // widget instead of an out-of-range read.
        if (found == rowIndex_.end() || found->second >= model_.rows().size())
            return new QWidget;
        return makeRow(model_.rows()[found->second], model_.calendar());
    };
    spec.header = [] {
        auto* header = new QWidget;
        auto* headerLayout = columns(header);
        const char* captions[] = {"TIME", "EVENT", "TRIGGER", "OUTCOME", "DETAIL"};
        for (int i = 0; i < 5; ++i)
            place(headerLayout, View::columnHeaderLabel(QString::fromLatin1(captions[i])), i);
        return header;
    };
    spec.rowHeight = 44;
    // The focus id has the same brace-free form as the row ids but no suffix, so with repeated ids
    // it means the first such row.
    if (model_.focus())
        spec.initialScrollID = model_.focus()->toString(QUuid::WithoutBraces);
    list_ = new SelectableRows(std::move(spec));
    content_->insertWidget(0, list_, 1);
    refreshRows();
}

// Rebuilds the id map before handing the ids to the list, because the list's row callback looks
// them up there. The selection is left as it is.
void LogView::refreshRows()
{
    rowIndex_.clear();
    std::vector<RowId> ids;
    std::map<QString, int> seen;
    const auto& rows = model_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QString id = rows[i].id.toString(QUuid::WithoutBraces);
        // Stored ids are not unique: a repeated one gets a suffix so each row keeps its own.
        if (const int n = seen[id]++; n > 0)
            id += QStringLiteral("/%1").arg(n);
        rowIndex_[id] = i;
        ids.push_back(id);
    }
    if (list_) {
        list_->setItems(std::move(ids));
        list_->setVisible(!rows.empty());
    }
    empty_->setVisible(rows.empty());
    // The label shows rich text, so the description is escaped to keep characters such as <
    // visible as typed.
    empty_->setText(QStringLiteral("<b>Nothing logged</b><br>") + model_.emptyDescription().toHtmlEscaped());
}

} // namespace orvane
