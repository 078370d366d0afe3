#pragma once
// The library page's widgets over LibraryPageModel: the search field, the filter bar with its
// count, the sort headers and the list of announcements or sequences with the kit's rows (one
// or several selected, Delete, Ctrl+D, the empty library's state over the list), and the drop target for audio
// files on the announcement list. It keeps no state of its own: every redraw reads the model.
// Main thread.

#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedLayout;

namespace orvane {

class LibraryPageModel;
class SelectableRows;

class LibraryView : public QWidget {
    Q_OBJECT

public:
    explicit LibraryView(LibraryPageModel& model, QWidget* parent = nullptr);

    // Rebuilds the filter bar, headers and rows from the model.
    void reload();
    SelectableRows* rows() const { return rows_; }
    QLabel* countLabel() const { return count_; }
    QLineEdit* searchField() const { return search_; }
    // The empty library's state over the list, its title and its "New Sequence" button.
    QWidget* emptyState() const { return emptyState_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    QPushButton* newSequenceButton() const { return newSequence_; }
    // Fills a row's context menu (the page sets it); `sequence` tells which list the row is of.
    std::function<void(QMenu& menu, const QUuid& id, bool sequence)> rowMenu;

signals:
    // The operator changed a selection of the list, or duplicated or deleted from it.
    void selectionChanged();
    // "New Sequence" of the empty sequence list.
    void newSequenceRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeRow(const QString& id);

    LibraryPageModel& model_;
    QLineEdit* search_ = nullptr;
    QWidget* filters_ = nullptr;
    QLabel* count_ = nullptr;
    QStackedLayout* listBox_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QPushButton* newSequence_ = nullptr;
    SelectableRows* rows_ = nullptr;
};

} // namespace orvane
