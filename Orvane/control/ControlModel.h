#pragma once
// The application object as the outside controls (hot keys, MIDI, the control surface) see
// it: the trigger commands and the few other things these controls reach. The application
// object implements it; tests use a recording fake. Main thread.
//
// The controls hold it weakly, as a ModelProvider that answers the object, or null while the
// application is still starting or after it has gone.

#include "Orvane/control/TriggerCommands.h"

#include <functional>
#include <string>

namespace orvane {

class LibraryStore;

class ControlModel : public TriggerCommands {
public:
    // The engine's Stop All and the audition player's stop.
    virtual void stopEngineAndAudition() = 0;
    // The engine's GO and Next Step; false when nothing waits for GO / no sequence plays.
    virtual bool engineGo() = 0;
    virtual bool engineNextStep() = 0;
    // Push-to-talk key down or up (does nothing unless the microphone is enabled).
    virtual void pushToTalk(bool down) = 0;
    virtual bool microphoneEnabled() const = 0;
    // Ends the microphone talk on the engine.
    virtual void endMicrophoneTalk() = 0;
    // Whether the schedule is on hold.
    virtual bool scheduleIsHeld() const = 0;
    // One line of the operator log.
    virtual void addLog(const std::string& line) = 0;
    // A short notice in the main window.
    virtual void showToast(const std::string& text) = 0;
    virtual LibraryStore& libraryStore() = 0;
};

using ModelProvider = std::function<ControlModel*()>;

} // namespace orvane
