#pragma once
// The Log page: search, filter menu, day picker and "Export CSV…" over one day's list of plays
// and system events, with the empty state. Reads LogPageModel. Main thread.

#include <QWidget>

#include <map>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class AppLog;
class Calendar;
class LogExportDialogs;
class LogPageModel;
class SelectableRows;
struct LogRow;

class LogView : public QWidget {
    Q_OBJECT

public:
    LogView(LogPageModel& model, LogExportDialogs& dialogs, AppLog* log = nullptr, QWidget* parent = nullptr);
    ~LogView() override;

    QLineEdit* searchField() const { return search_; }
    QComboBox* filterMenu() const { return filter_; }
    QDateEdit* dayPicker() const { return day_; }
    QPushButton* exportButton() const { return export_; }
    SelectableRows* list() const { return list_; }
    QLabel* emptyState() const { return empty_; }

    // A row of the page (five columns), its time of day in the calendar's locale ("9:00:04 AM"
    // or "09:00:04", as the status header's clock); the library rows reuse its outcome capsule.
    static QWidget* makeRow(const LogRow& row, const Calendar& calendar, QWidget* parent = nullptr);

signals:
    // The "Export CSV…" button: the day list answers it.
    void exportCSVRequested();

private:
    void rebuildList();
    void refreshRows();
    void syncControls();

    LogPageModel& model_;
    QLineEdit* search_;
    QComboBox* filter_;
    QDateEdit* day_;
    QPushButton* export_;
    QVBoxLayout* content_;
    SelectableRows* list_ = nullptr;
    QLabel* empty_;
    std::optional<QString> selection_;
    std::map<QString, std::size_t> rowIndex_;
};

} // namespace orvane
