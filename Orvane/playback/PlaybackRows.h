#pragma once
// The play log's rows for what the engine plays: one row per request from its start to its end,
// one row per step (and per wait for GO or hold) under a sequence's row, and the rows of items
// that were blocked or failed to build. Every writer saves the store. Main thread.
//
// Rows still open when the application ends keep their stored state ("playing", no end).

#include "Orvane/base/Clock.h"
#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/model/store/ModelContext.h"
#include "Orvane/model/values/PlayOutcome.h"
#include "Orvane/model/values/PlayTrigger.h"

#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace orvane {

class LibraryStore;
struct PlayRequest;
struct PlaybackEvent;
struct StepEvent;

// The one-line detail of a request: "0:42 · three-tone rising chime · -17.9 LUFS".
std::string logDetail(const PlayRequest& request);

class PlaybackRows {
public:
    PlaybackRows(LibraryStore& store, const Clock& clock);

    std::function<void(const std::string&)> log;

    void recordStart(const PlayRequest& request);
    void recordEnd(const PlayRequest& request, PlayOutcome outcome);
    void recordStep(const PlayRequest& request, int stepIndex, const StepEvent& event);
    void blockEmergency(const LibraryItem& item, PlayTrigger trigger, std::optional<QUuid> cueID,
                        std::optional<std::int64_t> slot);
    // A request that could not be built: "failedDeviceMissing" for missing zones, else
    // "failedFileMissing", with the error's message as detail.
    void recordBuildFailure(const LibraryItem& item, PlayTrigger trigger, std::optional<QUuid> cueID,
                            std::optional<std::int64_t> slot, bool zonesMissing, const std::string& message);

    bool hasOpenRow(const QUuid& requestID) const { return openRows_.contains(requestID); }

private:
    Live<PlaybackEvent> insertRequestRow(const PlayRequest& request, TimePoint at, std::optional<TimePoint> endedAt,
                                         PlayOutcome outcome);
    void openStepRow(std::string title, std::string detail, std::optional<QUuid> announcementID, TimePoint start,
                     const PlayRequest& request, const PlaybackEvent& requestRow);
    void close(const Live<PlaybackEvent>& row, TimePoint at, PlayOutcome outcome, std::string detailSuffix = {});

    LibraryStore& store_;
    const Clock& clock_;
    std::map<QUuid, Live<PlaybackEvent>> openRows_;
    std::map<QUuid, Live<PlaybackEvent>> openStepRows_;
};

} // namespace orvane
