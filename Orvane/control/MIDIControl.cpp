/*
 * Takes MIDI messages from the input, and either learns one as a binding or carries out the action
 * bound to it. The input's callbacks queue their work onto this object's thread, where dispatch()
 * filters by device, records the message as last heard and then learns or performs. Settings
 * changes go through setSettings(), which saves and signals in one place. attach() must come
 * first, since it supplies the model and installs the callbacks before the input starts.
 */
#include "Orvane/control/MIDIControl.h"

#include "Orvane/base/Defaults.h"

#include <QMetaObject>
#include <QPointer>

namespace orvane {

MIDIControl::MIDIControl(Defaults& defaults, const Clock& clock, MidiBackend& backend, QObject* parent)
    : QObject(parent), defaults_(defaults), clock_(clock), settings_(MIDISettings::load(defaults)), input_(backend)
{
}

MIDIControl::~MIDIControl()
{
    // No block may run into a controller that is going away.
    input_.stop();
}

void MIDIControl::setSettings(MIDISettings settings)
{
    // An unchanged value is neither written nor signalled, so a view that writes back what it has
    // just read causes no loop.
    if (settings == settings_)
        return;
    settings_ = std::move(settings);
    settings_.save(defaults_);
    emit settingsChanged();
}

QStringList MIDIControl::deviceList() const
{
    QStringList list;
    for (const auto& d : devices_)
        list << QString::fromStdString(d);
    return list;
}

void MIDIControl::setLearning(std::optional<MIDIAction> action)
{
    if (action == learning_)
        return;
    learning_ = action;
    emit learningChanged();
}

void MIDIControl::setDevices(std::vector<std::string> devices)
{
    if (devices == devices_)
        return;
    devices_ = std::move(devices);
    emit devicesChanged();
}

void MIDIControl::setLastResult(std::string text)
{
    lastResult_ = std::move(text);
    // Signalled even when the text is the same, so pressing one control twice counts as two
    // results.
    emit lastResultChanged();
}

void MIDIControl::attach(ModelProvider model)
{
    model_ = std::move(model);
    // Both run on the input's thread: each hops to the main thread as one queued call, which
    // Qt drops when the controller has gone.
    input_.onMessage = [this](const MIDIMessage& message, const std::string& source) {
        // The message and source are captured by value because the queued call runs after the
        // callback, and its references, are gone.
        QMetaObject::invokeMethod(
            this, [this, message, source] { dispatch(message, source); }, Qt::QueuedConnection);
    };
    input_.onDevicesChanged = [this](std::vector<std::string> names) {
        QMetaObject::invokeMethod(
            this, [this, names = std::move(names)]() mutable { setDevices(std::move(names)); }, Qt::QueuedConnection);
    };
    if (settings_.enabled && input_.start())
        setDevices(input_.sourceNames());
}

void MIDIControl::setEnabled(bool enabled)
{
    // Works on a copy, since setSettings() compares with the current value and would see no change
    // if settings_ were edited in place.
    MIDISettings next = settings_;
    next.enabled = enabled;
    setSettings(std::move(next));
    if (!enabled) {
        input_.stop();
        setDevices({});
        setLearning(std::nullopt);
        return;
    }
    if (!input_.start())
        return;
    setDevices(input_.sourceNames());
}

void MIDIControl::dispatch(const MIDIMessage& message, const std::string& source)
{
    // A pending learn lets messages through even when MIDI control is off.
    if (!settings_.enabled && !learning_)
        return;
    // An empty device name means that every source is accepted; otherwise the display name must
    // match exactly.
    if (!settings_.device.empty() && settings_.device != source)
        return;
    lastHeard_ = Heard{message, source, clock_.now()};
    emit lastHeardChanged();

    if (learning_) {
        // Copied first because setLearning() clears learning_ below, while the action is still
        // needed for the result text.
        const MIDIAction action = *learning_;
        MIDISettings next = settings_;
        next.bind(message, action);
        setSettings(std::move(next));
        setLearning(std::nullopt);
        setLastResult(message.label() + " now does " + title(action) + ".");
        // The learned message is not performed as well, so teaching a control does not set off its
        // action.
        return;
    }

    const auto binding = std::find_if(settings_.bindings.begin(), settings_.bindings.end(),
                                      [&](const MIDIBinding& b) { return b.message == message; });
    if (binding == settings_.bindings.end())
        return;
    // Without a provider or a model the message still counts as heard, but nothing is performed or
    // logged.
    ControlModel* model = model_ ? model_() : nullptr;
    if (!model)
        return;
    const std::string result = perform(*model, binding->action);
    setLastResult(message.label() + ": " + result);
    model->addLog("MIDI " + message.label() + " from " + source + ": " + result);
}

std::string MIDIControl::perform(ControlModel& model, MIDIAction action)
{
    if (const auto slot = quickBoardSlot(action))
        return model.pressQuickBoardButton(*slot, TriggerSource::midi).message;
    switch (action) {
    case MIDIAction::stopAll:
        return model.stopAllFromTrigger(TriggerSource::midi).message;
    case MIDIAction::hold:
        // One control both holds and resumes: it asks for the opposite of the schedule's current
        // state.
        return model.setScheduleHeldFromTrigger(!model.scheduleIsHeld(), TriggerSource::midi).message;
    case MIDIAction::go:
        return model.engineGo() ? "GO." : "Nothing is waiting for GO.";
    default:
        return model.engineNextStep() ? "Next step." : "No sequence is playing.";
    }
}

} // namespace orvane
