#pragma once
// One zone's line in the Speakers page's zone list: name field, the box and outputs it plays
// on, the test tone in this zone only, "Not connected", and delete after a confirmation. While
// `locked` (Live) only the test tone stays usable. Main thread.

#include "Orvane/ui/sound/ZoneOutputRowModel.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orvane {

class ZoneOutputRow : public QWidget {
    Q_OBJECT
public:
    ZoneOutputRow(AppModel& app, ZoneOutput zone, bool locked, QWidget* parent = nullptr);
    void setZone(ZoneOutput zone, bool locked);
    ZoneOutputRowModel& model() { return model_; }
    QLineEdit* nameField() const { return name_; }
    QToolButton* deviceMenu() const { return device_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* deleteButton() const { return delete_; }
    QLabel* notConnected() const { return missing_; }

signals:
    // Asked before deleting: true goes on.
    void confirmDeletion(const QString& title, const QString& message, bool* confirmed);

private:
    void refresh();
    void fillMenu();
    void askDelete();

    AppModel& app_;
    ZoneOutputRowModel model_;
    bool locked_;
    QLineEdit* name_ = nullptr;
    QToolButton* device_ = nullptr;
    QPushButton* test_ = nullptr;
    QLabel* missing_ = nullptr;
    QPushButton* delete_ = nullptr;
};

} // namespace orvane
