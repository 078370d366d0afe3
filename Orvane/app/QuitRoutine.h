#pragma once
// The one way the application ends. The Quit command, the tray's quit, SIGINT/SIGTERM and the
// end of the session all come here: in Standby it ends at once; while Live the operator is
// asked ("Go to Standby and Quit" or "Cancel") and a confirmed quit goes to Standby, releases
// the PA device and saves pending settings first. Requests that cannot ask (signals, session
// end) go to Standby without asking. Main thread.

#include "Orvane/app/Dialogs.h"

#include <string>

namespace orvane {

// What the quit needs of the application object.
class QuitTarget {
public:
    virtual ~QuitTarget() = default;
    virtual bool isArmed() = 0;
    // IsolationController::standby with the source text.
    virtual void standby(const std::string& source) = 0;
    // Releases the engine's pinned output device.
    virtual void unpin() = 0;
    // Writes setting changes still waiting for their delay.
    virtual void flushPendingSettings() = 0;
};

class QuitRoutine {
public:
    enum class Answer { terminateNow, cancel };
    enum class Asker {
        operatorCommand, // the menu's or the tray's Quit: may ask
        signal,          // SIGINT or SIGTERM: cannot ask
        sessionEnd,      // the desktop session ends: cannot ask
    };

    static constexpr const char* kAlertMessage = "Orvane is Live";
    static constexpr const char* kAlertText =
        "Quitting puts it in Standby: the schedule stops and this computer's sound "
        "settings go back to how they were.";

    explicit QuitRoutine(Dialogs& dialogs) : dialogs_(dialogs) { }

    // The application object, from its creation on (none: quitting ends at once).
    void setTarget(QuitTarget* target) { target_ = target; }

    // The answer to a quit request; on terminateNow every step before the exit has run.
    Answer confirmQuit(Asker asker = Asker::operatorCommand);

private:
    void goQuiet(const std::string& source);

    Dialogs& dialogs_;
    QuitTarget* target_ = nullptr;
};

} // namespace orvane
