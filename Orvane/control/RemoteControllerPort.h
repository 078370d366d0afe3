#pragma once
// The phone remote as the application object's port: owns the remote controller (with its
// listener, relay link, secret store and service announcement) over the application object,
// and feeds it the application's changes: the published values of the status (the engine's
// now-playing, zone jobs, missing device, phone margin and sequence progress, Live, the hold
// and the next cue) and every save of the library store (the board). Main thread.

#include "Orvane/app/ControlPorts.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/control/AppPhoneTalk.h"
#include "Orvane/control/AppRemoteModel.h"
#include "Orvane/control/RelaySocket.h"
#include "Orvane/model/schedule/Calendar.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvane {
class SecretStore;
class ServiceAdvertiser;
} // namespace orvane

namespace orvane::control {

class RemoteController;
class RemoteHub;

// What the remote runs on besides the application object.
struct RemoteBackends {
    SecretStore& secrets;
    ServiceAdvertiser* advertiser = nullptr; // none: the listener runs unannounced
    Calendar calendar = Calendar::current();
    std::string hostName; // empty: the computer's
    RelaySocketFactory relaySockets = makeQtRelaySocket;
    std::filesystem::path tempFolder = std::filesystem::temp_directory_path();
};

class RemoteControllerPort final : public QObject, public RemotePort {
    Q_OBJECT

public:
    // How often the status values without a change signal (now playing, sequence progress)
    // are compared while something plays and a phone is connected (they do not change
    // otherwise, and a phone that connects gets the status with its welcome); the pushes
    // themselves are throttled to 300 ms.
    static constexpr Milliseconds kStatusWatch{250};

    RemoteControllerPort(AppModel& app, RemoteBackends backends, QObject* parent = nullptr);
    ~RemoteControllerPort() override;

    RemoteController& controller() { return *controller_; }
    AppRemoteModel& model() { return model_; }

    // The operator removed a paired phone: its connections close, the row goes and
    // "Remote removed: <name>" is recorded. False when no stored phone has the id.
    bool removePairedRemote(const QUuid& id);

    // One line for the operator log: the listener's port, its error, or that it is off.
    std::string statusLine() const;

    // Whether the status watch runs (something plays and a phone is connected).
    bool watchingStatus() const { return watch_ != 0; }

private:
    // A status value may have changed: the controller hears of it when the status differs from
    // the last one seen, and only while a phone is connected.
    void statusMayHaveChanged();
    // The watch runs while something plays, a zone job runs or a sequence is under way, and a
    // phone is connected.
    void followPlay();
    bool phoneConnected() const;
    // The controller made its hub (when the remote was first turned on): its phones are followed.
    void followHub();
    void phonesChanged();

    AppModel& app_;
    AppRemoteModel model_;
    AppPhoneTalk talk_;
    MainExecutor& executor_;
    std::unique_ptr<RemoteController> controller_;
    std::uint64_t saveObserver_ = 0;
    TaskId watch_ = 0;  // 0 while not watching
    TaskId settle_ = 0; // the check after a play's end
    std::optional<RemoteModel::StatusSnapshot> lastStatus_;
    const RemoteHub* followedHub_ = nullptr;
    QMetaObject::Connection hubConnections_;
    bool phonesConnected_ = false;
};

// The application object's phone remote, when it was made by remotePortFactory (null otherwise):
// the settings pages reach the controller and the paired phones through it.
RemoteControllerPort* remotePortOf(AppModel& app);

// The factory main.cpp hands to AppModel::Services::makeRemote. The backends must outlive the
// application object.
std::function<std::unique_ptr<RemotePort>(AppModel&)> remotePortFactory(RemoteBackends backends);

} // namespace orvane::control
