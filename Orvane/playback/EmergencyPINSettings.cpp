/*
 * Derives the page's texts from the EmergencyPIN at each call, so they cannot go stale, and
 * forwards its isSetChanged as changed() to tell listeners to read again. The two actions work on
 * that same object and report through the message.
 */
#include "Orvane/playback/EmergencyPINSettings.h"

#include "Orvane/playback/EmergencyPIN.h"

namespace orvane {

EmergencyPINSettings::EmergencyPINSettings(EmergencyPIN& pin, QObject* parent) : QObject(parent), pin_(pin)
{
    connect(&pin_, &EmergencyPIN::isSetChanged, this, &EmergencyPINSettings::changed);
}

std::string EmergencyPINSettings::statusText() const
{
    return pin_.isSet() ? "Set" : "Not set";
}

std::string EmergencyPINSettings::entryHeader() const
{
    return pin_.isSet() ? "Change the PIN" : "Set a PIN";
}

std::string EmergencyPINSettings::submitTitle() const
{
    return pin_.isSet() ? "Change PIN" : "Set PIN";
}

bool EmergencyPINSettings::removeVisible() const
{
    return pin_.isSet();
}

void EmergencyPINSettings::submit()
{
    if (!submitEnabled())
        return;
    if (newPIN != again) {
        setMessage("The two PINs don't match.");
        return;
    }
    if (!pin_.set(newPIN)) {
        setMessage("Use 4 to 6 digits.");
        return;
    }
    // Emptied before setMessage(), so listeners that react to changed() already see blank fields.
    newPIN.clear();
    again.clear();
    setMessage("Saved.");
}

void EmergencyPINSettings::removePIN()
{
    pin_.remove();
    setMessage("Removed: emergency tones can't play on the PA now.");
}

void EmergencyPINSettings::setMessage(std::string text)
{
    message_ = std::move(text);
    // Replacing one PIN with another emits no isSetChanged, so this is the signal that announces
    // it.
    emit changed();
}

} // namespace orvane
