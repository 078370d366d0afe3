#pragma once
// The first-run setup sheet's logic: the five steps, Continue / Back / Skip, the preset and the
// volunteer code applied on leaving their steps, the device step's rows and warning, the tone
// answer, the host check run off the main thread and the finishing system event. Qt Core only;
// the sheet's widgets read it. Main thread.

// <QObject> first: moc cannot parse <concepts> (through the headers below) without it.
#include <QObject>

#include "Orvane/devices/AudioDevice.h"
#include "Orvane/devices/HostChecks.h"
#include "Orvane/ui/main/DeviceHints.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class LibraryStore;
class VolunteerLock;

// The least the sheet needs of the application object and its engine and device monitor.
class FirstRunApp {
public:
    virtual ~FirstRunApp() = default;
    virtual std::optional<std::string> pinnedDeviceUID() const = 0;
    virtual std::optional<std::string> pinnedDeviceName() const = 0;
    virtual std::vector<AudioDevice> outputDevices() const = 0;
    virtual void selectPADevice(const std::string& uid) = 0;
    // Applies a built-in preset by name (already checked to be one).
    virtual void applyPreset(const std::string& name) = 0;
    // Reads the host's facts off the main thread and calls back on it.
    virtual void readHostChecks(std::function<void(HostChecks)> done) = 0;
};

class FirstRunModel : public QObject {
    Q_OBJECT

public:
    static constexpr int kStepCount = 5;
    static constexpr const char* kDefaultPreset = "VOD AUX1 (Kestrelton)";

    FirstRunModel(FirstRunApp& app, VolunteerLock& volunteer, LibraryStore& store, QObject* parent = nullptr);

    static const QStringList& titles();

    int step() const { return step_; }
    // "Step 2 of 5 · Test tone".
    QString stepText() const;
    // "hardware" on the first two steps, "first-run" on the others.
    QString helpAnchor() const;
    QString continueTitle() const;
    bool continueEnabled() const;
    bool showsBack() const { return step_ > 0; }
    bool showsDemo() const { return step_ == 0; }

    // Continue / Finish; Back; Skip Setup and Finish end through finish().
    void advance();
    void back();
    void finish();

    // Device step.
    std::vector<DeviceHints::DeviceRow> deviceRows() const;
    std::optional<QString> deviceWarning() const;
    bool keepAwakeRowVisible() const;
    void choose(const std::string& uid) { app_.selectPADevice(uid); }

    // Test-tone step.
    const std::optional<bool>& heard() const { return heard_; }
    void setHeard(bool heard);
    std::optional<QString> cableHint() const;

    // Profile step.
    static std::vector<std::string> presetNames();
    const std::string& presetName() const { return presetName_; }
    void setPresetName(std::string name) { presetName_ = std::move(name); }

    // Volunteer code step: the field keeps at most four numeric characters.
    const QString& code() const { return code_; }
    void setCode(const QString& typed);
    static QString filterCode(const QString& typed);
    // Shown after Continue with a code that is neither empty nor four digits 0-9.
    const std::optional<QString>& codeError() const { return codeError_; }

    // Host-check step: none while the first read runs ("Checking this computer…").
    const std::optional<HostChecks>& checks() const { return checks_; }
    struct CheckLine {
        std::optional<bool> ok;
        QString title;
        QString detail;
        bool operator==(const CheckLine&) const = default;
    };
    std::vector<CheckLine> checkLines() const;
    static std::vector<CheckLine> checkLines(const HostChecks& checks);
    // Starts the first read when the step comes on screen; "Check Again" reads anew while the
    // lines stay.
    void hostStepShown();
    void checkAgain();
    bool checking() const { return checking_; }
    // "Checking this computer…" until the first result; nothing once lines stand.
    std::optional<QString> progressText() const
    {
        return checks_ ? std::nullopt : std::optional<QString>(QStringLiteral("Checking this computer\u2026"));
    }

signals:
    void changed();
    // The setup ended (Skip Setup or Finish): the presenter marks it complete and closes it.
    void done();

private:
    void readHost();

    FirstRunApp& app_;
    VolunteerLock& volunteer_;
    LibraryStore& store_;
    int step_ = 0;
    std::string presetName_ = kDefaultPreset;
    QString code_;
    std::optional<QString> codeError_;
    std::optional<bool> heard_;
    std::optional<HostChecks> checks_;
    bool checking_ = false;
    bool finished_ = false;
};

} // namespace orvane
