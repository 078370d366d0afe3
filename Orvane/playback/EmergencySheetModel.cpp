/*
 * Passes the held request and the typed entry to the submit callback, then turns the answer into a
 * decision to close or a problem text that keeps the sheet open. The other way to close is
 * openSettings(), which leaves the destination in the defaults.
 */
#include "Orvane/playback/EmergencySheetModel.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/model/schedule/Calendar.h"

namespace orvane {

EmergencySheetModel::EmergencySheetModel(EmergencyRequest request, const EmergencyPIN& pin, Defaults& defaults,
                                         const Calendar& calendar, Submit submit, std::function<bool()> volunteerLocked)
    : request_(std::move(request)),
      pin_(pin),
      defaults_(defaults),
      calendar_(calendar),
      submit_(std::move(submit)),
      volunteerLocked_(std::move(volunteerLocked))
{
}

std::string EmergencySheetModel::headline() const
{
    return "\"" + request_.item.title() + "\" starts with the Emergency Alert System attention tone.";
}

bool EmergencySheetModel::submit()
{
    if (!playEnabled())
        return false;
    using Kind = EmergencyPIN::Result::Kind;
    const EmergencyPIN::Result result = submit_(request_, entry);
    switch (result.kind) {
    case Kind::ok:
        return true;
    case Kind::wrong:
        problem_ = "That isn't the Emergency PIN.";
        // An empty entry also makes playEnabled() false until something new is typed.
        entry.clear();
        return false;
    case Kind::notSet:
        problem_ = kNoPIN;
        return false;
    // Result::locked() fills lockedUntil, which is why it can be dereferenced here.
    case Kind::locked:
        // The time of day with seconds, in the user's locale.
        problem_ =
            "Too many wrong tries. Try again after " + calendar_.formatSkeleton(*result.lockedUntil, "jmmss") + ".";
        entry.clear();
        return false;
    }
    return false;
}

bool EmergencySheetModel::openSettings()
{
    // Asks the lock again at the moment of the action, since it may have changed after the sheet
    // was shown.
    if (!openSettingsEnabled())
        return false;
    defaults_.set("sidebarSelection", "settings");
    defaults_.set("settingsPane", "emergency");
    return true;
}

} // namespace orvane
