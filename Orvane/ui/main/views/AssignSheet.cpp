#include "Orvane/ui/main/views/AssignSheet.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/ui/sound/views/ZonePickerRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {
namespace {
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
        onPick_(std::nullopt);
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* row) {
        const int index = row->data(kItemRole).toInt();
        if (index < 0)
            return;
        const auto total = static_cast<int>(shown_.announcements.size());
        const AssignRow& picked =
            index < total ? shown_.announcements[index] : shown_.sequences[static_cast<std::size_t>(index - total)];
        onPick_(picked.item);
        accept();
    });
    fill();
}

void AssignSheet::fill()
{
    shown_ = assignList(store_, search_->text().toStdString());
    list_->clear();
    int index = 0;
    const auto add = [&](const AssignRow& row) {
        QString text = QString::fromStdString(row.title);
        if (row.onSlot)
            text += QString("    on %1").arg(*row.onSlot);
        text += "    " + QString::fromStdString(row.detail);
        auto* item = new QListWidgetItem(text, list_);
        item->setData(kItemRole, index++);
    };
    for (const auto& row : shown_.announcements)
        add(row);
    if (!shown_.sequences.empty()) {
        auto* heading = new QListWidgetItem("Sequences", list_);
        heading->setFlags(Qt::NoItemFlags);
        heading->setData(kItemRole, -1);
        for (const auto& row : shown_.sequences)
            add(row);
    }
}

} // namespace orvane
