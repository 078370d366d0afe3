/*
 * Connects control surfaces to the application model. AppControlModel passes triggers on to free
 * functions and other calls to the app or its engine, scheduler and store. HotKeysPort and
 * MidiControlPort wrap the global keys and the MIDI control as ports, and the factories at the end
 * make those ports on demand. The MIDI port reaches the app through a provider that yields null
 * once the app model is gone.
 */
#include "Orvane/control/AppControlModel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/control/HotKeySetup.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/playback/Scheduler.h"

namespace orvane {

TriggerResult AppControlModel::pressQuickBoardButton(int slot, TriggerSource source)
{
    // The qualified name selects the free function; without it the member of the same name would
    // be found and the call would not compile.
    return orvane::pressQuickBoardButton(slot, app_, source);
}

TriggerResult AppControlModel::playQuickBoardButton(int slot, TriggerSource source)
{
    return orvane::playQuickBoardButton(slot, app_, source);
}

TriggerResult AppControlModel::playItemFromTrigger(const LibraryItem& item, std::optional<int> slot,
                                                   TriggerSource source)
{
    // An unset slot stays unset and is not turned into 0.
    std::optional<std::int64_t> wide;
    if (slot)
        wide = *slot;
    return orvane::playItemFromTrigger(item, wide, app_, source);
}

TriggerResult AppControlModel::stopAllFromTrigger(TriggerSource source)
{
    return orvane::stopAllFromTrigger(app_, source);
}

TriggerResult AppControlModel::setScheduleHeldFromTrigger(bool held, TriggerSource source)
{
    return orvane::setScheduleHeldFromTrigger(held, app_, source);
}

TriggerResult AppControlModel::goLiveFromTrigger(TriggerSource source)
{
    return orvane::goLiveFromTrigger(app_, source);
}

TriggerResult AppControlModel::goToStandbyFromTrigger(const std::optional<std::string>& code, TriggerSource source)
{
    return orvane::goToStandbyFromTrigger(code, app_, source);
}

void AppControlModel::stopEngineAndAudition()
{
    app_.stopEverything();
}

bool AppControlModel::engineGo()
{
    return app_.engine().go();
}

bool AppControlModel::engineNextStep()
{
    return app_.engine().nextStep();
}

void AppControlModel::pushToTalk(bool down)
{
    app_.pushToTalk(down);
}

bool AppControlModel::microphoneEnabled() const
{
    return app_.microphoneEnabled();
}

void AppControlModel::endMicrophoneTalk()
{
    app_.pushToTalk(false);
}

bool AppControlModel::scheduleIsHeld() const
{
    return app_.scheduler().isHeld();
}

void AppControlModel::addLog(const std::string& line)
{
    app_.addLog(line);
}

void AppControlModel::showToast(const std::string& text)
{
    app_.showToast(text);
}

LibraryStore& AppControlModel::libraryStore()
{
    return app_.store();
}

// The returned function shares ownership of the adapter, and the adapter refers to the app without
// keeping it alive. The QPointer turns null when the app is destroyed, so the provider then gives
// null instead of an adapter with a dead reference. Ask the provider at each use rather than
// keeping its pointer.
ModelProvider controlModelOf(AppModel& app)
{
    auto adapter = std::make_shared<AppControlModel>(app);
    return [weak = QPointer<AppModel>(&app), adapter]() -> ControlModel* { return weak ? adapter.get() : nullptr; };
}

// ---- ports --------------------------------------------------------------------------------------

namespace {

// Whatever is not stopAll becomes pushToTalk, so a further action would need its own case here.
HotKeyPort::Action portAction(GlobalHotKeys::Action action)
{
    return action == GlobalHotKeys::Action::stopAll ? HotKeyPort::Action::stopAll : HotKeyPort::Action::pushToTalk;
}

} // namespace

HotKeysPort::HotKeysPort(HotKeyBackend& backend) : keys_(backend)
{
    // The handlers capture `this` and look up the port's own callbacks at the moment of the event.
    // Those can therefore be set or changed after construction, and an event without one is
    // dropped.
    keys_.onPress = [this](GlobalHotKeys::Action action) {
        if (onPress)
            onPress(portAction(action));
    };
    keys_.onRelease = [this](GlobalHotKeys::Action action) {
        if (onRelease)
            onRelease(portAction(action));
    };
    keys_.onBoard = [this](int button) {
        if (onBoard)
            onBoard(button);
    };
}

std::optional<std::string> HotKeysPort::registerFromSettings(const Defaults& settings)
{
    return registerHotKeys(settings, keys_);
}

MidiControlPort::MidiControlPort(Defaults& defaults, const Clock& clock, MidiBackend& backend)
    : control_(defaults, clock, backend)
{
}

void MidiControlPort::attach(AppModel& model)
{
    model_ = controlModelOf(model);
    control_.attach(model_);
}

// Replaces the stored provider without attaching control_, unlike attach.
void MidiControlPort::setModel(AppModel& model)
{
    model_ = controlModelOf(model);
}

std::function<std::unique_ptr<HotKeyPort>()> hotKeyPortFactory(HotKeyBackend& backend)
{
    // The backend is captured by reference and must still exist whenever the factory is called.
    return [&backend] { return std::make_unique<HotKeysPort>(backend); };
}

std::function<std::unique_ptr<MidiPort>()> midiPortFactory(Defaults& defaults, const Clock& clock, MidiBackend& backend)
{
    // The same holds here for the defaults, the clock and the backend.
    return [&defaults, &clock, &backend] { return std::make_unique<MidiControlPort>(defaults, clock, backend); };
}

} // namespace orvane
