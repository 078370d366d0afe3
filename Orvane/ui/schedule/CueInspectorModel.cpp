/*
 * Edits one schedule, which is kept by id and looked up in the store on each use, so the methods
 * find nothing to change once it has been deleted elsewhere. load() has to run before setDraft()
 * can write; until then an edit changes only the draft. Changes go through the store's context and
 * are followed by a save. Both play actions find the item with item(), but the preview passes
 * through the app to the audition player while the PA play ends at the app.
 */
#include "Orvane/ui/schedule/CueInspectorModel.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/ui/schedule/ScheduleApp.h"
#include "Orvane/ui/schedule/ScheduleTexts.h"
#include "Orvane/ui/schedule/ScheduleTimeline.h"

namespace orvane {

using namespace std::chrono_literals;

namespace {

std::string ownChimeText(const std::string& raw)
{
    return "Its own: " + ChimeChoice::parse(raw).displayName();
}

} // namespace

// The draft is built from the clock at once, so its date fields hold the present time even before
// load() has run.
CueInspectorModel::CueInspectorModel(LibraryStore& store, ScheduleApp& app, ScheduleAudition& audition,
                                     const Calendar& calendar, const Clock& clock, QUuid cueID)
    : store_(store),
      app_(app),
      audition_(audition),
      calendar_(calendar),
      clock_(clock),
      cueID_(cueID),
      draft_(CueDraft::makeDefault(clock.now()))
{
}

Live<Cue> CueInspectorModel::cue()
{
    for (auto& cue : store_.allCues()) {
        if (cue->id == cueID_)
            return cue;
    }
    return nullptr;
}

std::optional<LibraryItem> CueInspectorModel::item()
{
    const auto cue = this->cue();
    if (!cue)
        return std::nullopt;
    // The cue's announcementID may hold the id of a sequence as well, so an item is missing only
    // when both lookups fail.
    if (auto announcement = store_.announcementWithID(cue->announcementID))
        return LibraryItem{announcement};
    if (auto sequence = store_.sequenceWithID(cue->announcementID))
        return LibraryItem{sequence};
    return std::nullopt;
}

void CueInspectorModel::load()
{
    if (const auto cue = this->cue()) {
        if (const auto rule = recurrence(*cue))
            draft_ = CueDraft::fromRecurrence(*rule, calendar_, clock_.now());
    }
    // Set even when no rule could be read, so that the next valid edit can replace a rule that
    // does not decode.
    loaded_ = true;
}

bool CueInspectorModel::setDraft(CueDraft draft)
{
    if (locked_)
        return false;
    // Taken over before the checks below, so the editor goes on showing an unfinished entry, such
    // as weekly without a day, while the store keeps its last rule.
    draft_ = std::move(draft);
    if (!loaded_ || draft_.validationMessage())
        return false;
    const auto cue = this->cue();
    if (!cue)
        return false;
    const auto rule = draft_.recurrence();
    // Rules are compared, not drafts: picking weekdays while the kind is daily changes the draft
    // but gives the same rule, so nothing is written. A stored rule that does not decode equals no
    // rule and is replaced.
    if (recurrence(*cue) == rule)
        return false;
    setRecurrence(store_.context(), cue, rule);
    store_.save();
    return true;
}

CueInspectorModel::PlaysPicker CueInspectorModel::playsPicker(const std::vector<Live<Announcement>>& announcements,
                                                              const std::vector<Live<PlaySequence>>& sequences)
{
    const auto cue = this->cue();
    PlaysPicker picker{PlayablePickerItems::make(store_, announcements, sequences,
                                                 cue ? std::optional(cue->announcementID) : std::nullopt),
                       std::nullopt};
    if (!cue)
        return picker;
    const auto listed = [&](const auto& list) {
        return std::ranges::any_of(list, [&](const auto& x) { return x->id == cue->announcementID; });
    };
    // The test looks at the lists passed in, not at the store, so an item that exists but is not
    // listed is shown as missing too.
    if (!listed(announcements) && !listed(sequences))
        picker.missing = PlayableItem{cue->announcementID, std::string(schedule_text::kMissingAnnouncement)};
    return picker;
}

bool CueInspectorModel::editCue(const std::function<void(Cue&)>& change)
{
    const auto cue = this->cue();
    // The lock and the lookup are tested before modify(), so a refused edit neither changes nor
    // saves anything.
    if (locked_ || !cue)
        return false;
    store_.context().modify(cue, change);
    store_.save();
    return true;
}

bool CueInspectorModel::setPlays(const QUuid& itemID)
{
    return editCue([&](Cue& c) { c.announcementID = itemID; });
}

bool CueInspectorModel::setEnabled(bool enabled)
{
    return editCue([&](Cue& c) { c.isEnabled = enabled; });
}

std::string CueInspectorModel::chimeText(const std::vector<Live<Announcement>>& announcements,
                                         const std::vector<Live<PlaySequence>>& sequences)
{
    const auto cue = this->cue();
    if (!cue)
        return {};
    const auto announcement =
        std::ranges::find_if(announcements, [&](const auto& a) { return a->id == cue->announcementID; });
    if (announcement != announcements.end()) {
        if ((*announcement)->chimeOverrideRaw)
            return ownChimeText(*(*announcement)->chimeOverrideRaw);
    } else {
        // Sequences are searched only when no announcement has the id. An announcement without a
        // chime of its own goes straight to the default text, as does an item found in neither
        // list.
        const auto sequence =
            std::ranges::find_if(sequences, [&](const auto& s) { return s->id == cue->announcementID; });
        if (sequence != sequences.end() && (*sequence)->chimeRaw)
            return ownChimeText(*(*sequence)->chimeRaw);
    }
    return "Default (" + app_.chimeLabel(std::nullopt, cue->id) + ")";
}

std::optional<std::string> CueInspectorModel::footer() const
{
    if (!locked_)
        return std::nullopt;
    return std::string(schedule_text::kLockedFooter);
}

bool CueInspectorModel::canPlayNow() const
{
    return app_.isEngineRunning();
}

std::string CueInspectorModel::deleteHelp() const
{
    return locked_ ? std::string(schedule_text::kNeedsCode) : std::string();
}

void CueInspectorModel::previewOnThisMac()
{
    const auto found = item();
    if (!found)
        return;
    // The work may wait for the operator's confirmation while this inspector goes.
    app_.preview(*found, [this, alive = std::weak_ptr<bool>(alive_), item = *found] {
        // The callback holds a bare pointer to this model, so the weak pointer must be tested
        // before any member is used; it expires once alive_ goes with the model. The item was
        // copied when the preview was asked for, so a later change of what the schedule plays does
        // not alter a waiting preview.
        if (!alive.lock())
            return;
        // A placeholder: each path below assigns a result before it is read.
        std::expected<ScheduleAudition::Item, std::string> made = std::unexpected(std::string());
        if (const auto sequence = item.sequence()) {
            made = audition_.sequenceItem(*sequence, 0);
        } else {
            // item() builds its result from a found announcement or a found sequence, so without a
            // sequence this pointer is set.
            const auto announcement = item.announcement();
            if (auto buffer = audition_.announcementPreview(*announcement)) {
                made = ScheduleAudition::Item{announcement->id, announcement->title,
                                              std::make_shared<const AudioBuffer>(std::move(*buffer))};
            } else {
                made = std::unexpected(buffer.error());
            }
        }
        // A failure to prepare the audio ends here with its text in a toast, and the audition
        // player is not toggled.
        if (!made) {
            app_.showToast(made.error());
            return;
        }
        if (auto toggled = audition_.toggleItem(*made); !toggled)
            app_.showToast(toggled.error());
    });
}

void CueInspectorModel::playNowOnPA()
{
    // A schedule whose item is missing plays nothing and shows no message.
    if (const auto found = item())
        app_.play(*found);
}

void CueInspectorModel::skipRestOfToday()
{
    const auto cue = this->cue();
    const auto bounds = ScheduleTimeline::dayBounds(clock_.now(), calendar_);
    if (!cue || !bounds)
        return;
    // With the day's end at 00:00:00 the mark is 23:59:59. Taking off the second keeps it inside
    // today; the end itself would already belong to tomorrow.
    const TimePoint lastSecond = bounds->end - 1s;
    store_.context().modify(cue, [&](Cue& c) { c.lastFiredAt = lastSecond; });
    store_.save();
}

bool CueInspectorModel::deleteCue()
{
    const auto cue = this->cue();
    if (locked_ || !cue)
        return false;
    store_.context().remove(cue);
    store_.save();
    // Called after the removal has been saved, so the receiver finds the store already without the
    // schedule.
    if (onDelete)
        onDelete();
    return true;
}

} // namespace orvane
