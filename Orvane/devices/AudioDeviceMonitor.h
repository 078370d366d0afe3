#pragma once
// The system's live picture of the audio outputs and the three default devices. One per
// process, on the main thread; every refresh republishes all four properties, and each change
// the hardware reports is passed to the owner's `onChange` after a full refresh.

#include "Orvane/devices/AudioDevice.h"
#include "Orvane/devices/CAPropertyListener.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class AudioDeviceMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::vector<orvane::AudioDevice> outputDevices READ outputDevices NOTIFY outputDevicesChanged)
    Q_PROPERTY(std::optional<std::string> defaultOutputUID READ defaultOutputUID NOTIFY defaultOutputUIDChanged)
    Q_PROPERTY(std::optional<std::string> defaultSystemOutputUID READ defaultSystemOutputUID NOTIFY
                   defaultSystemOutputUIDChanged)
    Q_PROPERTY(std::optional<std::string> defaultInputUID READ defaultInputUID NOTIFY defaultInputUIDChanged)

public:
    enum class Change { deviceList, defaultOutput, defaultSystemOutput, defaultInput };

    // Refreshes once, then listens; the initial state is not reported.
    explicit AudioDeviceMonitor(AudioHardware& hardware, QObject* parent = nullptr);
    ~AudioDeviceMonitor() override;

    // Every device with an output channel, sorted by name (byte order, stable).
    const std::vector<AudioDevice>& outputDevices() const { return outputDevices_; }
    const std::optional<std::string>& defaultOutputUID() const { return defaultOutputUID_; }
    const std::optional<std::string>& defaultSystemOutputUID() const { return defaultSystemOutputUID_; }
    const std::optional<std::string>& defaultInputUID() const { return defaultInputUID_; }

    // Installed by the owner; called on the main thread after the refresh a change caused.
    std::function<void(Change)> onChange;

    void refresh();
    // Output devices only.
    std::optional<AudioDevice> device(std::string_view uid) const;
    bool hasSilentOutput() const;
    std::size_t listenerCount() const { return listeners_.size(); }

signals:
    void outputDevicesChanged();
    void defaultOutputUIDChanged();
    void defaultSystemOutputUIDChanged();
    void defaultInputUIDChanged();

private:
    void listenerFired(Change change);
    std::optional<std::string> defaultUID(DefaultDeviceRole role);

    AudioHardware& hardware_;
    std::vector<AudioDevice> outputDevices_;
    std::optional<std::string> defaultOutputUID_;
    std::optional<std::string> defaultSystemOutputUID_;
    std::optional<std::string> defaultInputUID_;
    std::vector<std::unique_ptr<CAPropertyListener>> listeners_;
};

} // namespace orvane
