/*
 * Lets the operator choose what one button plays, from a searchable list. Each edit of the search
 * text runs fill(), which asks assignList for the matching rows, keeps them in shown_ and rebuilds
 * the list widget from them. Every list row carries an index into shown_, announcements first and
 * sequences after, and a click turns that index back into the item to hand to onPick_. The list
 * and shown_ must therefore change together. The choice is reported before the dialog accepts;
 * cancelling reports nothing.
 */
#include "Orvane/ui/main/views/AssignSheet.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/ui/kit/ColumnLayout.h"
#include "Orvane/ui/sound/views/ZonePickerRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {
namespace {
// Holds a row's index into the two lists of shown_ taken as one, or -1 for the heading. It is not
// the list's row number, since the heading takes up a row but no index.
constexpr int kItemRole = Qt::UserRole + 1;
}

AssignSheet::AssignSheet(std::int64_t slot, LibraryStore& store, Pick onPick, QWidget* parent)
    : QDialog(parent), slot_(slot), store_(store), onPick_(std::move(onPick))
{
    setWindowTitle(QString("Assign button %1").arg(slot));
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* heading = new QLabel(QString("Assign button %1").arg(slot));
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    column->addWidget(heading);
    search_ = new QLineEdit;
    search_->setPlaceholderText("Search");
    column->addWidget(search_);
    list_ = new QListWidget;
    list_->setMinimumHeight(280);
    column->addWidget(list_);
    // "Plays in": the button's zones, stored at once (nothing shows with one area).
    if (AppModel* app = AppModel::current(); app && &app->store() == &store_) {
        // Made only when the sheet works on the application's own store; over another store, or
        // with no application object, playsIn_ stays null.
        playsIn_ = new ZonePickerRow(*app, ZoneTargetKind::slot, std::to_string(slot));
        column->addWidget(playsIn_);
    }
    auto* buttons = new QHBoxLayout;
    auto* clear = new QPushButton("Clear Button");
    auto* cancel = new QPushButton("Cancel");
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    connect(search_, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        // An empty optional tells the receiver that the button is to hold no item.
        onPick_(std::nullopt);
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* row) {
        const int index = row->data(kItemRole).toInt();
        if (index < 0)
            return;
        // With 3 announcements and 2 sequences, index 2 is the last announcement and index 4 gives
        // sequences[4 - 3], the second sequence, although the heading puts it in list row 5.
        const auto total = static_cast<int>(shown_.announcements.size());
        const AssignRow& picked =
            index < total ? shown_.announcements[index] : shown_.sequences[static_cast<std::size_t>(index - total)];
        onPick_(picked.item);
        accept();
    });
    // The first filling, with an empty search text; it needs list_ and search_ to exist already.
    fill();
}

void AssignSheet::fill()
{
    // Replaced together with the rows below, because the index on an old row would point at the
    // wrong item in the new result.
    shown_ = assignList(store_, search_->text().toStdString());
    list_->clear();
    // The right-hand cells line up down the list: "on N" and the length or step count each in a
    // column as wide as its widest text, right-aligned (the sheet's font has digits of one width).
    const QFontMetrics plain(font());
    const QFontMetrics& figures = plain;
    // Both widths are measured over all rows before any row is built, since each row's cells are
    // fixed to them. With "on 7" and "on 12" in the list, both cells get the width of the wider
    // text.
    int onWidth = 0;
    int detailWidth = 0;
    for (const auto* rows : {&shown_.announcements, &shown_.sequences})
        for (const auto& row : *rows) {
            if (row.onSlot)
                onWidth = std::max(onWidth, plain.horizontalAdvance(QString("on %1").arg(*row.onSlot)));
            detailWidth = std::max(detailWidth, figures.horizontalAdvance(QString::fromStdString(row.detail)));
        }
    const QColor secondary = palette().color(QPalette::Disabled, QPalette::WindowText);
    int index = 0;
    const auto add = [&](const AssignRow& row) {
        // Constructing the item with the list appends it and gives the list ownership.
        auto* item = new QListWidgetItem(list_);
        // The count runs on from the announcements into the sequences, as the same lambda adds
        // both.
        item->setData(kItemRole, index++);
        // The item has no text of its own, because the widget laid over it draws the title; screen
        // readers get the title from here.
        item->setData(Qt::AccessibleTextRole, QString::fromStdString(row.title));
        auto* line = new QWidget;
        line->setAttribute(Qt::WA_TransparentForMouseEvents); // a click picks the list's row
        auto* cells = new QHBoxLayout(line);
        cells->setContentsMargins(6, 3, 6, 3);
        cells->setSpacing(12);
        auto* title = new ClippedText(QString::fromStdString(row.title), font(), palette().color(QPalette::Text));
        title->setObjectName(QStringLiteral("title"));
        // The title's own width is ignored and it takes what the fixed cells leave, so a long
        // title cannot push them out of line.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cells->addWidget(title, 1, Qt::AlignVCenter);
        auto* on = new QLabel(row.onSlot ? QString("on %1").arg(*row.onSlot) : QString());
        on->setObjectName(QStringLiteral("onSlot"));
        on->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        on->setFixedWidth(onWidth);
        on->setVisible(onWidth > 0);
        QPalette dim = on->palette();
        dim.setColor(QPalette::WindowText, secondary);
        on->setPalette(dim);
        cells->addWidget(on, 0, Qt::AlignVCenter);
        auto* detail = new QLabel(QString::fromStdString(row.detail));
        detail->setObjectName(QStringLiteral("detail"));
        detail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        detail->setFixedWidth(detailWidth);
        detail->setPalette(dim);
        cells->addWidget(detail, 0, Qt::AlignVCenter);
        // The list does not size a row by its widget, so the height is given here; width 0 keeps a
        // row from asking for more width than the list has.
        item->setSizeHint(QSize(0, line->sizeHint().height()));
        list_->setItemWidget(item, line);
    };
    for (const auto& row : shown_.announcements)
        add(row);
    if (!shown_.sequences.empty()) {
        auto* heading = new QListWidgetItem("Sequences", list_);
        heading->setFlags(Qt::NoItemFlags);
        // The click handler ignores negative indexes, and index is not advanced, so the first
        // sequence follows directly on the last announcement.
        heading->setData(kItemRole, -1);
        QFont bold = font();
        bold.setBold(true);
        heading->setFont(bold);
        for (const auto& row : shown_.sequences)
            add(row);
    }
}

// The heading is a plain item without a widget, which is how it comes to return nulls. The other
// cells are found by the object names that fill() gives them, so the names must match in both
// places.
AssignSheet::Cells AssignSheet::cells(int row) const
{
    QWidget* line = list_->itemWidget(list_->item(row));
    if (!line)
        return {};
    return {line->findChild<ClippedText*>(QStringLiteral("title")), line->findChild<QLabel*>(QStringLiteral("onSlot")),
            line->findChild<QLabel*>(QStringLiteral("detail"))};
}

} // namespace orvane
