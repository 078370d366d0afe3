/*
 * Makes and styles the small labels and buttons of the output pages. Both label makers share one
 * helper for size, wrapping and colour, while the button functions change a button that the caller
 * already has.
 */
#include "Orvane/ui/sound/views/PageText.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QAbstractButton>
#include <QLabel>

namespace orvane {

namespace {

// Colour and size are set on the label's own palette and font, starting from the ones it already
// has.
QLabel* smallLabel(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // Scales the default size instead of fixing one: 10 points become 8.5.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    return smallLabel(text, withOpacity(Qt::white, 0.55), parent);
}

QLabel* warningLabel(const QString& text, QWidget* parent)
{
    auto* label = smallLabel({}, systemOrange(), parent);
    setWarningText(label, text);
    return label;
}

void setWarningText(QLabel* label, const QString& text)
{
    label->setText(
        symbolRichText(QStringLiteral("exclamationmark.triangle.fill"), systemOrange(), text.toHtmlEscaped()));
}

void makeSegment(QAbstractButton* button)
{
    button->setCheckable(true);
    // The rules name QPushButton, so another kind of button becomes checkable but keeps its look.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 12px; }"
                                         "QPushButton:checked { background: #ffad3d; color: black; border: none; }"));
}

void makeLightText(QAbstractButton* button)
{
    // Starts from the button's present palette, so only the text colour changes.
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, withOpacity(Qt::white, 0.85));
    button->setPalette(palette);
}

} // namespace orvane
