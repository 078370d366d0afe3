/*
 * Turns an announcement's raw fields into display text and writes single edits straight to the
 * store. Each model method looks the record up again by id, so a deletion between calls ends in an
 * empty answer or no write. Setters change the record inside the context's modify and then save.
 * Gain and kind return early when nothing would change.
 */
#include "Orvane/ui/library/AnnouncementInspectorModel.h"

#include "Orvane/base/DurationText.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/library/CountText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace orvane {

std::string measurementsText(const Announcement& a)
{
    return formatMinutesSeconds(a.duration) + " \u00B7 " +
        fmt::format("{:.1f} LUFS \u00B7 {:.1f} dBFS", a.loudnessLUFS, a.peakDBFS);
}

std::string loudnessCellText(const Announcement& a, bool fileMissing)
{
    if (fileMissing || !std::isfinite(a.loudnessLUFS))
        return "\u2014";
    return fmt::format("{:.1f} LUFS", a.loudnessLUFS);
}

std::string sourceCellText(const Announcement& a)
{
    if (a.sourceKindRaw == "recorded")
        return "Recorded";
    const std::string kind = a.sourceKindRaw == "generated" ? "Generated" : "Imported";
    return kind + " \u00B7 " + a.sourceDetail;
}

std::string extraGainText(double gainDB)
{
    // The plus flag prints a sign for zero and positive gains as well: 3 gives +3 and 0 gives +0.
    return fmt::format("Extra gain {:+.0f} dB", gainDB);
}

std::optional<std::string> emergencyCaption(const Announcement& a, std::size_t schedules)
{
    if (!a.chimeOverrideRaw || !ChimeChoice::parse(*a.chimeOverrideRaw).isEmergencyTone())
        return std::nullopt;
    std::string text = "Emergency tone: this never plays from the schedule";
    // With no schedules the bracketed part is left out and the sentence still joins up with the
    // ending below.
    if (schedules >= 1)
        text += " (its " + countText(schedules, "schedule") + " will be skipped)";
    return text + ", and playing it by hand needs the Emergency PIN.";
}

std::optional<ChimeChoice> AnnouncementInspectorModel::chime()
{
    const auto a = store_.announcementWithID(id_);
    if (!a || !a->chimeOverrideRaw)
        return std::nullopt;
    return ChimeChoice::parse(*a->chimeOverrideRaw);
}

void AnnouncementInspectorModel::setChime(const std::optional<ChimeChoice>& choice)
{
    const auto a = store_.announcementWithID(id_);
    if (!a)
        return;
    // An empty choice clears the override, and chime() then returns nothing.
    store_.context().modify(
        a, [&](Announcement& x) { x.chimeOverrideRaw = choice ? std::optional(choice->raw()) : std::nullopt; });
    store_.save();
}

void AnnouncementInspectorModel::stepExtraGain(int steps)
{
    const auto a = store_.announcementWithID(id_);
    if (!a)
        return;
    // From 5.5 a step of +1 stops at 6; from -12 a step of -1 changes nothing, so the check below
    // skips the save.
    const double next = std::clamp(a->extraGainDB + steps, -12.0, 6.0);
    if (next == a->extraGainDB)
        return;
    store_.context().modify(a, [&](Announcement& x) { x.extraGainDB = next; });
    store_.save();
}

bool AnnouncementInspectorModel::isMusic()
{
    const auto a = store_.announcementWithID(id_);
    return a && a->kindRaw == "music";
}

void AnnouncementInspectorModel::setMusic(bool music)
{
    const auto a = store_.announcementWithID(id_);
    if (!a || music == (a->kindRaw == "music"))
        return; // any other stored word stays until the operator picks music
    store_.context().modify(a, [&](Announcement& x) { x.kindRaw = music ? "music" : "speech"; });
    store_.save();
}

std::optional<std::string> AnnouncementInspectorModel::emergencyCaption()
{
    const auto a = store_.announcementWithID(id_);
    // The qualifier is needed because the member function's name hides the free function.
    return a ? orvane::emergencyCaption(*a, store_.cuesForAnnouncement(id_).size()) : std::nullopt;
}

} // namespace orvane
