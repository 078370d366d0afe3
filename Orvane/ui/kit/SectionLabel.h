#pragma once
// The title style of the output pages' sections and cards (also the coverage inspector's): 11 pt
// heavy, tracking 1.8, upper case, white at 62 %. Main thread.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace orvane {

QFont sectionLabelFont();
QColor sectionLabelColor();
// A label showing the text upper-cased in that style.
QLabel* sectionLabel(const QString& text, QWidget* parent = nullptr);

} // namespace orvane
