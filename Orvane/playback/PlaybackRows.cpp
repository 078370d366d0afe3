#include "Orvane/playback/PlaybackRows.h"

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/base/DurationText.h"
#include "Orvane/base/Joined.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/playlogic/PlayRequest.h"
#include "Orvane/playlogic/StepEvent.h"

#include <fmt/format.h>

#include <QString>

#include <cmath>

namespace orvane {

namespace {

constexpr std::string_view kDot = " · ";

double seconds(const AudioBuffer* buffer)
{
    return buffer && buffer->sampleRate() > 0 ? buffer->frameLength() / buffer->sampleRate() : 0;
}

std::string lowerCase(const std::string& text)
{
    return QString::fromStdString(text).toLower().toStdString();
}

std::string raw(PlayOutcome outcome)
{
    return std::string(rawValue(outcome));
}

} // namespace

std::string logDetail(const PlayRequest& request)
{
    if (request.trigger == PlayTrigger::liveMic)
        return request.chime ? "chime first" : "";
    std::vector<std::string> parts;
    if (request.sequence) {
        const std::size_t n = request.sequence->steps.size();
        parts.push_back(fmt::format("Sequence · {} step{}", n, n == 1 ? "" : "s"));
        if (request.skippedSteps > 0)
            parts.push_back(fmt::format("{} left out: missing", request.skippedSteps));
    } else {
        parts.push_back(formatMinutesSeconds(seconds(request.buffer.get())));
        if (request.isMusic)
            parts.push_back("music");
        if (request.chime && request.chimeName)
            parts.push_back(lowerCase(*request.chimeName));
        if (request.loudnessLUFS && std::isfinite(*request.loudnessLUFS))
            parts.push_back(fmt::format("{:.1f} LUFS", *request.loudnessLUFS));
    }
    if (request.route)
        parts.insert(parts.begin(), "Zones: " + joined(request.route->names, ", "));
    return joined(parts, kDot);
}

PlaybackRows::PlaybackRows(LibraryStore& store, const Clock& clock) : store_(store), clock_(clock)
{
}

Live<PlaybackEvent> PlaybackRows::insertRequestRow(const PlayRequest& request, TimePoint at,
                                                   std::optional<TimePoint> endedAt, PlayOutcome outcome)
{
    return store_.context().insert(PlaybackEvent{
        QUuid::createUuid(), at, endedAt, request.title, request.announcementID, std::string(rawValue(request.trigger)),
        request.cueID, request.quickBoardSlot, raw(outcome), logDetail(request), std::nullopt});
}

void PlaybackRows::recordStart(const PlayRequest& request)
{
    const TimePoint now = clock_.now();
    openRows_[request.id] = insertRequestRow(request, now, std::nullopt, PlayOutcome::playing);
    if (request.announcementID) {
        if (auto announcement = store_.announcementWithID(*request.announcementID))
            store_.context().modify(announcement, [&](Announcement& a) { a.lastPlayedAt = now; });
        if (auto sequence = store_.sequenceWithID(*request.announcementID))
            store_.context().modify(sequence, [&](PlaySequence& s) { s.lastPlayedAt = now; });
    }
    store_.save();
}

void PlaybackRows::close(const Live<PlaybackEvent>& row, TimePoint at, PlayOutcome outcome, std::string detailSuffix)
{
    store_.context().modify(row, [&](PlaybackEvent& e) {
        e.endedAt = at;
        e.outcomeRaw = raw(outcome);
        e.detail += detailSuffix;
    });
}

void PlaybackRows::recordEnd(const PlayRequest& request, PlayOutcome outcome)
{
    const TimePoint now = clock_.now();
    if (auto open = openRows_.extract(request.id))
        close(open.mapped(), now, outcome);
    else // refused, or taken out of the queue before it started: still logged
        insertRequestRow(request, now, now, outcome);
    if (auto step = openStepRows_.extract(request.id))
        close(step.mapped(), now, outcome);
    store_.save();
}

void PlaybackRows::openStepRow(std::string title, std::string detail, std::optional<QUuid> announcementID,
                               TimePoint start, const PlayRequest& request, const PlaybackEvent& requestRow)
{
    openStepRows_[request.id] = store_.context().insert(
        PlaybackEvent{QUuid::createUuid(), start, std::nullopt, std::move(title), announcementID,
                      std::string(rawValue(request.trigger)), request.cueID, request.quickBoardSlot,
                      raw(PlayOutcome::playing), std::move(detail), requestRow.id});
}

void PlaybackRows::recordStep(const PlayRequest& request, int stepIndex, const StepEvent& event)
{
    const auto open = openRows_.find(request.id);
    if (open == openRows_.end() || !request.sequence || stepIndex < 0 ||
        static_cast<std::size_t>(stepIndex) >= request.sequence->steps.size())
        return;
    const auto& step = request.sequence->steps[static_cast<std::size_t>(stepIndex)];
    const std::size_t total = request.sequence->steps.size();
    const TimePoint now = clock_.now();

    if (const auto* ended = std::get_if<StepEvent::Ended>(&event.value)) {
        auto stepRow = openStepRows_.extract(request.id);
        if (!stepRow)
            return;
        close(stepRow.mapped(), now, ended->outcome);
    } else if (std::holds_alternative<StepEvent::Started>(event.value)) {
        if (auto stepRow = openStepRows_.extract(request.id)) {
            const double elapsed = std::chrono::duration<double>(now - stepRow.mapped()->at).count();
            close(stepRow.mapped(), now, PlayOutcome::played, std::string(kDot) + formatMinutesSeconds(elapsed));
        }
        openStepRow(step.title,
                    fmt::format("Step {} of {}{}{}", stepIndex + 1, total, kDot,
                                formatMinutesSeconds(seconds(step.buffer.get()))),
                    step.announcementID, now, request, *open->second);
    } else if (std::get<StepEvent::Waiting>(event.value).held) {
        openStepRow("On hold before " + step.title, "Hold", std::nullopt, now, request, *open->second);
    } else {
        openStepRow("Waiting for GO · " + step.title, fmt::format("Step {} of {}{}waited", stepIndex + 1, total, kDot),
                    std::nullopt, now, request, *open->second);
    }
    store_.save();
}

void PlaybackRows::blockEmergency(const LibraryItem& item, PlayTrigger trigger, std::optional<QUuid> cueID,
                                  std::optional<std::int64_t> slot)
{
    const std::string detail = trigger == PlayTrigger::schedule ? "Emergency tone: never played from the schedule"
                                                                : "Emergency tone: needs the Emergency PIN";
    const TimePoint now = clock_.now();
    store_.context().insert(PlaybackEvent{QUuid::createUuid(), now, now, item.title(), item.id(),
                                          std::string(rawValue(trigger)), cueID, slot,
                                          raw(PlayOutcome::blockedEmergency), detail, std::nullopt});
    store_.save();
    if (log)
        log("Not played: " + item.title() + " (" + detail + ")");
}

void PlaybackRows::recordBuildFailure(const LibraryItem& item, PlayTrigger trigger, std::optional<QUuid> cueID,
                                      std::optional<std::int64_t> slot, bool zonesMissing, const std::string& message)
{
    const TimePoint now = clock_.now();
    store_.context().insert(PlaybackEvent{
        QUuid::createUuid(), now, now, item.title(), item.id(), std::string(rawValue(trigger)), cueID, slot,
        raw(zonesMissing ? PlayOutcome::failedDeviceMissing : PlayOutcome::failedFileMissing), message, std::nullopt});
    store_.save();
}

} // namespace orvane
