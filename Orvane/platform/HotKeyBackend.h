#pragma once
// System-wide hot keys: grabs a key combination for the whole desktop, so its presses reach
// the application while another program is in front. Main thread: registration, and the
// events, which the backend delivers on the main thread.
//
// Combinations are given in the layout-independent key codes and the modifier mask the
// settings store (command 0x0100, shift 0x0200, option 0x0800, control 0x1000); each backend
// maps them to its own system.

#include <cstdint>
#include <functional>
#include <optional>

namespace orvane {

// Who a registered key belongs to: a four-character signature and a number.
struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    bool operator==(const HotKeyID&) const = default;
};

namespace hotkey_modifiers {
inline constexpr std::uint32_t command = 0x0100;
inline constexpr std::uint32_t shift = 0x0200;
inline constexpr std::uint32_t option = 0x0800;
inline constexpr std::uint32_t control = 0x1000;
} // namespace hotkey_modifiers

// A registered key, for unregistering it; never 0.
using HotKeyRef = std::uint64_t;

class HotKeyBackend {
public:
    virtual ~HotKeyBackend() = default;

    // Grabs the combination for the whole desktop; none when the system refuses it (another
    // program holds it, or the key does not exist here).
    virtual std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) = 0;
    // Releases a grab; an unknown reference does nothing.
    virtual void unregisterHotKey(HotKeyRef ref) = 0;

    // Called on the main thread for each press (true) or release (false) of a registered key.
    // Returns whether the key was handled; an unhandled one goes on to other listeners.
    using EventHandler = std::function<bool(HotKeyID id, bool pressed)>;
    void setEventHandler(EventHandler handler) { handler_ = std::move(handler); }

protected:
    bool deliver(HotKeyID id, bool pressed) { return handler_ ? handler_(id, pressed) : false; }

private:
    EventHandler handler_;
};

} // namespace orvane
