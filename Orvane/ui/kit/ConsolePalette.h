#pragma once
// The shared console palette: named sRGB colours made once, on first use, and shared by the kit
// and the operator views. Main thread and any other: each entry is initialised exactly once.

#include <QColor>

#include <array>

namespace orvane {

// An opaque sRGB colour from red, green and blue (0 to 1).
QColor consoleColor(double red, double green, double blue);

const QColor& consoleAmber();
const QColor& readoutAmber();
const QColor& plateDark();
const QColor& panelDark();
const QColor& panelLight();
const QColor& lampGreen();
const QColor& lampYellow();
const QColor& lampInk();
// White at 42 %: engraved label text.
const QColor& labelDim();

// The platform's system colours, as this desktop draws them.
const QColor& systemRed();
const QColor& systemOrange();

// The nine colours the Quick Board gives its pads by slot: slot n takes entry (n - 1 + 9) mod 9.
const std::array<QColor, 9>& padPalette();
const QColor& padColorForSlot(long long slot);

// The colour at a fraction of its own opacity (0 to 1).
QColor withOpacity(const QColor& color, double opacity);
// Opaque sRGB grey.
QColor greyWhite(double white);

} // namespace orvane
