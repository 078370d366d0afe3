/*
 * Derives the whole key style from the on flag, so the style's lit field doubles as the stored
 * state.
 */
#include "Orvane/ui/kit/ToggleKey.h"

#include "Orvane/ui/kit/ConsolePalette.h"

namespace orvane {

ConsoleKeyStyle ToggleKey::styleFor(bool on)
{
    return ConsoleKeyStyle{on ? consoleAmber() : greyWhite(0.28), on, false, std::nullopt, true};
}

ToggleKey::ToggleKey(const QString& title, bool on, std::function<void()> action, QWidget* parent)
    : ConsoleKey(title, styleFor(on), parent), action_(std::move(action))
{
    // An empty action is allowed; a press then does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
}

void ToggleKey::setOn(bool on)
{
    setKeyStyle(styleFor(on));
}

} // namespace orvane
