#pragma once
// The application object as the outside controls see it (ControlModel over AppModel), and the
// application object's ports for the global hot keys and MIDI control, made over the control
// classes. The composition root hands the factories below to AppModel::Services. Main thread.

#include "Orvane/app/ControlPorts.h"
#include "Orvane/control/ControlModel.h"
#include "Orvane/control/GlobalHotKeys.h"
#include "Orvane/control/MIDIControl.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace orvane {

class AppModel;
class Clock;
class HotKeyBackend;
class MidiBackend;

class AppControlModel final : public ControlModel {
public:
    explicit AppControlModel(AppModel& app) : app_(app) { }

    TriggerResult pressQuickBoardButton(int slot, TriggerSource source) override;
    TriggerResult playQuickBoardButton(int slot, TriggerSource source) override;
    TriggerResult playItemFromTrigger(const LibraryItem& item, std::optional<int> slot, TriggerSource source) override;
    TriggerResult stopAllFromTrigger(TriggerSource source) override;
    TriggerResult setScheduleHeldFromTrigger(bool held, TriggerSource source) override;
    TriggerResult goLiveFromTrigger(TriggerSource source) override;
    TriggerResult goToStandbyFromTrigger(const std::optional<std::string>& code, TriggerSource source) override;

    void stopEngineAndAudition() override;
    bool engineGo() override;
    bool engineNextStep() override;
    void pushToTalk(bool down) override;
    bool microphoneEnabled() const override;
    void endMicrophoneTalk() override;
    bool scheduleIsHeld() const override;
    void addLog(const std::string& line) override;
    void showToast(const std::string& text) override;
    LibraryStore& libraryStore() override;

private:
    AppModel& app_;
};

// Answers the adapter while the application object lives, null once it is gone.
ModelProvider controlModelOf(AppModel& app);

// The global hot keys as the application object's port.
class HotKeysPort final : public HotKeyPort {
public:
    explicit HotKeysPort(HotKeyBackend& backend);
    std::optional<std::string> registerFromSettings(const Defaults& settings) override;
    GlobalHotKeys& hotKeys() { return keys_; }

private:
    GlobalHotKeys keys_;
};

// MIDI control as the application object's port.
class MidiControlPort final : public MidiPort {
public:
    MidiControlPort(Defaults& defaults, const Clock& clock, MidiBackend& backend);
    void attach(AppModel& model) override;
    // Keeps the object only; the input stays off.
    void setModel(AppModel& model) override;
    MIDIControl& control() { return control_; }
    const ModelProvider& model() const { return model_; }

private:
    MIDIControl control_;
    ModelProvider model_;
};

std::function<std::unique_ptr<HotKeyPort>()> hotKeyPortFactory(HotKeyBackend& backend);
std::function<std::unique_ptr<MidiPort>()> midiPortFactory(Defaults& defaults, const Clock& clock,
                                                           MidiBackend& backend);

} // namespace orvane
