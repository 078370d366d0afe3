#pragma once
// The small texts of the output pages: captions in the secondary colour, and the orange warning
// line with its triangle, both wrapping onto as many lines as they need. Main thread.

#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace orvane {

QLabel* captionLabel(const QString& text, QWidget* parent = nullptr);
QLabel* warningLabel(const QString& text, QWidget* parent = nullptr);
// Sets a warning label's text (the triangle in front).
void setWarningText(QLabel* label, const QString& text);
// A checkable button drawn as one segment of a segmented picker (the chosen one amber).
void makeSegment(QAbstractButton* button);
// A disclosure or help button whose text reads on the dark page.
void makeLightText(QAbstractButton* button);

} // namespace orvane
