/*
 * Formats shortcuts through Qt's portable text, so the Ctrl helper shares the general function's
 * spelling.
 */
#include "Orvane/ui/kit/ShortcutText.h"

namespace orvane {

QString shortcutText(const QKeySequence& keys)
{
    return keys.toString(QKeySequence::PortableText);
}

QString ctrlShortcutText(Qt::Key key)
{
    return shortcutText(QKeySequence(QKeyCombination(Qt::ControlModifier, key)));
}

} // namespace orvane
