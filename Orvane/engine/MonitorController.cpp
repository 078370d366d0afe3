#include "Orvane/engine/MonitorController.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/engine/MonitorRing.h"
#include "Orvane/engine/PAEngine.h"

namespace orvane {

MonitorController::MonitorController(PAEngine& engine, AudioDeviceMonitor& devices, AudioHardware& hardware,
                                     Defaults& defaults, MainExecutor& executor,
                                     MonitorOutput::StreamFactory makeStream, QObject* parent)
    : QObject(parent),
      engine_(engine),
      devices_(devices),
      hardware_(hardware),
      defaults_(defaults),
      executor_(executor),
      output_(std::make_unique<MonitorOutput>(
          std::make_shared<MonitorRing>(MonitorRing::kMonitorCapacity, MonitorRing::kMonitorTargetFill),
          std::move(makeStream)))
{
}

MonitorController::~MonitorController() = default;

void MonitorController::setOn(bool on)
{
    isOn_ = on;
}
void MonitorController::setLevelDB(double db)
{
    levelDB_ = db;
}
void MonitorController::setMuted(bool muted)
{
    muted_ = muted;
}
void MonitorController::setDimWhileMicOpen(bool dim)
{
    dimWhileMicOpen_ = dim;
}
void MonitorController::setRememberOn(bool remember)
{
    rememberOn_ = remember;
}
void MonitorController::setDeviceUID(const std::string& uid)
{
    deviceUID_ = uid;
}
void MonitorController::setMicOpen(bool open)
{
    micOpen_ = open;
}
void MonitorController::start()
{
}
void MonitorController::stopOutput()
{
    output_->stop();
}
void MonitorController::applyGain()
{
}
std::vector<AudioDevice> MonitorController::candidates() const
{
    return {};
}
MonitorController::Resolution MonitorController::resolvedDevice() const
{
    return {};
}
MonitorController::Resolution MonitorController::resolve(const std::string&, const std::vector<AudioDevice>&,
                                                         const std::optional<std::string>&,
                                                         const std::vector<std::string>&)
{
    return {};
}
float MonitorController::gainFor(double, bool, bool, bool)
{
    return 1;
}
const std::shared_ptr<MonitorRing>& MonitorController::ring() const
{
    return output_->ring();
}
void MonitorController::setProblem(std::optional<std::string> problem)
{
    problem_ = std::move(problem);
}
void MonitorController::deviceSceneChanged()
{
}

} // namespace orvane
