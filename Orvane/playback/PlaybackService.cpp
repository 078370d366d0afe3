#include "Orvane/playback/PlaybackService.h"

#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/store/LibraryStore.h"

namespace orvane {

std::string PlaybackService::PlayError::description() const
{
    return {};
}

PlaybackService::PlaybackService(PAEngine& engine, LibraryStore& store, const Clock& clock, QObject* parent)
    : QObject(parent),
      engine_(engine),
      store_(store),
      clock_(clock),
      rows_(std::make_unique<PlaybackRows>(store, clock))
{
}

PlaybackService::~PlaybackService() = default;

std::optional<PlayQueue::Decision> PlaybackService::play(const LibraryItem&, PlayTrigger, PlayTier,
                                                         std::optional<QUuid>, std::optional<std::int64_t>,
                                                         std::optional<std::string>, bool)
{
    return std::nullopt;
}

BoardPressResult PlaybackService::pressBoardButton(std::int64_t)
{
    return BoardPressResult::empty;
}

bool PlaybackService::isEmergencyItem(const LibraryItem&)
{
    return false;
}

std::expected<PlayRequest, PlaybackService::PlayError> PlaybackService::makeRequest(const Announcement&, PlayTrigger,
                                                                                    PlayTier, std::optional<QUuid>,
                                                                                    std::optional<std::int64_t>,
                                                                                    std::optional<std::string>)
{
    return std::unexpected(PlayError::fileMissing({}));
}

std::expected<PlayRequest, PlaybackService::PlayError>
PlaybackService::makeSequenceRequest(const PlaySequence&, PlayTrigger, PlayTier, std::optional<QUuid>,
                                     std::optional<std::int64_t>, std::optional<std::string>)
{
    return std::unexpected(PlayError::emptySequence({}));
}

std::expected<AuditionItem, PlaybackService::PlayError> PlaybackService::auditionItem(const PlaySequence&, int)
{
    return std::unexpected(PlayError::emptySequence({}));
}

std::expected<std::shared_ptr<const AudioBuffer>, PlaybackService::PlayError>
PlaybackService::loadAudio(const Announcement&, double)
{
    return std::unexpected(PlayError::fileMissing({}));
}

std::shared_ptr<const AudioBuffer> PlaybackService::chimeBuffer(const ChimeChoice&)
{
    return nullptr;
}

std::optional<ZoneRoute> PlaybackService::zoneRoute(std::optional<QUuid>, std::optional<std::int64_t>)
{
    return std::nullopt;
}

ChimeChoice PlaybackService::sequenceChime(const PlaySequence&, const std::optional<ZoneRoute>&)
{
    return ChimeChoice::none();
}

PlaybackService::BuiltSteps PlaybackService::sequenceSteps(const PlaySequence&, const std::optional<ZoneRoute>&)
{
    return {};
}

std::string PlaybackService::chimeLabel(const std::optional<ChimeChoice>&, std::optional<QUuid>,
                                        std::optional<std::int64_t>)
{
    return "No chime";
}

void PlaybackService::blockEmergency(const LibraryItem& item, PlayTrigger trigger, std::optional<QUuid> cueID,
                                     std::optional<std::int64_t> slot)
{
    rows_->blockEmergency(item, trigger, cueID, slot);
}

void PlaybackService::recordStart(const PlayRequest& request)
{
    rows_->recordStart(request);
}

void PlaybackService::recordEnd(const PlayRequest& request, PlayOutcome outcome)
{
    rows_->recordEnd(request, outcome);
}

void PlaybackService::recordStep(const PlayRequest& request, int stepIndex, const StepEvent& event)
{
    rows_->recordStep(request, stepIndex, event);
}

void PlaybackService::playScheduled(const LibraryItem&, const QUuid&, const std::optional<std::string>&)
{
}

void PlaybackService::blockEmergencyFromSchedule(const LibraryItem& item, const QUuid& cueID)
{
    blockEmergency(item, PlayTrigger::schedule, cueID, std::nullopt);
}

std::optional<PlayQueue::Decision> PlaybackService::playAnnouncement(const Announcement&, PlayTrigger, PlayTier,
                                                                     std::optional<QUuid>, std::optional<std::int64_t>,
                                                                     std::optional<std::string>)
{
    return std::nullopt;
}

ChimePlan PlaybackService::safeChimes(const std::optional<ChimeChoice>&, const std::vector<ActiveZone>&,
                                      const std::string&)
{
    return {};
}

std::vector<ActiveZone> PlaybackService::currentZones() const
{
    return {};
}

void PlaybackService::say(const std::string&) const
{
}

} // namespace orvane
