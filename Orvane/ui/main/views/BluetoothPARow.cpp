/*
 * Pairs a button that opens the connect sheet with a status line taken from the application
 * object. A click makes one modal sheet, which hands the picked speaker to the application object;
 * the row itself hears back only through bluetoothStatusChanged, on which showStatus() renews the
 * label. The speaker source and the settings opener are kept as members because each new sheet
 * needs them.
 */
#include "Orvane/ui/main/views/BluetoothPARow.h"

#include "Orvane/app/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvane {

BluetoothPARow::BluetoothPARow(AppModel& app, bool locked, BluetoothConnectSheet::Source paired,
                               OpenSystemSettings open, QWidget* parent)
    : QWidget(parent), app_(app), paired_(std::move(paired)), open_(std::move(open))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    connect_ = new QPushButton(QStringLiteral("Connect a Bluetooth Speaker\u2026"));
    connect_->setObjectName(QStringLiteral("connectBluetooth"));
    connect_->setEnabled(!locked);
    connect_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(connect_, 0, Qt::AlignTop);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("bluetoothStatus"));
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,140); font-size: 9pt"));
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A one-line status is centred against the button's height; longer text wraps and grows
    // downwards from the same top edge.
    status_->setMinimumHeight(connect_->sizeHint().height());
    row->addWidget(status_, 1, Qt::AlignTop);
    row->addStretch(0);
    connect(connect_, &QPushButton::clicked, this, &BluetoothPARow::openSheet);
    connect(&app_, &AppModel::bluetoothStatusChanged, this, &BluetoothPARow::showStatus);
    // The signal tells only of later changes, so a status that is already there is shown here.
    showStatus();
}

void BluetoothPARow::showStatus()
{
    const auto& text = app_.bluetoothStatus();
    status_->setText(text ? QString::fromStdString(*text) : QString());
    status_->setVisible(text.has_value());
    // Without a status the button keeps to the leading edge.
    layout()->setAlignment(connect_, Qt::AlignLeft | Qt::AlignTop);
}

void BluetoothPARow::openSheet()
{
    // WA_DeleteOnClose destroys a closed sheet and the QPointer then turns null, so the next click
    // makes a new one; until then a click does nothing.
    if (sheet_)
        return;
    sheet_ = new BluetoothConnectSheet(
        paired_, [this](const PairedSpeaker& speaker) { app_.connectBluetoothSpeaker(speaker); }, this);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->setModal(true);
    connect(sheet_, &BluetoothConnectSheet::openBluetoothSettings, this, [this] {
        if (open_)
            open_(SystemSettings::Pane::bluetooth);
    });
    sheet_->open();
}

} // namespace orvane
