#include "Orvane/control/RemoteControllerPort.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/control/RemoteController.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/playback/Scheduler.h"

#include <fmt/format.h>

namespace orvane::control {

RemoteControllerPort::RemoteControllerPort(AppModel& app, RemoteBackends backends, QObject* parent)
    : QObject(parent),
      app_(app),
      model_(app, std::move(backends.calendar), std::move(backends.hostName)),
      talk_(app),
      executor_(app.executor())
{
    controller_ = std::make_unique<RemoteController>(
        RemoteController::Services{model_, talk_, app.defaults(), backends.secrets, backends.advertiser, app.clock(),
                                   app.executor(), std::move(backends.relaySockets), std::move(backends.tempFolder)});

    auto* engine = &app.engine();
    for (auto signal : {&PAEngine::playingChanged, &PAEngine::zoneJobsChanged, &PAEngine::deviceMissingChanged,
                        &PAEngine::marginsChanged})
        connect(engine, signal, this, &RemoteControllerPort::statusMayHaveChanged);
    connect(&app.isolation(), &IsolationController::isArmedChanged, this, &RemoteControllerPort::statusMayHaveChanged);
    connect(&app.scheduler(), &Scheduler::isHeldChanged, this, &RemoteControllerPort::statusMayHaveChanged);
    connect(&app.scheduler(), &Scheduler::nextFireChanged, this, &RemoteControllerPort::statusMayHaveChanged);
    lastStatus_ = model_.statusSnapshot();
    // The engine publishes a new title on the program path and the sequence's progress
    // without a signal of their own; both change only while something plays, so the watch
    // runs only then.
    for (auto signal : {&PAEngine::playingChanged, &PAEngine::zoneJobsChanged})
        connect(engine, signal, this, &RemoteControllerPort::followPlay);
    connect(controller_.get(), &RemoteController::changed, this, &RemoteControllerPort::followHub);
    followHub();
    followPlay();
    saveObserver_ = app.store().addSaveObserver([this] { controller_->modelSaved(); });
}

RemoteControllerPort::~RemoteControllerPort()
{
    for (QObject* sender : std::initializer_list<QObject*>{&app_.engine(), &app_.isolation(), &app_.scheduler()})
        sender->disconnect(this);
    // The controller and its hub go below: nothing of theirs calls back into this port meanwhile.
    controller_->disconnect(this);
    QObject::disconnect(hubConnections_);
    executor_.cancel(watch_);
    executor_.cancel(settle_);
    app_.store().removeSaveObserver(saveObserver_);
    controller_.reset();
    // The engine keeps no callback into a phone connection that is gone.
    app_.engine().onRemoteLive = {};
}

bool RemoteControllerPort::phoneConnected() const
{
    const auto* hub = controller_->hub();
    return hub && !hub->connections().empty();
}

void RemoteControllerPort::followHub()
{
    const RemoteHub* hub = controller_->hub();
    if (hub == followedHub_)
        return;
    QObject::disconnect(hubConnections_);
    followedHub_ = hub;
    if (hub)
        hubConnections_ = connect(hub, &RemoteHub::connectionsChanged, this, &RemoteControllerPort::phonesChanged);
    phonesChanged();
}

void RemoteControllerPort::phonesChanged()
{
    const bool connected = phoneConnected();
    // The status was not watched while no phone was connected: what it is now is what a phone
    // that connects gets with its welcome.
    if (connected && !phonesConnected_)
        lastStatus_ = model_.statusSnapshot();
    phonesConnected_ = connected;
    followPlay();
}

void RemoteControllerPort::followPlay()
{
    const auto watched = [this] {
        const PAEngine& engine = app_.engine();
        return (engine.isPlaying() || !engine.zoneJobs().empty() || engine.sequenceProgress()) && phoneConnected();
    };
    const bool watch = watched();
    if (watch && !watch_) {
        watch_ = executor_.repeating(kStatusWatch, [this] { statusMayHaveChanged(); });
    } else if (!watch && watch_ && !settle_) {
        // The engine may publish the next step's progress right after the play's end: the
        // watch stops once the engine's change is complete and still nothing plays (or no
        // phone is connected).
        settle_ = executor_.postDelayed(Milliseconds(0), [this, watched] {
            settle_ = 0;
            if (watched())
                return;
            executor_.cancel(watch_);
            watch_ = 0;
            statusMayHaveChanged();
        });
    }
}

void RemoteControllerPort::statusMayHaveChanged()
{
    // Followed while no phone is connected too: a phone gets the status with its welcome, so
    // only what changes after that is pushed.
    auto status = model_.statusSnapshot();
    if (lastStatus_ == status)
        return;
    lastStatus_ = std::move(status);
    if (phoneConnected())
        controller_->statusInputsChanged();
}

bool RemoteControllerPort::removePairedRemote(const QUuid& id)
{
    controller_->dropPhone(id);
    return model_.removePairedRemote(id);
}

std::string RemoteControllerPort::statusLine() const
{
    const auto* server = controller_->server();
    if (!server)
        return "Phone remote: off (turn it on in Settings)";
    if (server->isListening() && server->port()) {
        std::string line =
            fmt::format("Phone remote: listening on port {} as \"{}\"", *server->port(), server->serviceName());
        if (server->error())
            line += "; " + *server->error();
        return line;
    }
    if (server->error())
        return "Phone remote: " + *server->error();
    return "Phone remote: off (turn it on in Settings)";
}

RemoteControllerPort* remotePortOf(AppModel& app)
{
    return dynamic_cast<RemoteControllerPort*>(app.remote());
}

std::function<std::unique_ptr<RemotePort>(AppModel&)> remotePortFactory(RemoteBackends backends)
{
    return [backends = std::move(backends)](AppModel& app) -> std::unique_ptr<RemotePort> {
        return std::make_unique<RemoteControllerPort>(app, backends);
    };
}

} // namespace orvane::control
