#pragma once
// A compact console key for an on/off choice: amber and lit while on, grey while off. Pressing it
// runs the action once; it never flips `on` itself (the caller passes the new state). Main thread.

#include "Orvane/ui/kit/ConsoleKeyStyle.h"

#include <functional>

namespace orvane {

class ToggleKey : public ConsoleKey {
    Q_OBJECT
public:
    ToggleKey(const QString& title, bool on, std::function<void()> action, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return keyStyle().lit; }
    static ConsoleKeyStyle styleFor(bool on);

private:
    std::function<void()> action_;
};

} // namespace orvane
