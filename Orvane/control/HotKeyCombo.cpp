/*
 * Converts key combinations to and from JSON, supplies the fixed combinations on offer, and spells
 * out symbol labels as key names. The label text links stored settings to the tables: matching()
 * and boardModifiers() look a string up by exact equality and give back the mask, or the whole
 * combination, that belongs to it. The tables are function-local statics, so the references handed
 * out stay valid while the program runs, and changing a label here orphans settings stored under
 * the old one.
 */
#include "Orvane/control/HotKeyCombo.h"

#include <limits>
#include <utility>

namespace orvane {

Json HotKeyCombo::toJson() const
{
    Json j = Json::object();
    j["keyCode"] = keyCode;
    j["modifiers"] = modifiers;
    j["label"] = label;
    return j;
}

JsonResult<HotKeyCombo> HotKeyCombo::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::unexpected(JsonError{"A key combination must be an object."});
    auto inRange = [](std::int64_t v) { return v >= 0 && v <= std::numeric_limits<std::uint32_t>::max(); };
    const auto keyCode = json::requireInt(value, "keyCode");
    if (!keyCode)
        return std::unexpected(keyCode.error());
    const auto modifiers = json::requireInt(value, "modifiers");
    if (!modifiers)
        return std::unexpected(modifiers.error());
    const auto label = json::requireString(value, "label");
    if (!label)
        return std::unexpected(label.error());
    // Checked while the values are still 64 bits wide, because the casts below would wrap
    // silently: 4294967296 would become key code 0.
    if (!inRange(*keyCode) || !inRange(*modifiers))
        return std::unexpected(JsonError{"A key code or modifier mask is out of range."});
    return HotKeyCombo{static_cast<std::uint32_t>(*keyCode), static_cast<std::uint32_t>(*modifiers), *label};
}

const std::array<HotKeyCombo::BoardModifiers, 3>& HotKeyCombo::boardModifierSets()
{
    // Each mask is the sum of its symbols' bits: control 0x1000 + option 0x0800 = 0x1800, and
    // command 0x0100 more gives 0x1900. Mask and symbols must be changed together.
    static const std::array<BoardModifiers, 3> sets{{
        {0x1800, "⌃⌥"},
        {0x1900, "⌃⌥⌘"},
        {0x1200, "⌃⇧"},
    }};
    return sets;
}

std::string HotKeyCombo::keyNames(std::string_view label)
{
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"\u2303", "Ctrl+"}, {"\u2325", "Alt+"}, {"\u2318", "Super+"}, {"\u21E7", "Shift+"}};
    std::string out;
    while (!label.empty()) {
        bool named = false;
        for (const auto& [symbol, name] : names)
            if (label.starts_with(symbol)) {
                out += name;
                label.remove_prefix(symbol.size());
                named = true;
                break;
            }
        // Text that is no modifier symbol is copied byte by byte, which keeps other multi-byte
        // characters intact. "⌥Space" gives "Alt+" first, then the five letters.
        if (!named) {
            out += label.front();
            label.remove_prefix(1);
        }
    }
    return out;
}

const HotKeyCombo::BoardModifiers& HotKeyCombo::boardModifiers(std::string_view symbols)
{
    for (const auto& set : boardModifierSets())
        if (set.symbols == symbols)
            return set;
    return boardModifierSets().front();
}

std::array<HotKeyCombo, 9> HotKeyCombo::boardCombos(const BoardModifiers& set)
{
    std::array<HotKeyCombo, 9> combos;
    // The codes come from the table because they don't rise with the digits: 5 is 0x17 but 6 is
    // 0x16. With the first set, i = 4 gives code 0x17, mask 0x1800 and label "⌃⌥5".
    for (std::size_t i = 0; i < combos.size(); ++i)
        combos[i] = HotKeyCombo{kDigitKeyCodes[i], set.mask, set.symbols + std::to_string(i + 1)};
    return combos;
}

const std::array<HotKeyCombo, 2>& HotKeyCombo::stopAllChoices()
{
    static const std::array<HotKeyCombo, 2> choices{{{1, 0x1900, "⌃⌥⌘S"}, {105, 0, "F13"}}};
    return choices;
}

const std::array<HotKeyCombo, 2>& HotKeyCombo::pushToTalkChoices()
{
    static const std::array<HotKeyCombo, 2> choices{{{49, 0x0800, "⌥Space"}, {107, 0, "F14"}}};
    return choices;
}

std::optional<HotKeyCombo> HotKeyCombo::matching(const std::array<HotKeyCombo, 2>& choices, std::string_view label)
{
    for (const auto& c : choices)
        if (c.label == label)
            return c;
    return std::nullopt;
}

} // namespace orvane
