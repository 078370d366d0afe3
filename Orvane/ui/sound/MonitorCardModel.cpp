/*
 * Works out the monitor card's picker entries, Bluetooth note and status line from the values
 * passed in, keeping nothing between calls. A device is matched by its UID, and an empty UID
 * stands for the built-in output.
 */
#include "Orvane/ui/sound/MonitorCardModel.h"

#include <algorithm>

namespace orvane {

std::vector<MonitorEntry> monitorEntries(const std::vector<AudioDevice>& candidates, const std::string& deviceUID)
{
    std::vector<MonitorEntry> entries{{kMonitorBuiltInEntry, ""}};
    for (const auto& d : candidates)
        if (!d.isBuiltIn)
            entries.push_back({d.monitorLabel(), d.uid});
    const bool known = std::ranges::any_of(candidates, [&](const AudioDevice& d) { return d.uid == deviceUID; });
    // An empty UID is already covered by the first entry, so it gets no extra one.
    if (!deviceUID.empty() && !known)
        entries.push_back({"Not connected", deviceUID});
    return entries;
}

bool monitorShowsBluetoothNote(const std::vector<AudioDevice>& candidates, const std::string& deviceUID)
{
    const auto it = std::ranges::find_if(candidates, [&](const AudioDevice& d) { return d.uid == deviceUID; });
    // A UID that no candidate has gives no note; the end test must come before the iterator is
    // read.
    return it != candidates.end() && it->connection == AudioDevice::Connection::bluetooth;
}

std::optional<MonitorStatus> monitorStatus(const std::optional<std::string>& problem, bool isOn,
                                           const std::optional<std::string>& resolvedName)
{
    // A problem wins over the on state, and is shown even while the monitor is off.
    if (problem)
        return MonitorStatus{*problem, true};
    if (isOn)
        return MonitorStatus{"Playing on " + resolvedName.value_or("\u2014") +
                                 ". In Routing, this computer's alerts and other apps play there too.",
                             false};
    return std::nullopt;
}

} // namespace orvane
