/*
 * Answers a quit request, and when the target is armed puts it to rest before the answer lets the
 * program end.
 */
#include "Orvane/app/QuitRoutine.h"

namespace orvane {

QuitRoutine::Answer QuitRoutine::confirmQuit(Asker asker)
{
    if (!target_)
        return Answer::terminateNow;
    if (!target_->isArmed()) {
        target_->flushPendingSettings();
        return Answer::terminateNow;
    }
    if (asker != Asker::operatorCommand) {
        goQuiet("System");
        return Answer::terminateNow;
    }
    const Dialogs::Alert alert{kAlertMessage, kAlertText, {"Go to Standby and Quit", "Cancel"}};
    // Only the first button, index 0, confirms. Any other answer returns before goQuiet(), so the
    // target stays armed.
    if (dialogs_.alert(alert) != 0)
        return Answer::cancel;
    goQuiet("Operator");
    return Answer::terminateNow;
}

void QuitRoutine::goQuiet(const std::string& source)
{
    target_->standby(source);
    target_->unpin();
    target_->flushPendingSettings();
}

} // namespace orvane
