#pragma once
// What the scheduler needs of the playback service: play a due item, or record that an
// emergency-tone item was not played. The playback service implements it; tests record calls.
// Main thread.

#include "Orvane/model/entities/LibraryItem.h"

#include <QUuid>

#include <optional>
#include <string>

namespace orvane {

class ScheduledPlayback {
public:
    virtual ~ScheduledPlayback() = default;
    // A scheduled play (trigger schedule, scheduled tier, no Quick Board slot, PIN not given).
    // The service writes its own rows and log lines.
    virtual void playScheduled(const LibraryItem& item, const QUuid& cueID,
                               const std::optional<std::string>& collapseKey) = 0;
    // Writes the blocked row of an emergency-tone item that was due on the schedule, and saves.
    virtual void blockEmergencyFromSchedule(const LibraryItem& item, const QUuid& cueID) = 0;
};

} // namespace orvane
