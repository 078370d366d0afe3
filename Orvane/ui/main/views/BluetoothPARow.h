#pragma once
// "Connect a Bluetooth Speaker…" (not offered while `locked`) with the application object's
// Bluetooth status text beside it; the button opens the connect sheet of the paired speakers.
// The status follows the application object at once. Main thread.

#include "Orvane/ui/main/views/BluetoothConnectSheet.h"
#include "Orvane/ui/main/views/DeviceHintsNotListed.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace orvane {

class AppModel;

class BluetoothPARow : public QWidget {
    Q_OBJECT
public:
    BluetoothPARow(AppModel& app, bool locked, BluetoothConnectSheet::Source paired, OpenSystemSettings open,
                   QWidget* parent = nullptr);

    QPushButton* connectButton() const { return connect_; }
    QLabel* statusLabel() const { return status_; }
    // The sheet while it is open.
    BluetoothConnectSheet* sheet() const { return sheet_; }

private:
    void showStatus();
    void openSheet();

    AppModel& app_;
    BluetoothConnectSheet::Source paired_;
    OpenSystemSettings open_;
    QPushButton* connect_;
    QLabel* status_;
    QPointer<BluetoothConnectSheet> sheet_;
};

} // namespace orvane
