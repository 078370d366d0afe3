#pragma once
// Keeps the computer from idle sleep while it is held: the Live period's assertion.

#include <string>

namespace orvane {

class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // True when held afterwards; true at once when already held.
    virtual bool acquire() = 0;
    // Lets go; nothing when not held.
    virtual void release() = 0;
    virtual bool isHeld() const = 0;
};

} // namespace orvane
