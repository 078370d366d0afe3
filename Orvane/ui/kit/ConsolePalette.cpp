/*
 * Supplies the kit's fixed colours and a few ways to derive others. Each named colour is a
 * function-local static, built on the first call and then handed out by const reference, so
 * callers share one object and must not expect a copy of their own. consoleColor fixes the alpha
 * at 1, which is why labelDim, the translucent one, builds its colour directly.
 */
#include "Orvane/ui/kit/ConsolePalette.h"

namespace orvane {

QColor consoleColor(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

const QColor& consoleAmber()
{
    static const QColor c = consoleColor(1.0, 0.68, 0.24);
    return c;
}
const QColor& readoutAmber()
{
    static const QColor c = consoleColor(1.0, 0.72, 0.30);
    return c;
}
const QColor& plateDark()
{
    static const QColor c = consoleColor(0.05, 0.06, 0.055);
    return c;
}
const QColor& panelDark()
{
    static const QColor c = consoleColor(0.085, 0.09, 0.10);
    return c;
}
const QColor& panelLight()
{
    static const QColor c = consoleColor(0.16, 0.165, 0.18);
    return c;
}
const QColor& lampGreen()
{
    static const QColor c = consoleColor(0.16, 0.72, 0.32);
    return c;
}
const QColor& lampYellow()
{
    static const QColor c = consoleColor(0.98, 0.82, 0.18);
    return c;
}
const QColor& lampInk()
{
    static const QColor c = consoleColor(0.12, 0.10, 0.02);
    return c;
}
const QColor& labelDim()
{
    static const QColor c = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.42f);
    return c;
}
const QColor& systemRed()
{
    static const QColor c = consoleColor(1.0, 0.231, 0.188);
    return c;
}
const QColor& systemOrange()
{
    static const QColor c = consoleColor(1.0, 0.584, 0.0);
    return c;
}

const std::array<QColor, 9>& padPalette()
{
    static const std::array<QColor, 9> colors{
        consoleColor(1.0, 0.68, 0.24), consoleColor(0.35, 0.70, 1.0),  consoleColor(1.0, 0.82, 0.35),
        consoleColor(0.62, 0.52, 1.0), consoleColor(0.30, 0.85, 0.95), consoleColor(1.0, 0.68, 0.24),
        consoleColor(0.35, 0.70, 1.0), consoleColor(0.95, 0.55, 0.95), consoleColor(1.0, 0.82, 0.35),
    };
    return colors;
}

const QColor& padColorForSlot(long long slot)
{
    // A C++ remainder keeps the dividend's sign, so the second + 9 and % 9 bring slots below 1
    // into 0 to 8: slot 0 gives -1, then 8. Slot 10 gives 0, the same entry as slot 1.
    const long long index = ((slot - 1) % 9 + 9) % 9;
    return padPalette()[std::size_t(index)];
}

QColor withOpacity(const QColor& color, double opacity)
{
    QColor c = color;
    // Scales the alpha already there: labelDim at 0.5 comes out at 0.21.
    c.setAlphaF(float(color.alphaF() * opacity));
    return c;
}

QColor greyWhite(double white)
{
    return consoleColor(white, white, white);
}

} // namespace orvane
