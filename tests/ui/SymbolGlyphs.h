#pragma once
// Test helper: the texts of the labels and buttons under a widget that draw a symbol as a letter
// of the machine's fonts (a cross, a check, a radio mark, a warning sign...) instead of the
// program's own icons. Main thread.

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace orvane::testing {

inline QStringList symbolGlyphsShown(QWidget& root)
{
    static const QString glyphs = QStringLiteral(
        "\u2715\u2716\u2713\u2714\u2717\u2630\u25C9\u25CB\u25CF\u25B6\u25A0\u26A0\u24D8\u2139\u2605\u2606"
        "\u25B4\u25BE\u21B6\u21B7\u2750\u261D");
    QStringList found;
    const auto check = [&](const QWidget* widget, const QString& text) {
        if (!widget->isVisibleTo(&root))
            return;
        for (const QChar c : text)
            if (glyphs.contains(c)) {
                found << text;
                return;
            }
    };
    for (const QLabel* label : root.findChildren<QLabel*>())
        check(label, label->text());
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>())
        check(button, button->text());
    return found;
}

} // namespace orvane::testing
