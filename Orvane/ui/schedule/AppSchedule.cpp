#include "Orvane/ui/schedule/AppSchedule.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/PlaySequence.h"

namespace orvane {

namespace {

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

} // namespace

std::string AppScheduleApp::chimeLabel(const std::optional<ChimeChoice>& own, const QUuid&)
{
    return own ? own->displayName() : std::string(kDefaultChimeText);
}

std::string AppScheduleApp::sequenceChimeLabel(const PlaySequence& sequence, const QUuid& cue)
{
    std::optional<ChimeChoice> own;
    if (sequence.chimeRaw)
        own = ChimeChoice::parse(*sequence.chimeRaw);
    return chimeLabel(own, cue);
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

std::expected<AudioBuffer, std::string> AppScheduleAudition::announcementPreview(const Announcement&)
{
    return std::unexpected(std::string(kNoPreviewText));
}

std::expected<ScheduleAudition::Item, std::string> AppScheduleAudition::sequenceItem(const PlaySequence&, std::size_t)
{
    return std::unexpected(std::string(kNoPreviewText));
}

std::expected<void, std::string> AppScheduleAudition::toggleItem(const Item& item)
{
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
