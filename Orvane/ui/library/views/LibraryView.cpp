/*
 * Builds the library page's list area and keeps it in step with the page model. The constructor
 * makes the search field, the count and the empty state once; reload() then replaces the filter
 * buttons and the whole rows widget with fresh ones read from the model. Clicks and keys go the
 * other way: a callback writes to the model first, and reload() runs afterwards where the list
 * itself changes. Rows are known by their UUID as text without braces, turned back into a QUuid
 * wherever the model is called. selectionChanged tells the owner to look at the model's selection
 * again.
 */
#include "Orvane/ui/library/views/LibraryView.h"

#include "Orvane/base/DurationText.h"
#include "Orvane/base/QtText.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/kit/ColumnLayout.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/Readout.h"
#include "Orvane/ui/kit/Segments.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/kit/WaveformView.h"
#include "Orvane/ui/library/AnnouncementInspectorModel.h"
#include "Orvane/ui/library/BulkAnnouncements.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/SequenceEditing.h"
#include "Orvane/ui/library/views/LibraryCells.h"
#include "Orvane/ui/main/views/Lamps.h"
#include "Orvane/ui/main/views/ListStyles.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <chrono>

namespace orvane {

namespace {

// Worked out from the application palette at each call, so widgets built after a palette change
// get the new colour.
QColor secondary()
{
    return withOpacity(QApplication::palette().color(QPalette::WindowText), 0.6);
}

ClippedText* cellText(const std::string& text, bool dim = false, int lines = 1)
{
    return new ClippedText(qs(text), QApplication::font(),
                           dim ? secondary() : QApplication::palette().color(QPalette::WindowText), lines);
}

ClippedText* titleText(const std::string& text)
{
    QFont font = QApplication::font();
    font.setWeight(QFont::DemiBold);
    return new ClippedText(qs(text), font, QApplication::palette().color(QPalette::WindowText), 2);
}

// An absent raw value stays nullopt and never reaches the parser, so ChimeLabel can tell "nothing
// stored" from a stored choice.
std::optional<ChimeChoice> chimeOf(const std::optional<std::string>& raw)
{
    return raw ? std::optional(ChimeChoice::parse(*raw)) : std::nullopt;
}

// One height serves all rows of a list, whatever a row holds. Sequence rows get 4 more because a
// steps summary sits under their title.
constexpr int kAnnouncementRowHeight = 48;
constexpr int kSequenceRowHeight = 52;

} // namespace

LibraryView::LibraryView(LibraryPageModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setClearButtonEnabled(true);
    // textEdited fires for the operator's edits and not for setText(). The field lies outside what
    // reload() rebuilds, so focus and cursor stay while the rows change under it.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.setSearch(text.toStdString());
        reload();
    });
    filters_ = new QWidget;
    auto* filterRow = new QHBoxLayout(filters_);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(4);
    count_ = new QLabel;
    // As wide as its longest text, so the search field and the filters never move when it changes.
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("00000 announcements")));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150);"));
    top->addWidget(search_, 1);
    top->addWidget(filters_);
    top->addWidget(count_);
    layout->addLayout(top);

    // The list, or the empty library's state in its place.
    auto* listArea = new QWidget;
    // A stacked layout shows one page at a time. The empty state stays in it for good, while the
    // rows page is swapped by each reload().
    listBox_ = new QStackedLayout(listArea);
    emptyState_ = new QWidget;
    auto* empty = new QVBoxLayout(emptyState_);
    // The spare height is split 1 to 2 between this stretch and the last one: with 300 pixels to
    // spare, 100 go above the title and 200 below the button.
    empty->addStretch(1);
    emptyTitle_ = new QLabel;
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyTitle_->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    emptyText_ = new QLabel;
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    emptyText_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150);"));
    newSequence_ = new QPushButton(QStringLiteral("New Sequence"));
    connect(newSequence_, &QPushButton::clicked, this, &LibraryView::newSequenceRequested);
    empty->addWidget(emptyTitle_);
    empty->addWidget(emptyText_);
    empty->addSpacing(8);
    empty->addWidget(newSequence_, 0, Qt::AlignHCenter);
    empty->addStretch(2);
    listBox_->addWidget(emptyState_);
    layout->addWidget(listArea, 1);
    // Without this the widget gets no drag or drop events at all.
    setAcceptDrops(true);
    // Needs the filter row, the count, the stack and the empty state's labels, so it comes last.
    // After it rows_ is set.
    reload();
}

// Reads which list is shown once at the top and uses that answer throughout, including in the
// callbacks handed to the new rows. They therefore keep writing to the list they were built for,
// even if the model has switched to the other one before the old rows are gone.
void LibraryView::reload()
{
    const bool sequences = model_.showSequences();
    search_->setPlaceholderText(qs(model_.searchPrompt()));
    // Filter bar: the segment on is lit.
    auto* filterLayout = static_cast<QHBoxLayout*>(filters_->layout());
    while (auto* item = filterLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& [raw, label] : filterSegments(sequences)) {
        auto* button = new QPushButton(qs(label), filters_);
        styleLitWhenChecked(*button);
        // The lit segment comes from the model and not from the button clicked: after a reload it
        // is the one whose raw value equals filterRaw().
        button->setChecked(model_.filterRaw() == raw);
        connect(button, &QPushButton::clicked, this, [this, raw] {
            model_.setFilterRaw(raw);
            reload();
        });
        filterLayout->addWidget(button);
    }
    count_->setText(qs(model_.countText()));
    // The list.
    std::vector<RowId> ids;
    // Ids are taken in the order the model lists them, already searched, filtered and sorted, and
    // that is the order handed to the rows.
    if (sequences)
        for (const auto& s : model_.listedSequences())
            ids.push_back(s->id.toString(QUuid::WithoutBraces));
    else
        for (const auto& a : model_.listedAnnouncements())
            ids.push_back(a->id.toString(QUuid::WithoutBraces));
    if (rows_) {
        // Deleted later: a click inside the old list may be what asked for the reload.
        listBox_->removeWidget(rows_);
        // The old rows live until the event loop deletes them, and leaving the layout does not
        // hide them, so they would show through until then.
        rows_->hide();
        rows_->deleteLater();
    }
    SelectableRowsSpec spec;
    spec.items = std::move(ids);
    // The main selection, read from and written straight to the model. Writing does not rebuild
    // the list, so the rows the operator is clicking in stay in place; the signal lets the owner
    // follow.
    spec.selection = {[this, sequences]() -> std::optional<RowId> {
                          const auto& id = sequences ? model_.sequenceSelection : model_.selection;
                          return id ? std::optional(id->toString(QUuid::WithoutBraces)) : std::nullopt;
                      },
                      [this, sequences](const std::optional<RowId>& id) {
                          auto& target = sequences ? model_.sequenceSelection : model_.selection;
                          target = id ? std::optional(QUuid(*id)) : std::nullopt;
                          emit selectionChanged();
                      }};
    // The further rows of a multiple selection, kept in the model apart from the main one. The
    // setter replaces the whole set: going from {a, b} to {b, c} clears it first, so a does not
    // linger.
    spec.more = Binding<RowIdSet>{[this, sequences] {
                                      RowIdSet out;
                                      for (const auto& id : sequences ? model_.moreSequences : model_.moreSelected)
                                          out.insert(id.toString(QUuid::WithoutBraces));
                                      return out;
                                  },
                                  [this, sequences](const RowIdSet& ids) {
                                      auto& target = sequences ? model_.moreSequences : model_.moreSelected;
                                      target.clear();
                                      for (const auto& id : ids)
                                          target.insert(QUuid(id));
                                      emit selectionChanged();
                                  }};
    // requestDelete takes announcement ids first and sequence ids second; the set for the list not
    // shown is left empty. It is a request: the model holds it as a pending delete until it is
    // confirmed or cancelled.
    spec.onDelete = [this, sequences](const RowIdSet& ids) {
        std::set<QUuid> chosen;
        for (const auto& id : ids)
            chosen.insert(QUuid(id));
        sequences ? model_.requestDelete({}, chosen) : model_.requestDelete(chosen, {});
        reload();
        emit selectionChanged();
    };
    spec.onActivate = [this, sequences](const RowId& id) {
        sequences ? model_.previewSequence(QUuid(id)) : model_.previewAnnouncement(QUuid(id));
    };
    // The copy appears once the list is rebuilt, hence reload() before the signal: whoever handles
    // it finds the rows and the model in agreement.
    spec.onDuplicate = [this, sequences](const RowId& id) {
        sequences ? model_.duplicateSequence(QUuid(id)) : model_.duplicateAnnouncement(QUuid(id));
        reload();
        emit selectionChanged();
    };
    spec.header = [this] { return makeHeader(); };
    // Rows are built from their id when asked for, reading the model at that moment rather than
    // values stored here.
    spec.row = [this](const RowId& id) { return makeRow(id); };
    spec.rowHeight = sequences ? kSequenceRowHeight : kAnnouncementRowHeight;
    rows_ = new SelectableRows(std::move(spec));
    // The layout gives the new rows their parent, and with it their owner.
    listBox_->addWidget(rows_);

    // The state of an empty library in place of the list; a search that matches nothing shows
    // an empty list.
    const bool none = model_.totalCount() == 0;
    // Both texts are set on each reload because the same two labels serve both lists.
    emptyTitle_->setText(sequences ? QStringLiteral("No Sequences") : QStringLiteral("No Announcements"));
    emptyText_->setText(sequences ? QStringLiteral("A sequence plays several announcements in order, as one: a "
                                                   "welcome, the anthem when the color guard is ready, then a "
                                                   "thank-you.")
                                  : QStringLiteral("Import audio files, record, or generate from text. You can "
                                                   "also drop files here."));
    newSequence_->setVisible(sequences);
    // The page is chosen explicitly, as removing the old rows made the stack pick a page by
    // itself. The test uses the total and not the listed count: with 12 announcements and a search
    // matching none, the list with its headers stays.
    listBox_->setCurrentWidget(none ? emptyState_ : static_cast<QWidget*>(rows_));
}

// A drag not accepted here brings no drop. Only the presence of URLs is checked at this point;
// whether they are local files is sorted out in dropEvent.
void LibraryView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!model_.showSequences() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Keeps the local files and passes over other URLs: two files dragged along with a web link import
// as two. If nothing is left, or sequences are shown, the model is not called.
void LibraryView::dropEvent(QDropEvent* event)
{
    std::vector<std::filesystem::path> files;
    for (const auto& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
    if (model_.showSequences() || files.empty())
        return;
    event->acceptProposedAction();
    model_.importDropped(std::move(files)); // one run for the whole drop
}

// Builds the header cells from the same column list that makeRow() uses, so each header stands
// over its cells. Columns with a key become sort buttons, the others plain labels.
QWidget* LibraryView::makeHeader()
{
    auto* header = new QWidget;
    auto* line = columnLine(header);
    const auto sorted = model_.sortKey();
    for (const auto& column : model_.showSequences() ? sequenceColumns(sorted) : announcementColumns(sorted)) {
        QWidget* cell = nullptr;
        if (column.key) {
            auto* button = sortHeaderButton(column.caption, model_.sortKey() == *column.key, model_.ascending());
            // The key is copied into the handler, as the column it comes from is gone once the
            // loop ends. The model decides what a click does to key and direction; the reload then
            // draws a new header from its answer.
            connect(button, &QPushButton::clicked, this, [this, key = *column.key] {
                model_.clickSortHeader(key);
                reload();
            });
            cell = button;
        } else {
            cell = View::columnHeaderLabel(QString::fromUtf8(column.caption));
        }
        addColumn(line, cell, column.frame);
    }
    return header;
}

// Builds one row for the list currently shown. Cells are added by index into the column list, so
// their order here must match sequenceColumns() or announcementColumns(); a cell given another
// index's frame would no longer line up with its header.
QWidget* LibraryView::makeRow(const QString& id)
{
    auto* widget = new QWidget;
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this,
            [this, widget, id, sequence = model_.showSequences()](const QPoint& at) {
                // Checked when the menu is asked for and not when the row is built: the
                // constructor already makes rows before the page has had a chance to set rowMenu.
                if (!rowMenu)
                    return;
                QMenu menu;
                rowMenu(menu, QUuid(id), sequence);
                // Blocks until the menu closes, which is why the menu can live on the stack; the
                // chosen action runs before this returns.
                menu.exec(widget->mapToGlobal(at));
            });
    auto* line = columnLine(widget);
    const Calendar calendar = Calendar::current();
    const auto now = std::chrono::system_clock::now();
    if (model_.showSequences()) {
        // Looked up among the listed sequences by id. If it is no longer there, the row comes back
        // blank instead of failing.
        const auto s = findSelected(model_.listedSequences(), QUuid(id));
        if (!s)
            return widget;
        const auto columns = sequenceColumns(model_.sortKey());
        // Title with the symbol, the steps summary under it.
        auto* first = new QWidget;
        auto* stack = new QVBoxLayout(first);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(5);
        auto* symbol = new QLabel;
        symbol->setObjectName(QStringLiteral("list.bullet"));
        symbol->setPixmap(symbolPixmap(QStringLiteral("list.bullet"), secondary(), 13));
        // Aligned to the top so the symbol stays beside the first line when the title wraps to
        // two.
        heading->addWidget(symbol, 0, Qt::AlignTop);
        auto* title = titleText(s->title);
        title->setObjectName(QStringLiteral("title"));
        heading->addWidget(title, 1);
        stack->addLayout(heading);
        auto* summary =
            new ClippedText(qs(stepsSummary(*s, model_.store())), kitFont(11, QFont::Normal), secondary(), 1);
        summary->setObjectName(QStringLiteral("summary"));
        stack->addWidget(summary);
        addColumn(line, first, columns[0].frame);
        addColumn(line, new Readout(qs(formatMinutesSeconds(model_.lengthOf(*s))), false), columns[1].frame);
        addColumn(line, new ChimeLabel(chimeOf(s->chimeRaw)), columns[2].frame);
        addColumn(line, cellText(sequenceUsedByText(*s, model_.store()), true, 2), columns[3].frame);
        addColumn(line, cellText(lastPlayedText(s->lastPlayedAt, now, calendar), true), columns[4].frame);
        return widget;
    }
    const auto a = findSelected(model_.listedAnnouncements(), QUuid(id));
    if (!a)
        return widget;
    const auto columns = announcementColumns(model_.sortKey());
    // Asked once, then used for the loudness text, the hot badge and the source cell, so the three
    // agree within a row.
    const bool missing = model_.fileMissing(*a);
    auto* title = titleText(a->title);
    title->setObjectName(QStringLiteral("title"));
    addColumn(line, title, columns[0].frame);
    // The waveform fills its frame, which is its own width: it sits centred in the column.
    auto* wave = new WaveformView(waveformSamples(*a), consoleAmber());
    wave->setObjectName(QStringLiteral("waveform"));
    wave->setFixedHeight(30);
    addColumn(line, wave, columns[1].frame);
    addColumn(line, new Readout(qs(formatMinutesSeconds(a->duration)), false), columns[2].frame);
    auto* loudness = new QWidget;
    auto* loudnessStack = new QVBoxLayout(loudness);
    loudnessStack->setContentsMargins(0, 0, 0, 0);
    loudnessStack->setSpacing(2);
    auto* level = new QLabel(qs(loudnessCellText(*a, missing)));
    level->setObjectName(QStringLiteral("loudness"));
    level->setFont(kitFont(QApplication::font().pointSizeF(), QFont::Normal, KitFontDesign::monospaced));
    loudnessStack->addWidget(level);
    // A missing file gets no badge even when its stored loudness counts as hot.
    if (!missing && isHot(*a))
        loudnessStack->addWidget(new Badge(QStringLiteral("hot"), systemOrange()));
    addColumn(line, loudness, columns[3].frame);
    addColumn(line, new ChimeLabel(chimeOf(a->chimeOverrideRaw)), columns[4].frame);
    QWidget* source = nullptr;
    // The pill takes the place of the source text, so a row with a missing file does not say where
    // its audio came from.
    if (missing) {
        source = new OutcomePill(QStringLiteral("file missing"), LogRow::Tone::bad);
        source->setToolTip(QStringLiteral("The audio file is not in the library's Audio folder"));
    } else
        source = cellText(sourceCellText(*a), true, 2);
    source->setObjectName(QStringLiteral("source"));
    addColumn(line, source, columns[5].frame);
    addColumn(line, cellText(lastPlayedText(a->lastPlayedAt, now, calendar), true), columns[6].frame);
    return widget;
}

} // namespace orvane
