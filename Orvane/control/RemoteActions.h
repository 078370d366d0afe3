#pragma once
// What the remote hub asks of the computer for a phone's requests; the remote controller
// implements it. Every refusal text reaches the phone unchanged; absent means done. Main thread.

#include "CairnWire/RemoteMessage.h"
#include "Orvane/control/SetLiveOutcome.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane::control {

using Refusal = std::optional<std::string>;

class RemoteActions {
public:
    // The engine's report on a phone's live talk: open, and why it closed when it did.
    using LiveStateHandler = std::function<void(bool open, std::optional<std::string> reason)>;

    virtual ~RemoteActions() = default;
    virtual bool isMacLive() const = 0;
    virtual std::vector<cairnwire::BoardButton> boardButtons() = 0;
    virtual cairnwire::RemoteStatus remoteStatus() = 0;
    virtual Refusal playButton(std::int64_t slot) = 0;
    virtual Refusal playEmergencyButton(std::int64_t slot, const std::string& pin) = 0;
    virtual void stopAll() = 0;
    virtual void setHold(bool held) = 0;
    virtual bool go() = 0;
    virtual bool nextStep() = 0;
    virtual SetLiveOutcome setLive(bool live, const std::optional<std::string>& code, const std::string& phoneName) = 0;
    virtual Refusal playTalkClip(std::span<const std::uint8_t> audio) = 0;
    virtual Refusal startPhoneTalk(LiveStateHandler onState) = 0;
    virtual void receivePhoneAudio(std::span<const std::uint8_t> pcm) = 0;
    virtual void probePhoneAudio(std::span<const std::uint8_t> pcm) = 0;
    virtual void endPhoneTalk(bool interrupted, const std::optional<std::string>& reason) = 0;
    virtual void log(const std::string& text) = 0;
};

} // namespace orvane::control
