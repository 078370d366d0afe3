/*
 * Stacks widgets and rows in one column, in the order they are added.
 */
#include "Orvane/ui/sound/views/Card.h"

#include <QVBoxLayout>

namespace orvane {

Card::Card(QWidget* parent) : ConsoleWell(new QWidget, 16, parent)
{
    // The layout belongs to the inner content widget, not to the card itself.
    column_ = new QVBoxLayout(content());
    column_->setContentsMargins(18, 18, 18, 18);
    column_->setSpacing(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Card::add(QWidget* child)
{
    column_->addWidget(child);
}

void Card::add(QLayout* row)
{
    column_->addLayout(row);
}

} // namespace orvane
