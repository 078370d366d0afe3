/*
 * Adapts the application object, the playback service and the audition player to what the schedule
 * screens ask for. Most calls pass straight through; the rest convert between the two sides: a
 * null cue id becomes an empty optional, typed errors become text, and audition items are rebuilt
 * in the player's own type. Playing an item or a queue looks up the selected device anew for that
 * call.
 */
#include "Orvane/ui/schedule/AppSchedule.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/playback/PlaybackService.h"
#include "Orvane/ui/library/AppLibraryHost.h"

namespace orvane {

namespace {

// Keeps only the error's description, so callers get a text to show and cannot tell kinds of error
// apart.
std::expected<void, std::string> described(const AuditionPlayer::Result& result)
{
    if (result)
        return {};
    return std::unexpected(result.error().description());
}

AuditionPlayer::Item auditionItem(const ScheduleAudition::Item& item)
{
    return AuditionPlayer::Item{item.id, item.title, item.audio};
}

// The callers mark "no cue" with a null id, while the playback service expects an empty optional.
std::optional<QUuid> cueOf(const QUuid& cue)
{
    return cue.isNull() ? std::nullopt : std::optional<QUuid>(cue);
}

} // namespace

std::string AppScheduleApp::chimeLabel(const std::optional<ChimeChoice>& own, const QUuid& cue)
{
    return app_.playback().chimeLabel(own, cueOf(cue), std::nullopt);
}

std::string AppScheduleApp::sequenceChimeLabel(const PlaySequence& sequence, const QUuid& cue)
{
    auto& playback = app_.playback();
    // The zone route is resolved from the cue first, because the sequence's chime is chosen for
    // that route.
    const auto chime = playback.sequenceChime(sequence, playback.zoneRoute(cueOf(cue), std::nullopt));
    // The none case gets its own wording here and does not go through displayName().
    if (std::holds_alternative<ChimeChoice::None>(chime.value))
        return "No chime";
    return chime.displayName();
}

bool AppScheduleApp::isLive() const
{
    return app_.isLiveNow();
}

bool AppScheduleApp::isEngineRunning() const
{
    return app_.engine().isRunning();
}

void AppScheduleApp::play(const LibraryItem& item)
{
    app_.play(item);
}

void AppScheduleApp::preview(const LibraryItem& item, std::function<void()> work)
{
    app_.preview(item, std::move(work));
}

void AppScheduleApp::showToast(const std::string& text)
{
    app_.showToast(text);
}

std::expected<AudioBuffer, std::string> AppScheduleAudition::announcementPreview(const Announcement& announcement)
{
    const auto buffer = announcementPreviewBuffer(app_.playback(), announcement);
    if (!buffer)
        return std::unexpected(buffer.error());
    // The first star opens the result and the second the pointer inside it, so the caller receives
    // its own copy of the audio.
    return **buffer;
}

std::expected<ScheduleAudition::Item, std::string> AppScheduleAudition::sequenceItem(const PlaySequence& sequence,
                                                                                     std::size_t step)
{
    // The playback service counts steps as int, so the index is narrowed here.
    const auto item = app_.playback().auditionItem(sequence, static_cast<int>(step));
    if (!item)
        return std::unexpected(item.error().description());
    return Item{item->id, item->title, item->buffer};
}

std::expected<void, std::string> AppScheduleAudition::toggleItem(const Item& item)
{
    // The device is read at the moment of the call, so a new selection applies from the next
    // toggle.
    return described(player_.toggleItem(auditionItem(item), pinnedDeviceUID()));
}

void AppScheduleAudition::stop()
{
    player_.stop();
}

std::optional<std::string> AppScheduleAudition::pinnedDeviceUID() const
{
    return app_.selectedDeviceUID();
}

std::optional<std::string> AppScheduleAudition::systemDefaultOutputUID() const
{
    return app_.monitor().defaultOutputUID();
}

std::expected<void, std::string> AppScheduleAudition::playQueue(std::vector<Item> items)
{
    // The items are converted in their given order, which is the order the player receives them
    // in.
    std::vector<AuditionPlayer::Item> list;
    list.reserve(items.size());
    for (const auto& item : items)
        list.push_back(auditionItem(item));
    return described(player_.playItems(list, pinnedDeviceUID()));
}

bool AppScheduleAudition::hasSequenceProgress() const
{
    return player_.sequence().has_value();
}

} // namespace orvane
