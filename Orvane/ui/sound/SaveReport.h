#pragma once
// After a page has written the library: a save that failed reaches the operator as a toast
// and an operator-log line, never as a silent "saved" (once: not again when the store's
// save-failure handler has just said it). Main thread.

namespace orvane {

class AppModel;

// True when the last save went through; otherwise tells the operator and returns false.
bool reportFailedSave(AppModel& app);

} // namespace orvane
