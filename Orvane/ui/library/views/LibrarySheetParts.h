#pragma once
// Pieces the library page's sheets and inspectors share: a window-modal sheet with a heading,
// the orange error line, the caption line, and the confirmation sheet (title, message, an
// accepting button that Return presses and "Cancel" that Escape presses). Sheets are opened
// with QDialog::open(), so they never block the event loop. Main thread.

#include <QString>

#include <functional>

class QBoxLayout;
class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace orvane {

// Makes `sheet` a window-modal sheet of the given width, deleted when it closes; returns its
// vertical box (16 points between items, 24 points of padding) with the heading already in it.
QBoxLayout* setUpSheet(QDialog* sheet, const QString& heading, int width);
// A label in the caption font; `orange` for errors, else in the secondary colour.
QLabel* captionLabel(const QString& text = {}, bool orange = false);
// The widest a pop-up of an inspector grows: with the labels and keys beside it, the row still
// fits the inspector column at its widest.
inline constexpr int kWidestChoice = 270;
// A pop-up as wide as its longest choice, so that the one shown is read whole, up to
// kWidestChoice; the inspector column widens for it (LibraryWorkspace).
void fitToChoices(QComboBox& box);
// Shows `text` in the label, hidden when empty.
void showCaption(QLabel* label, const QString& text);
// The button row: "Cancel" (Escape closes the sheet) and a flexible space; the caller adds
// its buttons after them. Returns "Cancel".
QPushButton* addCancelRow(QDialog* sheet, QBoxLayout* layout, QBoxLayout** row);

// A confirmation: `accept` runs on the accepting button; `closed` runs however it closes
// (after `accept`). The sheet is open when this returns.
QDialog* openConfirmation(QWidget* parent, const QString& title, const QString& message, const QString& acceptText,
                          bool destructive, std::function<void()> accept, std::function<void()> closed = {});

// An alert with one "OK" button (Return and Escape close it); `closed` runs when it closes.
// A message taller than the window leaves room scrolls inside the alert, so the alert fits
// and its OK button stays in reach.
QDialog* openAlert(QWidget* parent, const QString& title, const QString& message, std::function<void()> closed);
// Puts a new message into an open alert and fits it again.
void setAlertMessage(QDialog* alert, const QString& message);

} // namespace orvane
