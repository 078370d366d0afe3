/*
 * Builds the panels shown for several selected announcements or sequences. The announcement panel
 * keeps the selected ids and, on each refresh(), looks them up in the store and builds its rows,
 * header and delete title anew. Its loudness and chime controls write to the store directly
 * through the shared bulk functions, while deletion is left to the caller's function. The sequence
 * panel is simpler: it receives a count and a delete function and never touches the store.
 */
#include "Orvane/ui/library/views/BulkInspectors.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/ui/kit/ChimePicker.h"
#include "Orvane/ui/library/BulkAnnouncements.h"
#include "Orvane/ui/library/views/LibrarySheetParts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

const char* const kSelectionHelp =
    "Ctrl-click adds or removes a row, Shift-click selects a range, Ctrl+A selects all, Delete deletes.";

// A grouped section with a header; its vertical box.
QVBoxLayout* section(QVBoxLayout* page, QLabel* header = nullptr)
{
    // The box takes ownership of its layout, and the page's widget takes the box, so the returned
    // pointer is good for as long as the box lives. A header, when given, is item 0.
    auto* box = new QGroupBox;
    auto* layout = new QVBoxLayout(box);
    if (header)
        layout->addWidget(header);
    page->addWidget(box);
    return layout;
}

QPushButton* destructiveButton(const std::string& title)
{
    auto* button = new QPushButton(QString::fromStdString(title));
    button->setStyleSheet(QStringLiteral("color: rgb(230,60,50);"));
    return button;
}

} // namespace

BulkAnnouncementInspector::BulkAnnouncementInspector(LibraryStore& store, std::set<QUuid> ids, ChimeSource* chimes,
                                                     std::function<void(const std::set<QUuid>&)> onDelete,
                                                     QWidget* parent)
    : QWidget(parent), store_(store), ids_(std::move(ids))
{
    auto* page = new QVBoxLayout(this);
    header_ = new QLabel;
    header_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    rows_ = section(page, header_);

    auto* loudness = section(page);
    match_ = new QPushButton(QStringLiteral("Match Loudness"));
    match_->setToolTip(QStringLiteral("Every announcement already plays at the house loudness; this clears each "
                                      "one's Extra gain so these sound equally loud"));
    connect(match_, &QPushButton::clicked, this, [this] {
        // matchLoudness() returns the text for the note. The refresh follows because the rows show
        // values that the call may have changed.
        showCaption(note_, QString::fromStdString(matchLoudness(store_, ids_)));
        refresh();
    });
    loudness->addWidget(match_, 0, Qt::AlignLeft);
    note_ = captionLabel();
    note_->hide();
    loudness->addWidget(note_);
    loudness->addWidget(captionLabel(QStringLiteral(
        "Each announcement is measured when it comes in and played at the same loudness, whatever the file's level "
        "(the Loudness column shows the file). Extra gain is the only thing that makes one louder or quieter; Match "
        "Loudness sets it back to 0 for all of these.")));

    if (chimes) {
        ChimePicker::Options options;
        options.title = QStringLiteral("Chime for all");
        // The picker holds no value of its own for the selection: it asks for the common chime and
        // writes a choice to the whole set through these two functions.
        options.selection = {[this] { return commonChime(store_, ids_); },
                             [this](const std::optional<ChimeChoice>& c) { setCommonChime(store_, ids_, c); }};
        options.allowsDefault = true;
        options.allowsEmergency = false;
        options.titleAbove = true; // the whole row for the choice, within the column's width
        chime_ = new ChimePicker(chimes, std::move(options));
        fitToChoices(*chime_->comboBox());
        section(page)->addWidget(chime_);
    }

    auto* removal = section(page);
    // Made without a title; the refresh() at the end of the constructor sets it from the number of
    // announcements found.
    delete_ = destructiveButton({});
    connect(delete_, &QPushButton::clicked, this, [this, onDelete = std::move(onDelete)] {
        if (onDelete)
            onDelete(ids_); // the whole set, also ids that name no announcement
    });
    removal->addWidget(delete_, 0, Qt::AlignLeft);
    removal->addWidget(captionLabel(QString::fromUtf8(kSelectionHelp)));
    page->addStretch(1);
    refresh();
}

void BulkAnnouncementInspector::refresh()
{
    // The counts below come from the announcements found and not from ids_.size(), so the header,
    // the delete title and the rows agree with one another.
    const auto selected = bulkSelection(store_, ids_);
    header_->setText(QString::fromStdString(bulkHeader(selected.size())));
    delete_->setText(QString::fromStdString(bulkDeleteTitle(selected.size())));
    // Item 0 is the header and has to stay. Taking an item moves the later ones down, so index 1
    // is the next row each time: with three rows the count goes 4, 3, 2, 1 and the loop ends.
    while (rows_->count() > 1) {
        auto* item = rows_->takeAt(1);
        if (auto* row = item->layout()) {
            // Taking a cell out of a layout does not delete its widget. The labels belong to the
            // group box and would stay visible under the new rows, so each is deleted before the
            // cell that points to it.
            while (auto* cell = row->takeAt(0)) {
                delete cell->widget();
                delete cell;
            }
        }
        delete item; // the row's layout itself
    }
    for (const auto& a : selected) {
        auto* row = new QHBoxLayout;
        // The stretch gives the title the spare width and pushes the value to the right edge.
        row->addWidget(new QLabel(QString::fromStdString(a->title)), 1);
        auto* value = new QLabel(QString::fromStdString(bulkRowValue(*a)));
        value->setStyleSheet(QStringLiteral("color: gray;"));
        row->addWidget(value);
        rows_->addLayout(row);
    }
    if (chime_)
        chime_->refresh();
}

std::vector<std::pair<QString, QString>> BulkAnnouncementInspector::rowTexts() const
{
    std::vector<std::pair<QString, QString>> out;
    // Starts at 1 to pass the header. The casts are unchecked and count on the shape refresh()
    // gives each row, a title label followed by a value label; a change to the rows has to be made
    // here as well.
    for (int i = 1; i < rows_->count(); ++i) {
        auto* row = rows_->itemAt(i)->layout();
        out.emplace_back(static_cast<QLabel*>(row->itemAt(0)->widget())->text(),
                         static_cast<QLabel*>(row->itemAt(1)->widget())->text());
    }
    return out;
}

// The count is fixed at construction and there is no refresh, so a selection of another size needs
// a new panel.
BulkSequenceInspector::BulkSequenceInspector(int count, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
{
    auto* page = new QVBoxLayout(this);
    auto* header = new QLabel(QString::fromStdString(bulkSequenceHeader(count)));
    header->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* box = section(page, header);
    delete_ = destructiveButton(bulkSequenceDeleteTitle(count));
    connect(delete_, &QPushButton::clicked, this, [onDelete = std::move(onDelete)] {
        if (onDelete)
            onDelete();
    });
    box->addWidget(delete_, 0, Qt::AlignLeft);
    box->addWidget(captionLabel(QString::fromUtf8(kSelectionHelp)));
    page->addStretch(1);
}

} // namespace orvane
