#include "Orvane/ui/library/views/LibraryView.h"

#include "Orvane/base/DurationText.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/library/AnnouncementInspectorModel.h"
#include "Orvane/ui/library/BulkAnnouncements.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/SequenceEditing.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace orvane {

namespace {

struct Column {
    const char* caption;
    std::optional<LibrarySort> key;
    int width; // 0: takes the free width
};

const std::vector<Column>& announcementColumns()
{
    static const std::vector<Column> columns{
        {"TITLE", LibrarySort::title, 0},        {"LENGTH", LibrarySort::length, 50},
        {"LOUDNESS", LibrarySort::loudness, 90}, {"CHIME", LibrarySort::chime, 120},
        {"SOURCE", LibrarySort::source, 120},    {"LAST PLAYED", LibrarySort::played, 90}};
    return columns;
}

const std::vector<Column>& sequenceColumns()
{
    static const std::vector<Column> columns{{"SEQUENCE", LibrarySort::title, 0},
                                             {"LENGTH", LibrarySort::length, 60},
                                             {"CHIME", LibrarySort::chime, 120},
                                             {"USED BY", std::nullopt, 130},
                                             {"LAST PLAYED", LibrarySort::played, 90}};
    return columns;
}

void place(QHBoxLayout* row, QWidget* cell, int width)
{
    if (width > 0)
        cell->setFixedWidth(width);
    row->addWidget(cell, width > 0 ? 0 : 1);
}

QLabel* cellLabel(const std::string& text, bool secondary = false)
{
    auto* label = new QLabel(QString::fromStdString(text));
    if (secondary)
        label->setStyleSheet("color: rgba(255,255,255,150);");
    return label;
}

} // namespace

LibraryView::LibraryView(LibraryPageModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setPlaceholderText("Search");
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.setSearch(text.toStdString());
        reload();
    });
    filters_ = new QWidget;
    new QHBoxLayout(filters_);
    count_ = new QLabel;
    top->addWidget(search_, 1);
    top->addWidget(filters_);
    top->addStretch();
    top->addWidget(count_);
    layout->addLayout(top);
    listBox_ = new QVBoxLayout;
    layout->addLayout(listBox_, 1);
    empty_ = new QLabel;
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    layout->addWidget(empty_);
    setAcceptDrops(true);
    reload();
}

void LibraryView::reload()
{
    const bool sequences = model_.showSequences();
    // Filter bar.
    auto* filterLayout = static_cast<QHBoxLayout*>(filters_->layout());
    while (auto* item = filterLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& [raw, label] : filterSegments(sequences)) {
        auto* button = new QPushButton(QString::fromStdString(label));
        button->setCheckable(true);
        button->setChecked(model_.filterRaw() == raw);
        connect(button, &QPushButton::clicked, this, [this, raw] {
            model_.setFilterRaw(raw);
            reload();
        });
        filterLayout->addWidget(button);
    }
    count_->setText(QString::fromStdString(model_.countText()));

    // The list.
    std::vector<RowId> ids;
    if (sequences)
        for (const auto& s : model_.listedSequences())
            ids.push_back(s->id.toString(QUuid::WithoutBraces));
    else
        for (const auto& a : model_.listedAnnouncements())
            ids.push_back(a->id.toString(QUuid::WithoutBraces));
    if (rows_) {
        // Deleted later: a click inside the old list may be what asked for the reload.
        listBox_->removeWidget(rows_);
        rows_->hide();
        rows_->deleteLater();
    }
    SelectableRowsSpec spec;
    spec.items = std::move(ids);
    spec.selection = {[this, sequences]() -> std::optional<RowId> {
                          const auto& id = sequences ? model_.sequenceSelection : model_.selection;
                          return id ? std::optional(id->toString(QUuid::WithoutBraces)) : std::nullopt;
                      },
                      [this, sequences](const std::optional<RowId>& id) {
                          auto& target = sequences ? model_.sequenceSelection : model_.selection;
                          target = id ? std::optional(QUuid(*id)) : std::nullopt;
                          emit selectionChanged();
                      }};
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
    spec.onDuplicate = [this, sequences](const RowId& id) {
        sequences ? model_.duplicateSequence(QUuid(id)) : model_.duplicateAnnouncement(QUuid(id));
        reload();
        emit selectionChanged();
    };
    spec.header = [this] { return makeHeader(); };
    spec.row = [this](const RowId& id) { return makeRow(id); };
    rows_ = new SelectableRows(std::move(spec));
    listBox_->addWidget(rows_);

    // The note of an empty library; a search that matches nothing shows an empty list.
    const bool none = model_.totalCount() == 0;
    empty_->setText(!none           ? QString()
                        : sequences ? QStringLiteral("No Sequences\nA sequence plays several announcements in order, "
                                                     "as one: a welcome, the anthem when the color guard is ready, "
                                                     "then a thank-you.")
                                    : QStringLiteral("No Announcements\nImport audio files, record, or generate from "
                                                     "text. You can also drop files here."));
    empty_->setVisible(none);
    rows_->setVisible(!none);
}

void LibraryView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!model_.showSequences() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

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

QWidget* LibraryView::makeHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setSpacing(16);
    row->setContentsMargins(0, 0, 0, 0);
    for (const auto& column : model_.showSequences() ? sequenceColumns() : announcementColumns()) {
        QWidget* cell = nullptr;
        if (column.key) {
            QString caption = column.caption;
            if (model_.sortKey() == *column.key)
                caption += model_.ascending() ? " \u25B4" : " \u25BE";
            auto* button = new QPushButton(caption);
            button->setFlat(true);
            // Captions start where the cells below them start.
            button->setStyleSheet("QPushButton { text-align: left; padding: 0; border: none; }");
            button->setToolTip(QString::fromStdString(sortHeaderHelp(column.caption)));
            connect(button, &QPushButton::clicked, this, [this, key = *column.key] {
                model_.clickSortHeader(key);
                reload();
            });
            cell = button;
        } else {
            cell = new QLabel(column.caption);
        }
        place(row, cell, column.width);
    }
    return header;
}

QWidget* LibraryView::makeRow(const QString& id)
{
    auto* widget = new QWidget;
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this,
            [this, widget, id, sequence = model_.showSequences()](const QPoint& at) {
                if (!rowMenu)
                    return;
                QMenu menu;
                rowMenu(menu, QUuid(id), sequence);
                menu.exec(widget->mapToGlobal(at));
            });
    auto* row = new QHBoxLayout(widget);
    row->setSpacing(16);
    row->setContentsMargins(0, 0, 0, 0);
    const Calendar calendar = Calendar::current();
    const auto now = std::chrono::system_clock::now();
    if (model_.showSequences()) {
        const auto s = model_.selectedSequence() && model_.selectedSequence()->id == QUuid(id)
            ? model_.selectedSequence()
            : findSelected(model_.listedSequences(), QUuid(id));
        if (!s)
            return widget;
        const auto& columns = sequenceColumns();
        place(row, cellLabel(s->title), columns[0].width);
        place(row, cellLabel(formatMinutesSeconds(model_.lengthOf(*s))), columns[1].width);
        place(row,
              cellLabel(chimeLabelText(s->chimeRaw ? std::optional(ChimeChoice::parse(*s->chimeRaw)) : std::nullopt)),
              columns[2].width);
        place(row, cellLabel(sequenceUsedByText(*s, model_.store()), true), columns[3].width);
        place(row, cellLabel(lastPlayedText(s->lastPlayedAt, now, calendar), true), columns[4].width);
        return widget;
    }
    const auto a = findSelected(model_.listedAnnouncements(), QUuid(id));
    if (!a)
        return widget;
    const auto& columns = announcementColumns();
    place(row, cellLabel(a->title), columns[0].width);
    place(row, cellLabel(formatMinutesSeconds(a->duration)), columns[1].width);
    place(row, cellLabel(loudnessCellText(*a, false)), columns[2].width);
    place(row,
          cellLabel(chimeLabelText(a->chimeOverrideRaw ? std::optional(ChimeChoice::parse(*a->chimeOverrideRaw))
                                                       : std::nullopt)),
          columns[3].width);
    place(row, cellLabel(sourceCellText(*a), true), columns[4].width);
    place(row, cellLabel(lastPlayedText(a->lastPlayedAt, now, calendar), true), columns[5].width);
    return widget;
}

} // namespace orvane
