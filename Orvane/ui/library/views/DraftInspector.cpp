/*
 * Owns the title-and-notes widgets and offers Escape to the draft first; when cancel() returns
 * false, the key goes on to QWidget.
 */
#include "Orvane/ui/library/views/DraftInspector.h"

#include <QKeyEvent>

namespace orvane {

TitleNotesFields& DraftInspector::makeFields(TitleNotesEditor& editor, int notesLines)
{
    fields_ = std::make_unique<TitleNotesFields>(editor, notesLines);
    return *fields_;
}

DraftInspector::~DraftInspector() = default;

void DraftInspector::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && fields_->cancel())
        return;
    QWidget::keyPressEvent(event);
}

} // namespace orvane
