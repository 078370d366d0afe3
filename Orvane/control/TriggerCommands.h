#pragma once
// The trigger commands as the outside controls call them: each carries out one operator
// command for a hot key, a MIDI controller or a control-surface action and answers whether it
// was done (or there was nothing to do) and a message in plain words. Declared here, below the
// application object, which implements them; main thread.

#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/playback/TriggerCommands.h"

#include <optional>
#include <string>

namespace orvane {

// The answer of a command: the trigger commands' own.
using TriggerResult = TriggerAnswer;

class TriggerCommands {
public:
    virtual ~TriggerCommands() = default;
    // The Quick Board button as a toggle: stops, takes out of the queue, or plays.
    virtual TriggerResult pressQuickBoardButton(int slot, TriggerSource source) = 0;
    // Plays the button's item, never stops it.
    virtual TriggerResult playQuickBoardButton(int slot, TriggerSource source) = 0;
    virtual TriggerResult playItemFromTrigger(const LibraryItem& item, std::optional<int> slot,
                                              TriggerSource source) = 0;
    virtual TriggerResult stopAllFromTrigger(TriggerSource source) = 0;
    virtual TriggerResult setScheduleHeldFromTrigger(bool held, TriggerSource source) = 0;
    virtual TriggerResult goLiveFromTrigger(TriggerSource source) = 0;
    virtual TriggerResult goToStandbyFromTrigger(const std::optional<std::string>& code, TriggerSource source) = 0;
};

} // namespace orvane
