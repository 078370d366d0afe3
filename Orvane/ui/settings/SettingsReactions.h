#pragma once
// What the form panes set off when their stored options change (not when a pane opens): the
// late tolerance goes into the running scheduler at once; a hot-key option makes the
// application register the hot keys again; the first switch to the external voice engine stores
// the default command and voices. Alive as long as a form pane is shown. Main thread.

#include "Orvane/base/Defaults.h"

#include <functional>
#include <vector>

namespace orvane {

class SchedulerCore;

class SettingsReactions {
public:
    struct Targets {
        SchedulerCore* scheduler = nullptr;
        std::function<void()> registerHotKeys;
    };

    SettingsReactions(Defaults& defaults, Targets targets);
    ~SettingsReactions();
    SettingsReactions(const SettingsReactions&) = delete;
    SettingsReactions& operator=(const SettingsReactions&) = delete;

private:
    void lateToleranceChanged();

    Defaults& defaults_;
    Targets targets_;
    std::vector<Defaults::ObserverID> observers_;
};

} // namespace orvane
