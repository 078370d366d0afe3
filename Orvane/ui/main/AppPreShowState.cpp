/*
 * Gathers the state of the engine, devices, isolation, scheduler and zones into one snapshot,
 * built afresh at each call. The constructor joins the sources' change signals into one, which
 * carries no data: the receiver calls preShowState() again. A value newly read there also needs
 * its signal connected here, or the page would not hear of its changes.
 */
#include "Orvane/ui/main/AppPreShowState.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/playback/Scheduler.h"

namespace orvane {

AppPreShowState::AppPreShowState(AppModel& app, QObject* parent) : QObject(parent), app_(app)
{
    PAEngine& engine = app_.engine();
    // The list works because these signals share one pointer type; a signal with other arguments
    // needs its own connect().
    for (auto signal : {&PAEngine::pinnedDeviceChanged, &PAEngine::runningChanged, &PAEngine::deviceMissingChanged,
                        &PAEngine::playingChanged, &PAEngine::dropoutsChanged})
        connect(&engine, signal, this, &AppPreShowState::changed);
    connect(&app_.monitor(), &AudioDeviceMonitor::outputDevicesChanged, this, &AppPreShowState::changed);
    connect(&app_.isolation(), &IsolationController::isArmedChanged, this, &AppPreShowState::changed);
    connect(&app_.isolation(), &IsolationController::checksChanged, this, &AppPreShowState::changed);
    connect(&app_.scheduler(), &Scheduler::isHeldChanged, this, &AppPreShowState::changed);
    connect(&app_, &AppModel::lastErrorChanged, this, &AppPreShowState::changed);
    connect(&app_, &AppModel::activeZonesChanged, this, &AppPreShowState::changed);
    connect(&app_.volunteer(), &VolunteerLock::changed, this, &AppPreShowState::changed);
}

PreShowCheck::State AppPreShowState::preShowState() const
{
    PAEngine& engine = app_.engine();
    // Fields with no source value keep their defaults, such as the PA name when no device is
    // pinned.
    PreShowCheck::State s;
    if (const auto name = engine.pinnedDeviceName())
        s.paName = QString::fromStdString(*name);
    s.paRunning = engine.isRunning();
    s.paMissing = engine.deviceMissing();
    s.paDropouts = engine.lastPlayDropouts();
    // A pinned device can be absent from the monitor's list; then the lookup gives nothing and
    // paIsBuiltIn keeps its default.
    if (const auto uid = engine.pinnedDeviceUID())
        if (const auto device = app_.monitor().device(*uid))
            s.paIsBuiltIn = device->isBuiltIn;
    s.silentOutputPresent = app_.monitor().hasSilentOutput();
    s.isLive = app_.isolation().isArmed();
    s.isHeld = app_.scheduler().isHeld();
    s.isolation = app_.isolation().checks();
    s.coverage = app_.currentCoverageChecks();
    if (const auto& error = app_.lastErrorText())
        s.lastProblem = QString::fromStdString(*error);
    // Only zones marked missing are listed. One whose device name is unset or empty is shown with
    // "its device" in place of the name.
    for (const ActiveZone& zone : app_.activeZones())
        if (zone.missing)
            s.missingZones.push_back({QString::fromStdString(zone.name),
                                      zone.deviceName && !zone.deviceName->empty()
                                          ? QString::fromStdString(*zone.deviceName)
                                          : QStringLiteral("its device")});
    return s;
}

} // namespace orvane
