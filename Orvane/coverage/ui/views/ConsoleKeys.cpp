/*
 * Gives the planner's buttons one console key style, varying only in colour and lit state, and
 * builds key widgets from it.
 */
#include "Orvane/coverage/ui/views/ConsoleKeys.h"

namespace orvane {

ConsoleKeyStyle consoleKeyStyle(const QColor& color, bool lit)
{
    return ConsoleKeyStyle{.color = color, .lit = lit, .wide = false, .textColor = std::nullopt, .compact = false};
}

ConsoleKey* makeConsoleKey(const QString& label, const QColor& color, bool lit, QWidget* parent)
{
    return new ConsoleKey(label, consoleKeyStyle(color, lit), parent);
}

} // namespace orvane
