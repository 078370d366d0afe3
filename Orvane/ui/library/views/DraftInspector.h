#pragma once
// What the library's two single inspectors (announcement and sequence) share: the
// title-and-notes draft's widgets, for the inspector to place and for its users to reach, and
// Escape, which puts back unsaved changes to the draft. Main thread.

#include "Orvane/ui/library/views/TitleNotesFields.h"

#include <QWidget>

#include <memory>

class QKeyEvent;

namespace orvane {

class TitleNotesEditor;

class DraftInspector : public QWidget {
    Q_OBJECT
public:
    ~DraftInspector() override;

    QLineEdit* titleField() const { return fields_->titleField(); }
    QPlainTextEdit* notesField() const { return fields_->notesField(); }
    QPushButton* saveButton() const { return fields_->saveButton(); }
    QPushButton* cancelButton() const { return fields_->cancelButton(); }
    QLabel* draftCaption() const { return fields_->caption(); }

protected:
    explicit DraftInspector(QWidget* parent) : QWidget(parent) { }
    // Makes the draft's widgets over the editor, first thing in the inspector's constructor
    // (the editor is one of the inspector's members, made after this base). The editor
    // outlives the fields in use: they reach it only from their widgets' signals, and no signal
    // comes between the inspector's members going and the fields going.
    TitleNotesFields& makeFields(TitleNotesEditor& editor, int notesLines);
    TitleNotesFields& fields() const { return *fields_; }
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<TitleNotesFields> fields_;
};

} // namespace orvane
