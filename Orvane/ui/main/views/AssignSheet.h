#pragma once
// The assign sheet of one Quick Board button: a search field, the library's announcements and
// then its sequences (under "Sequences"), each row its title and, in cells on the right, the
// button it sits on and its length or step count; a row picks that item, "Clear Button" picks none, Cancel and Escape
// change nothing. With zones, the "Plays in" row chooses the button's zones (stored at once). Main thread.

#include "Orvane/ui/main/QuickBoardModel.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace orvane {

class ClippedText;
class LibraryStore;
class ZonePickerRow;

class AssignSheet : public QDialog {
    Q_OBJECT
public:
    using Pick = std::function<void(const std::optional<LibraryItem>&)>;
    AssignSheet(std::int64_t slot, LibraryStore& store, Pick onPick, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }
    // The cells of a row of the list: its title, "on N" (empty when on no button) and the
    // length or step count; all null for the "Sequences" heading.
    struct Cells {
        ClippedText* title = nullptr;
        QLabel* onSlot = nullptr;
        QLabel* detail = nullptr;
    };
    Cells cells(int row) const;
    // None without the application object; hidden with one area.
    ZonePickerRow* playsIn() const { return playsIn_; }

private:
    void fill();

    std::int64_t slot_;
    LibraryStore& store_;
    Pick onPick_;
    AssignList shown_;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    ZonePickerRow* playsIn_ = nullptr;
};

} // namespace orvane
