#pragma once
// The day preview: each schedule of the day heard once, at its first coming row (every row
// when none is coming), on this computer's own output, never on the PA. Emergency-tone items,
// missing items and audio that cannot be prepared are left out silently. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/model/store/ModelContext.h"
#include "Orvane/ui/schedule/ScheduleApp.h"
#include "Orvane/ui/schedule/ScheduleTimeline.h"

#include <string>
#include <vector>

namespace orvane {

class Calendar;
class LibraryStore;
struct Cue;

// The preview key: "Stop Preview" while a queue of two or more plays, else "Preview Day on
// This Computer" (disabled on a day without rows).
struct PreviewDayKey {
    std::string title;
    bool lit = false;
    bool enabled = true;
    bool operator==(const PreviewDayKey&) const = default;
};
PreviewDayKey previewDayKey(const std::vector<ScheduleTimeline::Row>& rows, const ScheduleAudition& audition);

// The queue the day's rows give, in row order.
std::vector<ScheduleAudition::Item> dayPreviewQueue(const std::vector<ScheduleTimeline::Row>& rows,
                                                    const std::vector<Live<Cue>>& cues, LibraryStore& store,
                                                    ScheduleAudition& audition, const Calendar& calendar);

// The key's start: stops the audition, refuses (with the toast) when the system output may be
// the PA, and plays the queue. Returns whether a queue was started.
bool startDayPreview(const std::vector<ScheduleTimeline::Row>& rows, const std::vector<Live<Cue>>& cues,
                     LibraryStore& store, ScheduleAudition& audition, ScheduleApp& app, const Calendar& calendar);

} // namespace orvane
