#pragma once
// The PA engine's phone talk as the remote controller uses it: a phone's clip played as a
// "Phone clip" request after the current profile's chime and gap, and the phone's live talk
// (its state callback, audio frames and the probe for the feedback margin). Main thread.

#include "Orvane/control/PhoneTalkEngine.h"

namespace orvane {
class AppModel;
}

namespace orvane::control {

class AppPhoneTalk final : public PhoneTalkEngine {
public:
    explicit AppPhoneTalk(AppModel& app) : app_(app) { }

    bool playPhoneClip(const AudioBuffer& clip) override;
    bool beginPhoneTalk(OnState onState) override;
    void receivePhoneAudio(std::span<const float> samples) override;
    bool remoteLiveOpen() const override;
    void feedProbe(std::span<const float> samples) override;
    void endPhoneTalk(bool interrupted, const std::optional<std::string>& reason) override;

private:
    AppModel& app_;
};

} // namespace orvane::control
