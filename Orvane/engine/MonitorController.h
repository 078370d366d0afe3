#pragma once
// The operator's monitor: hears on another output of this computer (headphones, built-in
// speakers, a second interface) exactly what the PA gets, at a level of its own. Holds the
// monitor settings (stored in the user defaults), chooses and checks the device, starts and
// stops the MonitorOutput, applies the level and publishes `problem`, the reason the monitor
// does not play (or a mute warning); nil when all is well.
//
// Main thread only. While on, every change of the PA device, of the output list or of the
// system's default output restarts it 200 ms after the last of a burst. The engine, the device
// monitor, the hardware and the defaults must outlive it.

#include "Orvane/devices/AudioDevice.h"
#include "Orvane/engine/MonitorOutput.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class AudioDeviceMonitor;
class AudioHardware;
class Defaults;
class MainExecutor;
class MonitorRing;
class PAEngine;

class MonitorController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn WRITE setOn NOTIFY isOnChanged)
    Q_PROPERTY(double levelDB READ levelDB WRITE setLevelDB NOTIFY levelDBChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    Q_PROPERTY(bool dimWhileMicOpen READ dimWhileMicOpen WRITE setDimWhileMicOpen NOTIFY dimWhileMicOpenChanged)
    Q_PROPERTY(bool rememberOn READ rememberOn WRITE setRememberOn NOTIFY rememberOnChanged)
    Q_PROPERTY(QString deviceUID READ deviceUIDText WRITE setDeviceUIDText NOTIFY deviceUIDChanged)
    Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)

public:
    // User-defaults keys.
    static constexpr const char* kLevelKey = "monitorLevelDB";
    static constexpr const char* kDimKey = "monitorDimWhileMicOpen";
    static constexpr const char* kRememberKey = "monitorRememberOn";
    static constexpr const char* kDeviceKey = "monitorDeviceUID";
    static constexpr const char* kWasOnKey = "monitorWasOn";
    // The level the monitor drops by while the microphone is open.
    static constexpr double kDimDB = 18;
    static constexpr int kDebounceMilliseconds = 200;
    static constexpr double kSampleRate = 48000;

    // Problem texts.
    static constexpr const char* kDeviceMissingText =
        "The monitor device isn't connected. Plug it in, or choose another in Settings ▸ Speakers ▸ Monitor.";
    static constexpr const char* kNoBuiltInText =
        "This computer has no built-in output. Choose a monitor device in Settings ▸ Speakers ▸ Monitor.";
    static constexpr const char* kNetworkSpeakerText =
        "A speaker on the network can't be used for the monitor. Choose another in Settings ▸ Speakers ▸ Monitor.";
    static constexpr const char* kIsPAText = "That output is the PA device. Choose another for the monitor.";
    static constexpr const char* kIsZoneText = "That output is one of the PA's zones. Choose another for the monitor.";
    static constexpr const char* kMutedSuffix =
        " is muted (Lockdown's Mute this computer's speakers, or the "
        "computer's own mute). Choose headphones or another output for the monitor.";

    // The device the monitor would use, or why there is none.
    struct Resolution {
        std::optional<AudioDevice> device;
        std::optional<std::string> problem;
        bool operator==(const Resolution&) const = default;
    };

    // Reads the stored settings, makes the ring and the output (each start asks `makeStream`
    // for a new stream), subscribes, and switches the monitor back on when it is remembered.
    MonitorController(PAEngine& engine, AudioDeviceMonitor& devices, AudioHardware& hardware, Defaults& defaults,
                      MainExecutor& executor, MonitorOutput::StreamFactory makeStream, QObject* parent = nullptr);
    ~MonitorController() override;

    bool isOn() const { return isOn_; }
    double levelDB() const { return levelDB_; }
    bool muted() const { return muted_; }
    bool dimWhileMicOpen() const { return dimWhileMicOpen_; }
    bool rememberOn() const { return rememberOn_; }
    const std::string& deviceUID() const { return deviceUID_; }
    const std::optional<std::string>& problem() const { return problem_; }

    // Switches on (start) or off (stop, problem cleared); stores "monitorWasOn".
    void setOn(bool on);
    void setLevelDB(double db);
    void setMuted(bool muted);
    void setDimWhileMicOpen(bool dim);
    void setRememberOn(bool remember);
    // The empty string: the built-in output. Restarts a monitor that is on.
    void setDeviceUID(const std::string& uid);

    // The engine's microphone is open (or closed); the owner forwards each change. The gain
    // follows on the next main-thread turn.
    void setMicOpen(bool open);
    bool micOpen() const { return micOpen_; }

    // (Re)starts the monitor on the resolved device; a refusal or failure becomes `problem`.
    void start();
    // Detaches the ring from the engine and stops the output.
    void stopOutput();
    // Computes the linear gain from level, dim and mute and hands it to the output.
    void applyGain();
    // The output devices offered for the monitor.
    std::vector<AudioDevice> candidates() const;
    Resolution resolvedDevice() const;

    // The pure choice behind resolvedDevice.
    static Resolution resolve(const std::string& deviceUID, const std::vector<AudioDevice>& outputs,
                              const std::optional<std::string>& paUID, const std::vector<std::string>& memberUIDs);
    // The linear gain for these settings.
    static float gainFor(double levelDB, bool dimWhileMicOpen, bool micOpen, bool muted);

    MonitorOutput& output() { return *output_; }
    const std::shared_ptr<MonitorRing>& ring() const;

signals:
    void isOnChanged();
    void levelDBChanged();
    void mutedChanged();
    void dimWhileMicOpenChanged();
    void rememberOnChanged();
    void deviceUIDChanged();
    void problemChanged();

private:
    QString deviceUIDText() const { return QString::fromStdString(deviceUID_); }
    void setDeviceUIDText(const QString& uid) { setDeviceUID(uid.toStdString()); }
    QString problemText() const { return QString::fromStdString(problem_.value_or("")); }
    void setProblem(std::optional<std::string> problem);
    void deviceSceneChanged();

    PAEngine& engine_;
    AudioDeviceMonitor& devices_;
    AudioHardware& hardware_;
    Defaults& defaults_;
    MainExecutor& executor_;
    std::unique_ptr<MonitorOutput> output_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::uint64_t restartTask_ = 0;
    bool isOn_ = false;
    double levelDB_ = -6;
    bool muted_ = false;
    bool dimWhileMicOpen_ = true;
    bool rememberOn_ = false;
    std::string deviceUID_;
    std::optional<std::string> problem_;
    bool micOpen_ = false;
};

} // namespace orvane
