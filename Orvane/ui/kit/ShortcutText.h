#pragma once
// How every view names a keyboard shortcut in its texts: the Command key of the original
// design is Ctrl here, so a shortcut of Ctrl and 7 reads "Ctrl+7". Pure.

#include <QKeySequence>
#include <QString>

namespace orvane {

// "Ctrl+7", "Esc", "Return", "Ctrl+Shift+L": the portable spelling, the same on every locale.
QString shortcutText(const QKeySequence& keys);
// The Ctrl shortcut of one key: shortcutText of Ctrl and the key.
QString ctrlShortcutText(Qt::Key key);

} // namespace orvane
