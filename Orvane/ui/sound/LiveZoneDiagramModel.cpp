/*
 * Joins the zones with the connected devices and the pinned device's name. Data runs one way, from
 * entries() through rows() and guideLines() to copyGuide(), and each step calls the one before it,
 * so nothing but the copied flag is stored. Outside changes are passed on as changed(), which
 * tells a view to read again.
 */
#include "Orvane/ui/sound/LiveZoneDiagramModel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/ui/main/Clipboard.h"

namespace orvane {

LiveZoneDiagramModel::LiveZoneDiagramModel(AppModel& app, Clipboard* clipboard, QObject* parent)
    : QObject(parent), app_(app), clipboard_(clipboard)
{
    connect(&app, &AppModel::zoneOutputsChanged, this, &LiveZoneDiagramModel::changed);
    connect(&app, &AppModel::changed, this, &LiveZoneDiagramModel::changed);
    connect(&app.monitor(), &AudioDeviceMonitor::outputDevicesChanged, this, &LiveZoneDiagramModel::changed);
    connect(&app.engine(), &PAEngine::pinnedDeviceChanged, this, &LiveZoneDiagramModel::changed);
}

std::vector<ZoneDiagramEntry> LiveZoneDiagramModel::entries() const
{
    std::vector<ZoneDiagramEntry> out;
    for (const auto& zone : app_.zoneOutputs()) {
        // Stays empty when the monitor doesn't find the zone's device; the zone is listed all the
        // same.
        std::optional<std::int64_t> outputs;
        if (auto device = app_.monitor().device(zone.deviceUID))
            outputs = device->outputChannels;
        out.push_back({zone.id, zone.name, zone.deviceName, zone.channels, outputs, zone.deviceUID});
    }
    return out;
}

std::optional<std::string> LiveZoneDiagramModel::paDeviceName() const
{
    return app_.engine().pinnedDeviceName();
}

std::vector<ZoneDiagramRow> LiveZoneDiagramModel::rows() const
{
    return zoneDiagramRows(entries(), paDeviceName());
}

std::vector<std::string> LiveZoneDiagramModel::guideLines() const
{
    return wiringGuideLines(rows(), paDeviceName());
}

void LiveZoneDiagramModel::copyGuide()
{
    // Without a clipboard the flag stays as it is and no signal goes out.
    if (!clipboard_)
        return;
    clipboard_->setText(QString::fromStdString(wiringGuideText(guideLines())));
    // Set before the signal, so a slot that reads copied() sees true.
    copied_ = true;
    emit changed();
}

} // namespace orvane
