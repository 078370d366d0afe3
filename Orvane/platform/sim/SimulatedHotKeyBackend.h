#pragma once
// In-memory hot keys: records what is registered, refuses chosen combinations (or every one,
// the stand-in where there is no X display) and lets a test press keys. Main thread.

#include "Orvane/platform/HotKeyBackend.h"

#include <map>
#include <set>
#include <utility>

namespace orvane {

class SimulatedHotKeyBackend final : public HotKeyBackend {
public:
    struct Registration {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        HotKeyID id;
        bool operator==(const Registration&) const = default;
    };

    // Combinations (key code, modifiers) that registering refuses.
    std::set<std::pair<std::uint32_t, std::uint32_t>> refused;
    bool refuseAll = false;

    std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) override
    {
        if (refuseAll || refused.contains({keyCode, modifiers}))
            return std::nullopt;
        const HotKeyRef ref = nextRef_++;
        registered_.emplace(ref, Registration{keyCode, modifiers, id});
        return ref;
    }
    void unregisterHotKey(HotKeyRef ref) override { registered_.erase(ref); }

    // What is registered now, by reference (in registration order).
    const std::map<HotKeyRef, Registration>& registered() const { return registered_; }

    // A key event as the system would deliver it; returns whether it was handled.
    bool inject(HotKeyID id, bool pressed) { return deliver(id, pressed); }

private:
    std::map<HotKeyRef, Registration> registered_;
    HotKeyRef nextRef_ = 1;
};

} // namespace orvane
