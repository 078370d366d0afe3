#pragma once
// The sheet that lists the paired Bluetooth speakers; clicking one asks the application object
// to connect it and make it the PA device, and closes the sheet at once. Refreshes when shown
// and on "Refresh". Main thread.

#include "Orvane/devices/PairedSpeaker.h"

#include <QDialog>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace orvane {

class BluetoothConnectSheet : public QDialog {
    Q_OBJECT

public:
    using Source = std::function<std::vector<PairedSpeaker>()>;
    using Connect = std::function<void(const PairedSpeaker&)>;
    BluetoothConnectSheet(Source paired, Connect connect, QWidget* parent = nullptr);

    void refresh();
    const std::vector<PairedSpeaker>& speakers() const { return speakers_; }

signals:
    void openBluetoothSettings();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Source paired_;
    Connect connect_;
    std::vector<PairedSpeaker> speakers_;
    QVBoxLayout* list_;
};

} // namespace orvane
