/*
 * Builds title labels from one font and one colour, which callers can also fetch for text they
 * draw themselves.
 */
#include "Orvane/ui/kit/SectionLabel.h"

#include "Orvane/ui/kit/KitPainting.h"

#include <QLabel>

namespace orvane {

QFont sectionLabelFont()
{
    return kitFont(11, QFont::Black, KitFontDesign::standard, 1.8);
}

QColor sectionLabelColor()
{
    return QColor::fromRgbF(1, 1, 1, 0.62f);
}

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text.toUpper(), parent);
    label->setFont(sectionLabelFont());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, sectionLabelColor());
    label->setPalette(pal);
    // Keeps the caller's own casing, while the visible text is upper case.
    label->setAccessibleName(text);
    return label;
}

} // namespace orvane
