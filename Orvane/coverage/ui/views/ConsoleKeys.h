#pragma once
// A button of the planner drawn as a key of the operator console: a lit or dark cap in a
// palette colour, normal width, the key's own label colour. Main thread.

#include "Orvane/ui/kit/ConsoleKeyStyle.h"

namespace orvane {

// The key look the planner gives its buttons.
ConsoleKeyStyle consoleKeyStyle(const QColor& color, bool lit);

// A key with that look; a checkable key also lights while checked.
ConsoleKey* makeConsoleKey(const QString& label, const QColor& color, bool lit, QWidget* parent = nullptr);

} // namespace orvane
