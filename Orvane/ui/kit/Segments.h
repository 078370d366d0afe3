#pragma once
// Checkable buttons that show plainly which are on, on the dark console palette: a checked
// button is lit in the console amber with dark text, an unchecked one stays a dark key. For the
// segments of a picker (one on) and for rows of toggle keys (any on). Main thread.

class QAbstractButton;
class QWidget;

namespace orvane {

void styleLitWhenChecked(QAbstractButton& button);
// Check boxes and radio buttons anywhere inside the page drawn to be seen on the dark palette:
// a light outline, and the console amber when on.
void styleIndicators(QWidget& page);

} // namespace orvane
