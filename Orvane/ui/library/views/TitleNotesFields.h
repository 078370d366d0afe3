#pragma once
// The title-and-notes draft of an inspector (announcement or sequence): "Save" and "Cancel",
// the caption under them, the title field (Return saves) and the notes field, over the item's
// TitleNotesEditor. The inspector places the widgets in its layout and passes Escape to
// cancel(). Main thread.

#include <QObject>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orvane {

class TitleNotesEditor;

// A push button of an inspector: its help as the tooltip, never the default button.
QPushButton* inspectorButton(const QString& text, const QString& help);

class TitleNotesFields {
public:
    // The widgets are made without a parent, for the inspector's layout to take. `notesLines`:
    // the notes field's height in lines.
    TitleNotesFields(TitleNotesEditor& editor, int notesLines);
    TitleNotesFields(const TitleNotesFields&) = delete;
    TitleNotesFields& operator=(const TitleNotesFields&) = delete;

    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* caption() const { return caption_; }
    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* notesField() const { return notes_; }

    // Reads the draft again from the store into the fields.
    void putBack();
    // Escape: puts back unsaved changes; false when there were none.
    bool cancel();

private:
    void show();
    void refresh();
    void keep();

    TitleNotesEditor& editor_;
    QObject receiver_; // holds the widgets' connections to this, which end with it
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* caption_ = nullptr;
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    bool showing_ = false; // the fields are being set from the draft, not typed in
};

} // namespace orvane
