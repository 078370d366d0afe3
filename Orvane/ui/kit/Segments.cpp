/*
 * Applies fixed style sheets, one to a single button and one to a whole page. Each call replaces
 * the style sheet that widget had before.
 */
#include "Orvane/ui/kit/Segments.h"

#include <QAbstractButton>
#include <QWidget>

namespace orvane {

void styleLitWhenChecked(QAbstractButton& button)
{
    button.setCheckable(true);
    // The order matters: between rules of equal weight the later one wins, so a checked button
    // stays amber under the pointer. Checked and disabled together match the last rule, which dims
    // the amber.
    button.setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(255,255,255,18); color: rgba(255,255,255,200); border: 1px solid "
        "rgba(255,255,255,40); border-radius: 5px; padding: 3px 9px; }"
        "QPushButton:hover { background: rgba(255,255,255,30); }"
        "QPushButton:checked { background: rgb(255,173,61); color: rgb(31,26,5); border-color: rgb(255,173,61); }"
        "QPushButton:disabled { color: rgba(255,255,255,90); }"
        "QPushButton:checked:disabled { background: rgba(255,173,61,110); }"));
}

} // namespace orvane

namespace orvane {

void styleIndicators(QWidget& page)
{
    // Set on the page, the rules reach the check boxes and radio buttons below it, including those
    // added later.
    page.setStyleSheet(QStringLiteral(
        "QCheckBox::indicator, QRadioButton::indicator { width: 13px; height: 13px; border: 1px solid "
        "rgba(255,255,255,170); background: rgba(255,255,255,25); }"
        "QCheckBox::indicator { border-radius: 3px; }"
        "QRadioButton::indicator { border-radius: 7px; }"
        "QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: rgb(255,173,61); "
        "border: 3px solid rgb(60,50,20); outline: none; }"
        "QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: rgba(255,255,255,70); }"
        "QCheckBox::indicator:checked:disabled, QRadioButton::indicator:checked:disabled { background: "
        "rgba(255,173,61,110); }"));
}

} // namespace orvane
