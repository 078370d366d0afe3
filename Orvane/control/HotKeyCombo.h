#pragma once
// One key combination for a global hot key, and the modifier sets offered for the nine Quick
// Board keys. Value types; the stored settings keep only the label text.

#include "Orvane/base/Json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct HotKeyCombo {
    std::uint32_t keyCode = 0;   // layout-independent key code
    std::uint32_t modifiers = 0; // command 0x0100, shift 0x0200, option 0x0800, control 0x1000
    std::string label;           // shown and stored, such as "⌃⌥⌘S"

    bool operator==(const HotKeyCombo&) const = default;

    // {"keyCode", "modifiers", "label"} in that order.
    Json toJson() const;
    static JsonResult<HotKeyCombo> fromJson(const Json& value);

    struct BoardModifiers {
        std::uint32_t mask = 0;
        std::string symbols;
        bool operator==(const BoardModifiers&) const = default;
    };

    // The three offered sets; the first is the default.
    static const std::array<BoardModifiers, 3>& boardModifierSets();
    // A stored label or modifier set as this system names its keys: "⌃⌥⌘S" reads
    // "Ctrl+Alt+Super+S", "⌥Space" "Alt+Space"; a label without symbols stays as it is.
    static std::string keyNames(std::string_view label);
    // The offered set with these symbols, else the default.
    static const BoardModifiers& boardModifiers(std::string_view symbols);

    // The key codes of the digit keys 1 to 9 on the main keyboard.
    static constexpr std::array<std::uint32_t, 9> kDigitKeyCodes{0x12, 0x13, 0x14, 0x15, 0x17, 0x16, 0x1A, 0x1C, 0x19};
    // The nine Quick Board combinations with this modifier set, labelled symbols + digit.
    static std::array<HotKeyCombo, 9> boardCombos(const BoardModifiers& set);

    // The combinations offered for Stop All ("⌃⌥⌘S", "F13") and push-to-talk ("⌥Space", "F14").
    static const std::array<HotKeyCombo, 2>& stopAllChoices();
    static const std::array<HotKeyCombo, 2>& pushToTalkChoices();
    // The offered combination with this label among the choices, or none.
    static std::optional<HotKeyCombo> matching(const std::array<HotKeyCombo, 2>& choices, std::string_view label);
};

} // namespace orvane

template <> struct std::hash<orvane::HotKeyCombo> {
    std::size_t operator()(const orvane::HotKeyCombo& c) const noexcept
    {
        return std::hash<std::string>{}(c.label) ^ (std::size_t{c.keyCode} << 20) ^ c.modifiers;
    }
};
template <> struct std::hash<orvane::HotKeyCombo::BoardModifiers> {
    std::size_t operator()(const orvane::HotKeyCombo::BoardModifiers& b) const noexcept
    {
        return std::hash<std::string>{}(b.symbols) ^ b.mask;
    }
};
