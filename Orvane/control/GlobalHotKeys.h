#pragma once
// The global hot keys: Stop All, push-to-talk and the nine Quick Board keys, registered with
// the system through a HotKeyBackend, each press and release handed to a handler the
// application object sets. It knows nothing of the show. Main thread.

#include "Orvane/control/HotKeyCombo.h"
#include "Orvane/platform/HotKeyBackend.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace orvane {

class GlobalHotKeys {
public:
    enum class Action : std::uint32_t { stopAll = 1, pushToTalk = 2 };

    // "OVNK", highest byte first.
    static constexpr std::uint32_t kSignature = ('O' << 24) | ('V' << 16) | ('N' << 8) | 'K';
    static constexpr std::uint32_t kBoardFirstID = 101;

    // Installs the event handler on the backend, which must outlive this object.
    explicit GlobalHotKeys(HotKeyBackend& backend);
    ~GlobalHotKeys();
    GlobalHotKeys(const GlobalHotKeys&) = delete;
    GlobalHotKeys& operator=(const GlobalHotKeys&) = delete;

    std::function<void(Action)> onPress;
    std::function<void(Action)> onRelease;
    std::function<void(int button)> onBoard;

    // Replaces the action's key. True when the action now has the key asked for (or none when
    // none was asked for); false when the system refused it, and the action then has no key.
    bool registerKey(const std::optional<HotKeyCombo>& combo, Action action);
    // Replaces all Quick Board keys (button i + 1 for the combination at i); returns the
    // combinations the system refused, in the order given.
    std::vector<HotKeyCombo> registerBoard(const std::optional<std::vector<HotKeyCombo>>& combos);

    // One event from the system; false for a key this object does not own.
    bool handleEvent(HotKeyID id, bool pressed);

    bool hasKey(Action action) const { return refs_.contains(action); }
    // The buttons that have a key now, ascending.
    std::vector<int> boardButtons() const;

private:
    HotKeyBackend& backend_;
    std::map<Action, HotKeyRef> refs_;
    std::map<int, HotKeyRef> boardRefs_;
};

} // namespace orvane
