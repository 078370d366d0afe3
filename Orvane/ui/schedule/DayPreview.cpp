/*
 * Turns a day's rows into a queue of prepared audio and starts it on the audition player.
 * startDayPreview() has dayPreviewQueue() pick the rows and prepare the audio, then stops what is
 * playing, checks the output against the pinned device and only then plays. No state is kept here
 * between calls; the key's text and lamp come from asking the audition whether a sequence is in
 * progress.
 */
#include "Orvane/ui/schedule/DayPreview.h"
#include "Orvane/engine/AuditionPlayer.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/EmergencyTone.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/ui/schedule/ScheduleTexts.h"

#include <algorithm>
#include <set>

namespace orvane {

using ScheduleTimeline::StatusKind;

PreviewDayKey previewDayKey(const std::vector<ScheduleTimeline::Row>& rows, const ScheduleAudition& audition)
{
    // Tested before the rows, so a running preview can be stopped even while a day without rows is
    // shown.
    if (audition.hasSequenceProgress())
        return {"Stop Preview", true, true};
    return {"Preview Day on This Computer", false, !rows.empty()};
}

std::vector<ScheduleAudition::Item> dayPreviewQueue(const std::vector<ScheduleTimeline::Row>& rows,
                                                    const std::vector<Live<Cue>>& cues, LibraryStore& store,
                                                    ScheduleAudition& audition, const Calendar& calendar)
{
    std::vector<const ScheduleTimeline::Row*> candidates;
    for (const auto& row : rows) {
        const auto kind = row.status.kind;
        if (kind == StatusKind::playing || kind == StatusKind::next || kind == StatusKind::upcoming)
            candidates.push_back(&row);
    }
    // With rows at 09:00 and 12:00 already played and 18:00 still to come, only 18:00 is a
    // candidate; once that has passed too, all three are.
    if (candidates.empty()) {
        for (const auto& row : rows)
            candidates.push_back(&row);
    }

    std::vector<ScheduleAudition::Item> queue;
    std::set<QUuid> taken;
    for (const auto* row : candidates) {
        // A schedule that repeats every 30 minutes has many rows but is heard at its first
        // candidate only. Its id is taken before the checks below, so a schedule left out at that
        // row is not tried again at a later one.
        if (!taken.insert(row->cueID).second)
            continue;
        const auto cue = std::ranges::find_if(cues, [&](const auto& c) { return c->id == row->cueID; });
        if (cue == cues.end())
            continue;
        std::shared_ptr<const AudioBuffer> audio;
        if (const auto announcement = store.announcementWithID((*cue)->announcementID)) {
            // Tested before the preview is made, so no audio is prepared for an item that is left
            // out.
            if (announcement->chimeOverrideRaw && ChimeChoice::parse(*announcement->chimeOverrideRaw).isEmergencyTone())
                continue;
            auto buffer = audition.announcementPreview(*announcement);
            if (!buffer)
                continue;
            audio = std::make_shared<const AudioBuffer>(std::move(*buffer));
        } else {
            const auto sequence = store.sequenceWithID((*cue)->announcementID);
            // The null test must come first, because the tone check needs an actual sequence.
            if (!sequence || usesEmergencyTone(*sequence, store))
                continue;
            auto item = audition.sequenceItem(*sequence, 0);
            if (!item)
                continue;
            audio = std::move(item->audio);
        }
        // A new id for each entry keeps two schedules that play the same announcement apart in the
        // queue. The title joins the row's time with its title, so the item's own title is not
        // used.
        queue.push_back({QUuid::createUuid(), calendar.shortTimeText(row->at) + " " + row->title, std::move(audio)});
    }
    return queue;
}

bool startDayPreview(const std::vector<ScheduleTimeline::Row>& rows, const std::vector<Live<Cue>>& cues,
                     LibraryStore& store, ScheduleAudition& audition, ScheduleApp& app, const Calendar& calendar)
{
    auto queue = dayPreviewQueue(rows, cues, store, audition, calendar);
    // Comes after the audio has been prepared and before the output check, so what was playing
    // ends even when the new preview is refused below.
    audition.stop();
    // With a PA device pinned, a default output that cannot be read may be the PA itself: refuse
    // rather than risk a preview reaching the PA during a show.
    if (const auto pinned = audition.pinnedDeviceUID()) {
        const auto output = audition.systemDefaultOutputUID();
        if (!output || *output == *pinned) {
            app.showToast(AuditionPlayer::kSystemOutputIsPAText);
            return false;
        }
    }
    // Tested after the output check, so a day with nothing to play still shows the toast when the
    // output is the pinned device; otherwise an empty queue ends without a message.
    if (queue.empty())
        return false;
    if (auto started = audition.playQueue(std::move(queue)); !started) {
        app.showToast(started.error());
        return false;
    }
    return true;
}

} // namespace orvane
