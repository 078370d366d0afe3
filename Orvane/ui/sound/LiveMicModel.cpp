/*
 * Turns microphone and chain values into the texts and meter fraction of the live microphone card,
 * and turns its controls into engine calls or chain edits. The functions keep no state of their
 * own: chain changes go through ChainAccess::edit, and notchIt picks a notch from the current
 * chain, retunes it and hands over to setNotchEnabled.
 */
#include "Orvane/ui/sound/LiveMicModel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/engine/PAEngine.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace orvane {

bool setPushToTalkEnabled(AppModel& app, bool on)
{
    if (!on) {
        app.engine().disableMic();
        return true;
    }
    if (auto enabled = app.engine().enableMic(); !enabled) {
        // An input that refused at once is told in words, as one that gives up later is.
        const auto* refused = std::get_if<CoreAudioError::Status>(&enabled.error().value);
        // A status raised in the "start output" context is not worded as a microphone failure; it
        // takes the general "Push-to-talk: " text below.
        if (refused && refused->context != "start output")
            app.showToast(PAEngine::micStartFailureText(app.engine().pinnedDeviceName().value_or("the PA device"),
                                                        refused->code));
        else
            app.showToast("Push-to-talk: " + enabled.error().errorDescription());
        return false;
    }
    return true;
}

double micInputFraction(float levelDB)
{
    // NaN has to be caught first: its comparisons are false, so std::clamp would pass it through.
    if (std::isnan(levelDB))
        return 0;
    // -60 gives 0, -15 gives 0.75, and 0 or more gives 1.
    return std::clamp((double(levelDB) + 60) / 60, 0.0, 1.0);
}

std::string micInputText(float levelDB)
{
    // A level of -72.4 reads "-60 dBFS", as does NaN, which std::max would otherwise return
    // unchanged.
    return formatValue("%.0f dBFS", std::isnan(levelDB) ? -60.0 : std::max(double(levelDB), -60.0));
}

std::string notchTitle(const ProcessingChain::MicEQ::Notch& notch)
{
    return fmt::format("Notch {}", notch.id + 1);
}

std::string notchText(const ProcessingChain::MicEQ::Notch& notch)
{
    return fmt::format("{} Hz \u00b7 {} dB", std::int64_t(std::trunc(notch.frequency)),
                       std::int64_t(std::trunc(notch.gainDB)));
}

void setNotchEnabled(const ChainAccess& chain, std::size_t index, bool on)
{
    // The bound is tested inside the edit, against the very chain being changed; an index past the
    // end changes no notch.
    chain.edit([&](ProcessingChain& c) {
        if (index < c.micEQ.notches.size())
            c.micEQ.notches[index].enabled = on;
    });
}

void setNotchPosition(const ChainAccess& chain, std::size_t index, double position)
{
    chain.edit([&](ProcessingChain& c) {
        if (index < c.micEQ.notches.size())
            c.micEQ.notches[index].frequency = notchFrequencyAt(position);
    });
}

std::string feedbackText(const std::optional<double>& hz)
{
    if (!hz)
        return "Listening\u2026 no ringing tone yet";
    return fmt::format("Ringing at {} Hz", std::int64_t(std::trunc(*hz)));
}

std::optional<std::string> notchIt(const ChainAccess& chain, double hz)
{
    const auto notches = chain.get().micEQ.notches;
    // A NaN or infinite frequency must stop here, since the cast to an integer further down is
    // undefined for it.
    if (notches.empty() || !std::isfinite(hz))
        return std::nullopt;
    // With notches on, off, off this picks index 1; with all of them on it falls back to index 0
    // and retunes that one.
    const auto off = std::ranges::find_if(notches, [](const auto& n) { return !n.enabled; });
    const std::size_t i = off == notches.end() ? 0 : std::size_t(off - notches.begin());
    // The frequency goes in before the switch, so a notch that was off never runs at its old
    // frequency.
    chain.edit([&](ProcessingChain& c) { c.micEQ.notches[i].frequency = std::round(hz); });
    setNotchEnabled(chain, i, true);
    return fmt::format("Notch {} set to {} Hz", i + 1, std::int64_t(std::trunc(hz)));
}

bool liveTalkOnAir(const std::optional<PlayRequest>& nowPlaying)
{
    return nowPlaying && nowPlaying->tier == PlayTier::liveMic;
}

} // namespace orvane
