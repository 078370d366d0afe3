/*
 * Registers key combinations with a backend and turns its events back into actions or button
 * numbers. The id given at registration is what links the two directions: actions use their enum
 * value and board keys count up from kBoardFirstID. The references kept in the two maps are needed
 * to release keys on replacement or destruction.
 */
#include "Orvane/control/GlobalHotKeys.h"

namespace orvane {

GlobalHotKeys::GlobalHotKeys(HotKeyBackend& backend) : backend_(backend)
{
    backend_.setEventHandler([this](HotKeyID id, bool pressed) { return handleEvent(id, pressed); });
}

GlobalHotKeys::~GlobalHotKeys()
{
    // The handler captures this object, so it is removed before anything else is torn down.
    backend_.setEventHandler({});
    for (const auto& [action, ref] : refs_)
        backend_.unregisterHotKey(ref);
    for (const auto& [button, ref] : boardRefs_)
        backend_.unregisterHotKey(ref);
}

bool GlobalHotKeys::registerKey(const std::optional<HotKeyCombo>& combo, Action action)
{
    // The old key is released first, so asking for the same combination again does not clash with
    // itself. If the new one is refused, the old one is not restored.
    if (const auto old = refs_.find(action); old != refs_.end()) {
        backend_.unregisterHotKey(old->second);
        refs_.erase(old);
    }
    if (!combo)
        return true;
    const auto ref =
        backend_.registerHotKey(combo->keyCode, combo->modifiers, {kSignature, static_cast<std::uint32_t>(action)});
    if (!ref)
        return false;
    refs_[action] = *ref;
    return true;
}

std::vector<HotKeyCombo> GlobalHotKeys::registerBoard(const std::optional<std::vector<HotKeyCombo>>& combos)
{
    for (const auto& [button, ref] : boardRefs_)
        backend_.unregisterHotKey(ref);
    boardRefs_.clear();
    std::vector<HotKeyCombo> refused;
    if (!combos)
        return refused;
    for (std::size_t i = 0; i < combos->size(); ++i) {
        const HotKeyCombo& combo = (*combos)[i];
        // Index 0 gives id 101 and button 1; index 8 gives id 109 and button 9. A refused
        // combination leaves a gap and does not shift the later numbers.
        const auto id = kBoardFirstID + static_cast<std::uint32_t>(i);
        if (const auto ref = backend_.registerHotKey(combo.keyCode, combo.modifiers, {kSignature, id}))
            boardRefs_[static_cast<int>(i) + 1] = *ref;
        else
            refused.push_back(combo);
    }
    return refused;
}

bool GlobalHotKeys::handleEvent(HotKeyID id, bool pressed)
{
    if (id.signature != kSignature)
        return false;
    if (id.id == static_cast<std::uint32_t>(Action::stopAll) ||
        id.id == static_cast<std::uint32_t>(Action::pushToTalk)) {
        const auto action = static_cast<Action>(id.id);
        const auto& handler = pressed ? onPress : onRelease;
        // An event for an owned key counts as handled even when no handler is set.
        if (handler)
            handler(action);
        return true;
    }
    if (id.id >= kBoardFirstID && id.id <= kBoardFirstID + 8) {
        // Board keys act on the press; the release is consumed without a call. Id 103 gives button
        // 3, the reverse of the numbering in registerBoard.
        if (pressed && onBoard)
            onBoard(static_cast<int>(id.id) - 100);
        return true;
    }
    return false;
}

std::vector<int> GlobalHotKeys::boardButtons() const
{
    std::vector<int> buttons;
    for (const auto& [button, ref] : boardRefs_)
        buttons.push_back(button);
    return buttons;
}

} // namespace orvane
