#pragma once
// The trigger commands as the outside controls call them: each carries out one operator
// command for a hot key, a MIDI controller or a control-surface action and answers whether it
// was done (or there was nothing to do) and a message in plain words. Declared here, below the
// application object, which implements them; main thread.

#include "Orvane/control/TriggerSource.h"
#include "Orvane/model/entities/LibraryItem.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct TriggerResult {
    bool ok = false;
    std::string message;
    bool operator==(const TriggerResult&) const = default;
};

class TriggerCommands {
public:
    // The refusal of Go to Standby for a missing or wrong setup code, exactly as the command
    // words it; the control surface counts these for its lock-out.
    static constexpr std::string_view kStandbyCodeRefused = "Go to Standby needs the setup code, and that isn't it.";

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
