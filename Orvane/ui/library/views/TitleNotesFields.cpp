/*
 * Keeps the title and notes widgets in step with an editor object that holds the draft. Typing
 * goes into the editor and refresh() then updates the buttons and caption; after a save or a
 * cancel, show() copies the draft back into the fields.
 */
#include "Orvane/ui/library/views/TitleNotesFields.h"

#include "Orvane/ui/library/TitleNotesDraft.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orvane {

QPushButton* inspectorButton(const QString& text, const QString& help)
{
    auto* button = new QPushButton(text);
    button->setToolTip(help);
    // In a dialog, Return would otherwise press an auto-default button while the user is typing in
    // a field.
    button->setAutoDefault(false);
    return button;
}

TitleNotesFields::TitleNotesFields(TitleNotesEditor& editor, int notesLines) : editor_(editor)
{
    save_ = inspectorButton(QStringLiteral("Save"), QStringLiteral("Keep the new title and notes"));
    cancel_ = inspectorButton(QStringLiteral("Cancel"), QStringLiteral("Put back the title and notes as they were"));
    QObject::connect(save_, &QPushButton::clicked, &receiver_, [this] { keep(); });
    QObject::connect(cancel_, &QPushButton::clicked, &receiver_, [this] { putBack(); });
    caption_ = new QLabel;
    caption_->setWordWrap(true);
    caption_->setStyleSheet(QStringLiteral("color: gray; font-size: 11px;"));
    caption_->hide();

    title_ = new QLineEdit;
    title_->setObjectName(QStringLiteral("title"));
    // textEdited comes only from the user's typing, so the setText() in show() does not come back
    // here. The notes field has no such signal and relies on showing_ instead.
    QObject::connect(title_, &QLineEdit::textEdited, &receiver_, [this](const QString& text) {
        editor_.setTitle(text.toStdString());
        refresh();
    });
    QObject::connect(title_, &QLineEdit::returnPressed, &receiver_, [this] { keep(); });
    notes_ = new QPlainTextEdit;
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * notesLines + 12);
    QObject::connect(notes_, &QPlainTextEdit::textChanged, &receiver_, [this] {
        if (showing_)
            return;
        editor_.setNotes(notes_->toPlainText().toStdString());
        refresh();
    });
    putBack();
}

void TitleNotesFields::putBack()
{
    editor_.putBack();
    show();
}

bool TitleNotesFields::cancel()
{
    if (!editor_.canCancel())
        return false;
    putBack();
    return true;
}

void TitleNotesFields::show()
{
    // Without the flag, setPlainText() would send the notes back into the draft as if they had
    // been typed.
    showing_ = true;
    title_->setText(QString::fromStdString(editor_.draft().title));
    notes_->setPlainText(QString::fromStdString(editor_.draft().notes));
    showing_ = false;
    refresh();
}

void TitleNotesFields::refresh()
{
    save_->setEnabled(editor_.canSave());
    cancel_->setEnabled(editor_.canCancel());
    const auto caption = editor_.caption();
    caption_->setText(caption ? QString::fromStdString(*caption) : QString());
    caption_->setVisible(caption.has_value());
}

void TitleNotesFields::keep()
{
    // When the editor keeps nothing, the fields stay as typed.
    if (editor_.keep())
        show();
}

} // namespace orvane
