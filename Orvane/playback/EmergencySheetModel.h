#pragma once
// The Emergency PIN sheet's logic: the texts it shows, the PIN entry, and what each answer of the
// PIN check does. The sheet widget binds to it and closes when an action says so. Main thread.

#include "Orvane/playback/EmergencyPIN.h"
#include "Orvane/playback/EmergencyRequest.h"

#include <functional>
#include <optional>
#include <string>

namespace orvane {

class Calendar;
class Defaults;

class EmergencySheetModel {
public:
    // `submit` checks the PIN and, when it is right, plays the request's item (the application
    // object's submitEmergencyPIN); `volunteerLocked` tells whether the volunteer lock is locked.
    using Submit = std::function<EmergencyPIN::Result(const EmergencyRequest&, const std::string& pin)>;
    EmergencySheetModel(EmergencyRequest request, const EmergencyPIN& pin, Defaults& defaults, const Calendar& calendar,
                        Submit submit, std::function<bool()> volunteerLocked);

    static constexpr const char* kTitle = "Play the emergency tone?";
    static constexpr const char* kWarning =
        "This plays the Emergency Alert System attention tone (853 + 960 Hz) on the PA. Use it only for a real "
        "emergency, such as severe weather or an evacuation. If the PA is heard on a livestream, radio or TV "
        "broadcast, sending this tone outside a real emergency or an authorized test breaks FCC rules (47 CFR "
        "§11.45) and can bring large fines.";
    static constexpr const char* kNoPIN = "Emergency-tone announcements can't play until an Emergency PIN is set in "
                                          "Settings ▸ Emergency Tone.";

    const EmergencyRequest& request() const { return request_; }
    std::string headline() const; // "\"Title\" starts with the Emergency Alert System attention tone."
    bool showsPINEntry() const { return pin_.isSet(); }
    bool playEnabled() const { return !entry.empty(); }
    bool openSettingsEnabled() const { return !volunteerLocked_(); }
    const std::optional<std::string>& problem() const { return problem_; }

    std::string entry;

    // Both answer whether the sheet closes.
    bool submit();
    bool openSettings();

private:
    EmergencyRequest request_;
    const EmergencyPIN& pin_;
    Defaults& defaults_;
    const Calendar& calendar_;
    Submit submit_;
    std::function<bool()> volunteerLocked_;
    std::optional<std::string> problem_;
};

} // namespace orvane
