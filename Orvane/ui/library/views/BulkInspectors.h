#pragma once
// The inspectors of several selected announcements (their rows with gain or house loudness,
// "Match Loudness" with its note, one chime for all, the delete button) and of several
// selected sequences (the delete button). Every count and row is read afresh from the store.
// Main thread.

#include <QUuid>
#include <QWidget>

#include <functional>
#include <set>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class ChimePicker;
class ChimeSource;
class LibraryStore;

class BulkAnnouncementInspector : public QWidget {
    Q_OBJECT
public:
    BulkAnnouncementInspector(LibraryStore& store, std::set<QUuid> ids, ChimeSource* chimes,
                              std::function<void(const std::set<QUuid>&)> onDelete, QWidget* parent = nullptr);

    void refresh();
    QLabel* header() const { return header_; }
    QLabel* note() const { return note_; }
    QPushButton* matchButton() const { return match_; }
    QPushButton* deleteButton() const { return delete_; }
    ChimePicker* chimePicker() const { return chime_; }
    // The rows' label and value texts, in order.
    std::vector<std::pair<QString, QString>> rowTexts() const;

private:
    LibraryStore& store_;
    std::set<QUuid> ids_;
    QLabel* header_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QPushButton* match_ = nullptr;
    QLabel* note_ = nullptr;
    ChimePicker* chime_ = nullptr;
    QPushButton* delete_ = nullptr;
};

class BulkSequenceInspector : public QWidget {
    Q_OBJECT
public:
    BulkSequenceInspector(int count, std::function<void()> onDelete, QWidget* parent = nullptr);
    QPushButton* deleteButton() const { return delete_; }

private:
    QPushButton* delete_ = nullptr;
};

} // namespace orvane
