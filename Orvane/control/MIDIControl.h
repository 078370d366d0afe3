#pragma once
// MIDI control: filters the received messages by device, learns bindings, and carries out
// the bound action through the trigger commands (source MIDI), showing and logging the
// result. The settings page reads and edits its published state. Main thread; the input's
// messages and name lists hop here as queued calls.

#include "Orvane/base/Clock.h"
#include "Orvane/control/ControlModel.h"
#include "Orvane/control/MIDIInput.h"
#include "Orvane/control/MIDISettings.h"

#include <QObject>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace orvane {

class Defaults;

class MIDIControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY settingsChanged)
    Q_PROPERTY(QStringList devices READ deviceList NOTIFY devicesChanged)
    Q_PROPERTY(QString lastResult READ lastResultText NOTIFY lastResultChanged)
public:
    struct Heard {
        MIDIMessage message;
        std::string device;
        TimePoint at;
        bool operator==(const Heard&) const = default;
    };

    // Reads the stored settings; the input is not started before attach().
    MIDIControl(Defaults& defaults, const Clock& clock, MidiBackend& backend, QObject* parent = nullptr);
    ~MIDIControl() override;

    const MIDISettings& settings() const { return settings_; }
    // Saves at once when the value differs from the current one.
    void setSettings(MIDISettings settings);
    const std::optional<MIDIAction>& learning() const { return learning_; }
    void setLearning(std::optional<MIDIAction> action);
    const std::optional<Heard>& lastHeard() const { return lastHeard_; }
    const std::optional<std::string>& lastResult() const { return lastResult_; }
    const std::vector<std::string>& devices() const { return devices_; }

    // The same for views, as Qt properties.
    bool isEnabled() const { return settings_.enabled; }
    QStringList deviceList() const;
    QString lastResultText() const { return QString::fromStdString(lastResult_.value_or("")); }

    // Keeps the model (weakly, through the provider), installs the input's callbacks and
    // starts listening when the settings say MIDI is on.
    void attach(ModelProvider model);
    // Switches MIDI control on or off (saved); off stops the input, empties the devices and
    // cancels a learn.
    void setEnabled(bool enabled);

    // Handles one received message (the input's callback calls this on the main thread).
    void dispatch(const MIDIMessage& message, const std::string& source);

    MIDIInput& input() { return input_; }

signals:
    void settingsChanged();
    void learningChanged();
    void lastHeardChanged();
    void lastResultChanged();
    void devicesChanged();

private:
    void setDevices(std::vector<std::string> devices);
    void setLastResult(std::string text);
    std::string perform(ControlModel& model, MIDIAction action);

    Defaults& defaults_;
    const Clock& clock_;
    MIDISettings settings_;
    std::optional<MIDIAction> learning_;
    std::optional<Heard> lastHeard_;
    std::optional<std::string> lastResult_;
    std::vector<std::string> devices_;
    ModelProvider model_;
    MIDIInput input_;
};

} // namespace orvane
