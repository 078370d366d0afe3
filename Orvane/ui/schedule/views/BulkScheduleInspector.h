#pragma once
// The Schedule page's inspector of several schedules. Main thread.

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvane {

class BulkScheduleModel;

// Several schedules: their count and titles, "Turn On", "Turn Off", "Delete N Schedules…".
class BulkScheduleInspector : public QWidget {
    Q_OBJECT
public:
    BulkScheduleInspector(BulkScheduleModel& model, QWidget* parent = nullptr);
    QLabel* headerLabel() const { return header_; }
    QPushButton* onButton() const { return on_; }
    QPushButton* offButton() const { return off_; }
    QPushButton* deleteButton() const { return delete_; }

signals:
    void deleteRequested();

private:
    QLabel* header_ = nullptr;
    QPushButton* on_ = nullptr;
    QPushButton* off_ = nullptr;
    QPushButton* delete_ = nullptr;
};

} // namespace orvane
