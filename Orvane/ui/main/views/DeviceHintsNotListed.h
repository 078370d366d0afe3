#pragma once
// The not-listed hint of a device chooser: for the PA, a Bluetooth speaker that is not in the
// list; for the monitor output, headphones. Beside it "Open Sound Settings", which opens the
// desktop's sound settings. Main thread.

#include "Orvane/platform/SystemSettings.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace orvane {

// Opens a pane of the desktop's settings (or tells the operator there is none).
using OpenSystemSettings = std::function<void(SystemSettings::Pane)>;

namespace DeviceHints {

class NotListed : public QWidget {
    Q_OBJECT
public:
    NotListed(bool forMonitor, OpenSystemSettings open, QWidget* parent = nullptr);
    QLabel* hint() const { return hint_; }
    QPushButton* openButton() const { return open_; }

private:
    QLabel* hint_;
    QPushButton* open_;
};

} // namespace DeviceHints
} // namespace orvane
