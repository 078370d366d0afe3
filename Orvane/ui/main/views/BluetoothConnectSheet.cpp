/*
 * Shows one button for each paired speaker and hands the clicked one to the connect function. The
 * constructor builds only the frame around an empty list; refresh() reads the source and fills it,
 * on every showing and on request. A click closes the sheet without waiting for a result, so how
 * the connection went has to be reported elsewhere.
 */
#include "Orvane/ui/main/views/BluetoothConnectSheet.h"

#include "Orvane/ui/main/DeviceHints.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvane {

BluetoothConnectSheet::BluetoothConnectSheet(Source paired, Connect connect, QWidget* parent)
    : QDialog(parent), paired_(std::move(paired)), connect_(std::move(connect))
{
    setFixedWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* title = new QLabel(QStringLiteral("Connect a Bluetooth Speaker"));
    QFont f = title->font();
    f.setPointSizeF(15);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    auto* intro =
        new QLabel(QStringLiteral("Speakers this computer has been paired with. Switch the speaker on, then click "
                                  "it: Orvane connects it and makes it the PA device."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    list_ = new QVBoxLayout;
    layout->addLayout(list_);
    auto* buttons = new QHBoxLayout;
    auto* settings = new QPushButton(QStringLiteral("Open Bluetooth Settings"));
    auto* refreshButton = new QPushButton(QStringLiteral("Refresh"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(settings);
    buttons->addStretch(1);
    buttons->addWidget(refreshButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The click is passed on as the sheet's own signal, and the sheet stays open.
    QObject::connect(settings, &QPushButton::clicked, this, &BluetoothConnectSheet::openBluetoothSettings);
    QObject::connect(refreshButton, &QPushButton::clicked, this, &BluetoothConnectSheet::refresh);
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void BluetoothConnectSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    refresh();
}

void BluetoothConnectSheet::refresh()
{
    // Without a source the list is empty and the "no speakers" text appears.
    speakers_ = paired_ ? paired_() : std::vector<PairedSpeaker>{};
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (item->widget()) {
            // deleteLater() waits for the event loop, so the old row is hidden now to keep it from
            // showing among the new ones.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        // Deleting the layout item does not delete its widget, which is why the two are disposed
        // of separately.
        delete item;
    }
    if (speakers_.empty()) {
        auto* empty = new QLabel(DeviceHints::noSpeakersText());
        empty->setWordWrap(true);
        empty->setObjectName(QStringLiteral("noSpeakers"));
        list_->addWidget(empty);
        return;
    }
    // Rows and speakers are matched by position, so speakerRows must return one row for each
    // speaker in the same order.
    const auto rows = DeviceHints::speakerRows(speakers_);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* button = new QPushButton(QStringLiteral("\U0001F50A  %1    %2").arg(rows[i].name, rows[i].status));
        button->setObjectName(QStringLiteral("speakerRow"));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
        // A copy, because the next refresh() replaces speakers_ while a click may still need the
        // entry.
        const PairedSpeaker speaker = speakers_[i];
        QObject::connect(button, &QPushButton::clicked, this, [this, speaker] {
            if (connect_)
                connect_(speaker);
            accept();
        });
        list_->addWidget(button);
    }
}

} // namespace orvane
