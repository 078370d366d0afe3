#pragma once
// What the application object uses of the outside controls (global hot keys, MIDI input, the
// phone remote). The controls live in a layer above this one: they implement these small
// interfaces, and the composition root hands their factories to the application object through
// its Services record. Main thread.

#include <functional>
#include <optional>
#include <string>

namespace orvane {

class AppModel;
class Defaults;

// The global hot keys: Stop All, push-to-talk and the nine Quick Board keys.
class HotKeyPort {
public:
    enum class Action { stopAll, pushToTalk };

    virtual ~HotKeyPort() = default;

    // Registers Stop All and push-to-talk (each through the hot keys' register, which first
    // releases that action's key) and the Quick Board keys (registerBoard, which first releases
    // the previous board keys) from the stored settings. Returns the operator's text for the
    // refused combinations ("⌃⌥⌘S is taken by another app; ... Pick another."), or none.
    virtual std::optional<std::string> registerFromSettings(const Defaults& settings) = 0;

    // Set by the application object; called on the main thread for each key event.
    std::function<void(Action)> onPress;
    std::function<void(Action)> onRelease;
    std::function<void(int button)> onBoard; // 1 to 9
};

// MIDI controller input.
class MidiPort {
public:
    virtual ~MidiPort() = default;
    // Keeps the application object (weakly) and starts MIDI input when the settings enable it.
    virtual void attach(AppModel& model) = 0;
    // Only keeps the application object; the input is not started (hosted mode).
    virtual void setModel(AppModel& model) = 0;
};

// The phone remote, made from the finished application object and owned by it.
class RemotePort {
public:
    virtual ~RemotePort() = default;
};

} // namespace orvane
