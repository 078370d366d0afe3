/*
 * Observes the option keys for as long as the object lives and passes each change on to the
 * running application through the targets. The callbacks capture this, so the destructor removes
 * every observer whose id was collected in the constructor. Nothing is applied at construction;
 * only a later change sets a reaction off.
 */
#include "Orvane/ui/settings/SettingsReactions.h"

#include "Orvane/control/HotKeySetup.h"
#include "Orvane/playlogic/SchedulerCore.h"
#include "Orvane/ui/settings/SettingsOptions.h"

#include <cmath>

namespace orvane {

SettingsReactions::SettingsReactions(Defaults& defaults, Targets targets)
    : defaults_(defaults), targets_(std::move(targets))
{
    observers_.push_back(defaults_.observe(settings_keys::lateTolerance, [this] { lateToleranceChanged(); }));
    for (const char* key :
         {hotkey_keys::stopAll, hotkey_keys::pushToTalk, hotkey_keys::quickBoard, hotkey_keys::quickBoardModifiers})
        observers_.push_back(defaults_.observe(key, [this] {
            // An empty function is allowed and means that hot-key changes are ignored.
            if (targets_.registerHotKeys)
                targets_.registerHotKeys();
        }));
    observers_.push_back(defaults_.observe(settings_keys::ttsEngine, [this] {
        // With nothing stored the optional compares unequal to the text, so clearing the key
        // stores no defaults.
        if (defaults_.stringValue(settings_keys::ttsEngine) == "external")
            SettingsOptions::storeExternalDefaultsOnFirstSwitch(defaults_);
    }));
}

SettingsReactions::~SettingsReactions()
{
    for (auto id : observers_)
        defaults_.stopObserving(id);
}

void SettingsReactions::lateToleranceChanged()
{
    if (!targets_.scheduler)
        return;
    // The launch rule: a missing, zero, negative or non-finite value stands for the default.
    const auto stored = defaults_.doubleValue(settings_keys::lateTolerance);
    // The finite test is needed besides the sign test because infinity is also greater than zero.
    // A stored 0 gives 90 here, while a stored 5 is passed on unchanged.
    targets_.scheduler->lateTolerance =
        stored && std::isfinite(*stored) && *stored > 0 ? *stored : SettingsOptions::kDefaultLateTolerance;
}

} // namespace orvane
