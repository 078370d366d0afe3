#include "Orvane/playback/PlaybackService.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/BuiltInChimeSound.h"
#include "Orvane/base/Joined.h"
#include "Orvane/base/Json.h"
#include "Orvane/base/Paths.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/EmergencyTone.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/playlogic/StepEvent.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::optional<ChimeChoice> parsed(const std::optional<std::string>& chimeRaw)
{
    if (!chimeRaw)
        return std::nullopt;
    return ChimeChoice::parse(*chimeRaw);
}

ChimeChoice withoutEmergencyTone(const ChimeChoice& chime)
{
    return chime.isEmergencyTone() ? ChimeChoice::none() : chime;
}

} // namespace

std::string PlaybackService::PlayError::description() const
{
    struct Describe {
        std::string operator()(const FileMissing& e) const
        {
            return "The audio file for " + quoted(e.title) + " is missing.";
        }
        std::string operator()(const EmptySequence& e) const
        {
            return "The sequence " + quoted(e.title) + " has no steps that can play.";
        }
        std::string operator()(const ZonesMissing& e) const
        {
            return "Zone missing: " + joined(e.names, ", ") + " isn't connected.";
        }
        std::string operator()(const AudioFileLoader::LoadError& e) const { return std::string(e.description()); }
        std::string operator()(const LibraryFileError& e) const { return e.description; }
        std::string operator()(const SequenceMixer::RenderError& e) const
        {
            return std::string(SequenceMixer::describe(e));
        }
    };
    return std::visit(Describe{}, value);
}

PlaybackService::PlaybackService(PAEngine& engine, LibraryStore& store, const Clock& clock, QObject* parent)
    : QObject(parent), engine_(engine), store_(store), rows_(std::make_unique<PlaybackRows>(store, clock))
{
    rows_->log = [this](const std::string& line) { say(line); };
    std::weak_ptr<int> alive = alive_;
    engine_.onPlaybackStarted = [this, alive](const PlayRequest& request) {
        if (alive.lock())
            recordStart(request);
    };
    engine_.onPlaybackEnded = [this, alive](const PlayRequest& request, PlayOutcome outcome) {
        if (alive.lock())
            recordEnd(request, outcome);
    };
    engine_.onSequenceStep = [this, alive](const PlayRequest& request, int step, const StepEvent& event) {
        if (alive.lock())
            recordStep(request, step, event);
    };
    // A chime is made on its first use: the first cue of the day would sound that much late.
    // The profile's default chime is made now (it stays cached for the process), on a thread
    // of its own so that the window need not wait for it; the cache's lock makes a play that
    // comes first wait for the same buffer.
    const auto defaultChime = withoutEmergencyTone(ChimeChoice::parse(store_.currentProfile()->chimeRaw));
    if (const auto* builtIn = std::get_if<ChimeChoice::BuiltIn>(&defaultChime.value))
        chimeWarmup_ = std::jthread([chime = builtIn->chime] { BuiltInChimeSound::buffer(chime, kWorkingFormat); });
}

PlaybackService::~PlaybackService()
{
    alive_.reset();
}

void PlaybackService::say(const std::string& line) const
{
    if (log)
        log(line);
}

std::vector<ActiveZone> PlaybackService::currentZones() const
{
    return zones ? zones() : std::vector<ActiveZone>{};
}

// ---- the gate and playing ----------------------------------------------------------------------

bool PlaybackService::isEmergencyItem(const LibraryItem& item)
{
    if (const auto announcement = item.announcement()) {
        const auto own = parsed(announcement->chimeOverrideRaw);
        return own && own->isEmergencyTone();
    }
    const auto sequence = item.sequence();
    return sequence && usesEmergencyTone(*sequence, store_);
}

std::optional<PlayQueue::Decision> PlaybackService::play(const LibraryItem& item, PlayTrigger trigger, PlayTier tier,
                                                         std::optional<QUuid> cueID, std::optional<std::int64_t> slot,
                                                         std::optional<std::string> collapseKey, bool pinConfirmed)
{
    if (isEmergencyItem(item) && (!pinConfirmed || trigger == PlayTrigger::schedule)) {
        blockEmergency(item, trigger, cueID, slot);
        return std::nullopt;
    }
    std::expected<PlayRequest, PlayError> built = std::unexpected(PlayError::emptySequence(item.title()));
    if (const auto announcement = item.announcement())
        built = makeRequest(*announcement, trigger, tier, cueID, slot, std::move(collapseKey));
    else if (const auto sequence = item.sequence())
        built = makeSequenceRequest(*sequence, trigger, tier, cueID, slot, std::move(collapseKey));
    if (!built) {
        const auto message = built.error().description();
        rows_->recordBuildFailure(item, trigger, cueID, slot, built.error().isZonesMissing(), message);
        say("Play failed: " + message);
        return std::nullopt;
    }
    return engine_.play(std::move(*built));
}

BoardPressResult PlaybackService::pressBoardButton(std::int64_t slot)
{
    if (const auto playing = engine_.playingRequest(slot)) {
        engine_.stopRequest(playing->id);
        return BoardPressResult::stopped;
    }
    const auto& waiting = engine_.waiting();
    const auto queued = std::find_if(waiting.begin(), waiting.end(),
                                     [&](const PlayRequest& request) { return request.quickBoardSlot == slot; });
    if (queued != waiting.end()) {
        const QUuid id = queued->id;
        engine_.removeFromQueue(id);
        return BoardPressResult::stopped;
    }
    const auto item = store_.itemOnSlot(slot);
    if (!item)
        return BoardPressResult::empty;
    if (isEmergencyItem(*item))
        return BoardPressResult::needsPIN;
    const auto decision =
        play(*item, PlayTrigger::quickBoard, PlayTier::board, std::nullopt, slot, std::nullopt, false);
    if (!decision)
        return BoardPressResult::refused;
    if (std::holds_alternative<PlayQueue::Decision::StartNow>(decision->value) ||
        std::holds_alternative<PlayQueue::Decision::InterruptThenStart>(decision->value))
        return BoardPressResult::playing;
    return BoardPressResult::queued;
}

void PlaybackService::playScheduled(const LibraryItem& item, const QUuid& cueID,
                                    const std::optional<std::string>& collapseKey)
{
    play(item, PlayTrigger::schedule, PlayTier::scheduled, cueID, std::nullopt, collapseKey, false);
}

void PlaybackService::blockEmergencyFromSchedule(const LibraryItem& item, const QUuid& cueID)
{
    blockEmergency(item, PlayTrigger::schedule, cueID, std::nullopt);
}

// ---- building requests -------------------------------------------------------------------------

std::expected<std::shared_ptr<const AudioBuffer>, PlaybackService::PlayError>
PlaybackService::loadAudio(const Announcement& announcement, double offsetDB)
{
    const auto file = store_.audioFile(announcement.cacheFile);
    if (!file) {
        // A stored path that would lead outside the Audio folder is refused in its own words;
        // one that stays inside and names nothing is the missing file.
        const auto inside = resolveInside(store_.audioFolder(), announcement.cacheFile);
        if (inside || inside.error() == PathError::empty)
            return std::unexpected(PlayError::fileMissing(announcement.title));
        return std::unexpected(PlayError{file.error()});
    }
    auto loaded = AudioFileLoader::load(*file, kWorkingFormat);
    if (!loaded)
        return std::unexpected(PlayError{loaded.error()});

    const double target = announcement.kindRaw == "music" ? -20 : -18;
    const double houseGain =
        std::isfinite(announcement.loudnessLUFS) ? std::min(12.0, target - announcement.loudnessLUFS) : 0;
    const double total = offsetDB + (houseGain + announcement.extraGainDB);
    if (total == 0)
        return std::make_shared<const AudioBuffer>(std::move(loaded->buffer));
    return std::make_shared<const AudioBuffer>(AudioFileLoader::applyGain(loaded->buffer, float(total)));
}

std::shared_ptr<const AudioBuffer> PlaybackService::chimeBuffer(const ChimeChoice& chime)
{
    if (const auto* builtIn = std::get_if<ChimeChoice::BuiltIn>(&chime.value))
        return BuiltInChimeSound::buffer(builtIn->chime, kWorkingFormat);
    if (!std::holds_alternative<ChimeChoice::Custom>(chime.value))
        return nullptr;
    const auto file = store_.chimeFile(chime);
    if (!file)
        return nullptr;
    auto loaded = AudioFileLoader::load(*file, kWorkingFormat);
    if (!loaded)
        return nullptr;
    return std::make_shared<const AudioBuffer>(std::move(loaded->buffer));
}

std::optional<ZoneRoute> PlaybackService::zoneRoute(std::optional<QUuid> cueID, std::optional<std::int64_t> slot)
{
    Live<ZoneTarget> target;
    if (cueID)
        target = store_.zoneTarget(ZoneTargetKind::cue, json::uuidText(*cueID));
    else if (slot)
        target = store_.zoneTarget(ZoneTargetKind::slot, std::to_string(*slot));
    return ZoneRoute::make(target ? target->zoneIDs : std::vector<QUuid>{}, currentZones());
}

ChimePlan PlaybackService::safeChimes(const std::optional<ChimeChoice>& ownChime, const std::vector<ActiveZone>& inPlay,
                                      const std::string& logTitle)
{
    const ChimeChoice defaultChime = ChimeChoice::parse(store_.currentProfile()->chimeRaw);
    auto safeZones = inPlay;
    for (auto& zone : safeZones)
        if (zone.sound.chimeRaw && ChimeChoice::parse(*zone.sound.chimeRaw).isEmergencyTone())
            zone.sound.chimeRaw = ChimeChoice::none().raw();
    auto plan = zoneChimes(ownChime, withoutEmergencyTone(defaultChime), safeZones);
    if (!logTitle.empty() && plan != zoneChimes(ownChime, defaultChime, inPlay))
        say(logTitle +
            ": the emergency tone plays only as an item's own chime, after the Emergency PIN; "
            "played without it");
    return plan;
}

std::expected<PlayRequest, PlaybackService::PlayError>
PlaybackService::makeRequest(const Announcement& announcement, PlayTrigger trigger, PlayTier tier,
                             std::optional<QUuid> cueID, std::optional<std::int64_t> slot,
                             std::optional<std::string> collapseKey)
{
    auto audio = loadAudio(announcement, 0);
    if (!audio)
        return std::unexpected(audio.error());
    const auto profile = store_.currentProfile();

    PlayRequest request;
    request.title = announcement.title;
    request.announcementID = announcement.id;
    request.buffer = std::move(*audio);
    request.gapMilliseconds = profile->preRollGapMS;
    request.tier = tier;
    request.trigger = trigger;
    request.cueID = cueID;
    request.quickBoardSlot = slot;
    request.collapseKey = std::move(collapseKey);
    request.loudnessLUFS = announcement.loudnessLUFS;
    request.isMusic = announcement.kindRaw == "music";
    request.route = zoneRoute(cueID, slot);
    if (request.route && request.route->zones.empty())
        return std::unexpected(PlayError::zonesMissing(request.route->names));

    const auto plan = safeChimes(parsed(announcement.chimeOverrideRaw),
                                 ActiveZone::zonesInRoute(request.route, currentZones()), announcement.title);
    if (plan.single) {
        if (!std::holds_alternative<ChimeChoice::None>(plan.single->value)) {
            request.chime = chimeBuffer(*plan.single);
            request.chimeName = plan.single->displayName();
        }
        return request;
    }
    std::map<ZoneChannels, std::shared_ptr<const AudioBuffer>> perZone;
    for (const auto& [channels, chime] : plan.perZone)
        if (auto buffer = chimeBuffer(chime))
            perZone.emplace(channels, std::move(buffer));
    if (!perZone.empty()) {
        const auto longest = std::max_element(perZone.begin(), perZone.end(), [](const auto& a, const auto& b) {
            return a.second->frameLength() < b.second->frameLength();
        });
        request.chime = longest->second;
        request.chimeName = "each zone's chime";
        request.zoneChimes = std::move(perZone);
    }
    return request;
}

ChimeChoice PlaybackService::sequenceChime(const PlaySequence& sequence, const std::optional<ZoneRoute>& route)
{
    const auto plan =
        safeChimes(parsed(sequence.chimeRaw), ActiveZone::zonesInRoute(route, currentZones()), sequence.title);
    if (plan.single)
        return *plan.single;
    return withoutEmergencyTone(ChimeChoice::parse(store_.currentProfile()->chimeRaw));
}

PlaybackService::BuiltSteps PlaybackService::sequenceSteps(const PlaySequence& sequence,
                                                           const std::optional<ZoneRoute>& route)
{
    const auto profile = store_.currentProfile();
    const auto openingChime = sequenceChime(sequence, route);
    const double gapSeconds = double(profile->preRollGapMS) / 1000.0;
    BuiltSteps built;
    const auto& stored = sequence.stepsData.steps();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto& step = stored[i];
        const auto announcement = store_.announcementWithID(step.announcementID);
        auto audio = announcement ? loadAudio(*announcement, step.gainDB)
                                  : std::unexpected(PlayError::fileMissing(std::string()));
        if (!audio) {
            built.leftOut.push_back("step " + std::to_string(i + 1));
            continue;
        }
        const bool first = built.steps.empty();
        const ChimeChoice chime =
            step.chimeRaw ? ChimeChoice::parse(*step.chimeRaw) : (first ? openingChime : ChimeChoice::none());
        StepStart start = step.start;
        if (first && !std::holds_alternative<StepStart::WaitForGo>(start.value))
            start = StepStart::afterPrevious(0);
        SequenceMixer::Step made;
        made.title = announcement->title;
        made.announcementID = announcement->id;
        made.buffer = std::move(*audio);
        made.chime = chimeBuffer(chime);
        made.chimeGapSeconds = gapSeconds;
        made.start = start;
        made.isMusic = announcement->kindRaw == "music";
        built.steps.push_back(std::move(made));
    }
    return built;
}

std::expected<PlayRequest, PlaybackService::PlayError>
PlaybackService::makeSequenceRequest(const PlaySequence& sequence, PlayTrigger trigger, PlayTier tier,
                                     std::optional<QUuid> cueID, std::optional<std::int64_t> slot,
                                     std::optional<std::string> collapseKey)
{
    auto route = zoneRoute(cueID, slot);
    auto built = sequenceSteps(sequence, route);
    if (built.steps.empty())
        return std::unexpected(PlayError::emptySequence(sequence.title));
    if (!built.leftOut.empty())
        say(sequence.title + ": " + joined(built.leftOut, ", ") + " left out (announcement or file missing)");

    PlayRequest request;
    request.title = sequence.title;
    request.announcementID = sequence.id;
    request.buffer = std::make_shared<const AudioBuffer>(kWorkingFormat, 1);
    request.gapMilliseconds = 0;
    request.tier = tier;
    request.trigger = trigger;
    request.cueID = cueID;
    request.quickBoardSlot = slot;
    request.collapseKey = std::move(collapseKey);
    request.skippedSteps = std::int64_t(built.leftOut.size());
    request.sequence = std::make_shared<SequencePlayback>(sequence.id, std::move(built.steps));
    request.route = std::move(route);
    if (request.route && request.route->zones.empty())
        return std::unexpected(PlayError::zonesMissing(request.route->names));
    return request;
}

std::expected<AuditionItem, PlaybackService::PlayError> PlaybackService::auditionItem(const PlaySequence& sequence,
                                                                                      int fromStep)
{
    const auto built = sequenceSteps(sequence, std::nullopt);
    if (built.steps.empty())
        return std::unexpected(PlayError::emptySequence(sequence.title));
    const int from = std::clamp(fromStep, 0, int(built.steps.size()) - 1);
    auto segment = SequenceMixer::render(built.steps, from, 2.0, false, 0);
    if (!segment)
        return std::unexpected(PlayError{segment.error()});
    return AuditionItem{sequence.id, sequence.title, std::make_shared<const AudioBuffer>(std::move(segment->buffer))};
}

std::string PlaybackService::chimeLabel(const std::optional<ChimeChoice>& chimeOverride, std::optional<QUuid> cueID,
                                        std::optional<std::int64_t> slot)
{
    const auto route = zoneRoute(cueID, slot);
    const auto plan = safeChimes(chimeOverride, ActiveZone::zonesInRoute(route, currentZones()), std::string());
    if (!plan.single)
        return "Each zone's chime";
    if (std::holds_alternative<ChimeChoice::None>(plan.single->value))
        return "No chime";
    return plan.single->displayName();
}

// ---- the play log ------------------------------------------------------------------------------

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

} // namespace orvane
