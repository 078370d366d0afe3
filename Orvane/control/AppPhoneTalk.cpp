/*
 * Turns the remote controller's phone calls into calls on the PA engine, reading the chime from
 * the current profile at each start. A clip becomes a self-contained play request, while live talk
 * is a session: beginPhoneTalk() installs the state callback, receivePhoneAudio() feeds it and
 * endPhoneTalk() closes it.
 */
#include "Orvane/control/AppPhoneTalk.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/engine/LoopFeed.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/OutputProfile.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/playback/PlaybackService.h"

namespace orvane::control {

bool AppPhoneTalk::playPhoneClip(const AudioBuffer& clip)
{
    const auto profile = app_.store().currentProfile();
    const auto chime = ChimeChoice::parse(profile->chimeRaw);
    PlayRequest request;
    request.title = "Phone clip";
    // The clip is copied into shared storage, so the request does not depend on the caller's
    // buffer after this call.
    request.buffer = std::make_shared<const AudioBuffer>(clip);
    request.chime = app_.playback().chimeBuffer(chime);
    if (!std::holds_alternative<ChimeChoice::None>(chime.value))
        request.chimeName = chime.displayName();
    request.gapMilliseconds = profile->preRollGapMS;
    request.tier = PlayTier::liveMic;
    request.trigger = PlayTrigger::remote;
    return app_.engine().play(std::move(request)).has_value();
}

bool AppPhoneTalk::beginPhoneTalk(OnState onState)
{
    auto& engine = app_.engine();
    // Installed before the start so that it is already there for a state the engine reports
    // meanwhile. An empty onState is allowed.
    engine.onRemoteLive = [onState = std::move(onState)](bool open, const std::optional<std::string>& reason) {
        if (onState)
            onState(open, reason);
    };
    const auto chime = app_.playback().chimeBuffer(ChimeChoice::parse(app_.store().currentProfile()->chimeRaw));
    if (engine.beginPhoneTalk(chime))
        return true;
    // A refused start drops the callback again, and with it whatever the caller captured.
    engine.onRemoteLive = {};
    return false;
}

void AppPhoneTalk::receivePhoneAudio(std::span<const float> samples)
{
    app_.engine().receivePhoneAudio(samples);
}

bool AppPhoneTalk::remoteLiveOpen() const
{
    return app_.engine().remoteLiveOpen();
}

void AppPhoneTalk::feedProbe(std::span<const float> samples)
{
    app_.engine().loopFeed().feedPhone({samples.begin(), samples.end()}, true);
}

void AppPhoneTalk::endPhoneTalk(bool interrupted, const std::optional<std::string>& reason)
{
    app_.engine().endPhoneTalk(interrupted, reason);
}

} // namespace orvane::control
