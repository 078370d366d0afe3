#pragma once
// What the remote controller needs of the PA engine for a phone's talk clips and live talk.
// The engine implements it; tests use a fake. Main thread.

#include "Orvane/audio/AudioBuffer.h"

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace orvane::control {

class PhoneTalkEngine {
public:
    using OnState = std::function<void(bool open, std::optional<std::string> reason)>;
    virtual ~PhoneTalkEngine() = default;
    // Plays a gained clip as a "Phone clip" request (tier liveMic, trigger remote, the current
    // profile's chime); false when the engine refused.
    virtual bool playPhoneClip(const AudioBuffer& clip) = 0;
    // Replaces the live-state callback and starts the phone talk with the profile's chime;
    // false (and the callback cleared) when refused.
    virtual bool beginPhoneTalk(OnState onState) = 0;
    virtual void receivePhoneAudio(std::span<const float> samples) = 0;
    virtual bool remoteLiveOpen() const = 0;
    virtual void feedProbe(std::span<const float> samples) = 0;
    virtual void endPhoneTalk(bool interrupted, const std::optional<std::string>& reason) = 0;
};

} // namespace orvane::control
