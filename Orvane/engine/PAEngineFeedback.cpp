// Feedback control of the two live sources: the notch banks, the guard timer's tick (a guard
// step per source, the feedback mute, the loop estimate every fifth tick), the margins and
// their preemptive notches, the end of a talk for the guard, and the microphone EQ. Main
// thread; the banks reach the render thread as whole filters through the live path.

#include "Orvane/audio/EQFilter.h"
#include "Orvane/engine/LivePath.h"
#include "Orvane/engine/LoopFeed.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/engine/Renderer.h"

#include <cmath>

namespace orvane {
namespace {

// Each source has a FeedbackGuard that decides, a bank of EQ bands that mirrors its decision, and
// a list of howls that feeds it. A change takes one route: the guard returns actions,
// applyNotchBank copies its state into the bank, and sendNotchBank builds a filter from that bank,
// so this order must hold. With no actions, the running filter is left alone. wakeGuard starts the
// timer on demand, and the timer cancels itself once guardNeeded turns false. Loop margins arrive
// in a callback and can place notches outside the guard's regular step.
constexpr std::size_t kNotchBands = 12;
// Muting is done with the bank's global gain, about 0.000016 as a factor, so it needs no separate
// switch in the live path.
constexpr double kMutedDB = -96;

// The Q of a bell `octaves` wide.
double qOfBandwidth(double octaves)
{
    // One octave gives n = 2 and a Q of about 1.41; 0.1 octave gives about 14.4. The lower limit
    // of 0.01 keeps n above 1, since a width of zero would divide by zero.
    const double n = std::pow(2.0, std::max(octaves, 0.01));
    return std::sqrt(n) / (n - 1.0);
}

PAEngine::EQBandSetting bandOf(ProcessingChain::EQBand::Kind kind, double frequency, double gainDB, double octaves,
                               double q, bool bypass)
{
    PAEngine::EQBandSetting band;
    band.kind = kind;
    band.frequency = frequency;
    band.gainDB = gainDB;
    // Width and Q describe the same bell and must be set together: filterOf reads only q.
    band.bandwidthOctaves = float(octaves);
    band.q = q;
    band.bypass = bypass;
    return band;
}

bool isInitial(const FeedbackGuard& g)
{
    // A guard that still holds a notch, a gain reduction or a mute is not initial, and that alone
    // keeps the timer running.
    return g.notches.empty() && g.gainDB == 0 && !g.muted;
}

SystemEventNote guardNote(const std::string& title, SystemEventOutcome outcome, const std::string& label)
{
    return SystemEventNote{title, outcome, "Feedback guard", label};
}

} // namespace

std::string PAEngine::label(LiveSource source)
{
    return source == LiveSource::mic ? "Computer microphone" : "iPhone live talk";
}

PAEngine::EQNode PAEngine::makeNotchBank()
{
    // The number of bands is fixed here, and applyNotchBank only switches them on and off. All
    // start bypassed, so the first filter is flat.
    EQNode bank;
    for (std::size_t i = 0; i < kNotchBands; ++i)
        bank.bands.push_back(bandOf(ProcessingChain::EQBand::Kind::parametric, 1000, 0, 0.1, qOfBandwidth(0.1), true));
    bank.globalGainDB = 0;
    return bank;
}

void PAEngine::applyNotchBank(const FeedbackGuard& guard, EQNode& bank)
{
    for (std::size_t i = 0; i < bank.bands.size(); ++i) {
        auto& band = bank.bands[i];
        // Notch i goes to band i: with three notches, bands 0 to 2 are active and 3 to 11
        // bypassed.
        if (i < guard.notches.size()) {
            const auto& notch = guard.notches[i];
            band.frequency = notch.frequency;
            band.bandwidthOctaves = float(notch.bandwidth);
            band.q = qOfBandwidth(notch.bandwidth);
            band.gainDB = notch.depthDB;
            band.bypass = false;
        } else {
            // The old frequency and gain may stay, because filterOf skips a bypassed band.
            band.bypass = true;
        }
    }
    // The mute replaces the guard's gain instead of adding to it. guard.gainDB is kept, so lifting
    // the mute returns to the earlier reduction.
    bank.globalGainDB = float(guard.muted ? kMutedDB : guard.gainDB);
}

void PAEngine::sendNotchBank(LiveSource source)
{
    const bool mic = source == LiveSource::mic;
    renderer_->live().setFilter(mic ? LivePath::Filter::micNotches : LivePath::Filter::phoneNotches,
                                filterOf(mic ? micNotches_ : phoneNotches_, 1));
}

void PAEngine::applyMicEQ(const ProcessingChain::MicEQ& m)
{
    using Kind = ProcessingChain::EQBand::Kind;
    // The slots are fixed: 0 is the high-pass, 1 the presence shelf and 2 to 4 the notches.
    // Notches after the third in the chain are not used.
    micEQ_.bands.assign(5, EQBandSetting{});
    // The gain of 0 does not drop this band, since passesUnchanged applies that test only to bells
    // and shelves.
    micEQ_.bands[0] = bandOf(Kind::highPass, m.highPassHz, 0, 1.0, qOfBandwidth(1.0), false);
    micEQ_.bands[1] = bandOf(Kind::highShelf, 3000, m.presenceGainDB, 1.0, qOfBandwidth(1.0), m.presenceGainDB == 0);
    for (std::size_t i = 0; i < 3; ++i) {
        if (i < m.notches.size()) {
            const auto& notch = m.notches[i];
            micEQ_.bands[2 + i] =
                bandOf(Kind::parametric, notch.frequency, notch.gainDB, 0.1, qOfBandwidth(0.1), !notch.enabled);
        } else {
            micEQ_.bands[2 + i] = bandOf(Kind::parametric, 1000, 0, 0.1, qOfBandwidth(0.1), true);
        }
    }
    renderer_->live().setFilter(LivePath::Filter::micEQ, filterOf(micEQ_, 1));
}

const std::vector<HowlDetector::Howl>& PAEngine::currentHowls(LiveSource source) const
{
    return source == LiveSource::mic ? micHowls_ : phoneHowls_;
}

void PAEngine::setCurrentHowls(LiveSource source, std::vector<HowlDetector::Howl> howls)
{
    (source == LiveSource::mic ? micHowls_ : phoneHowls_) = std::move(howls);
}

bool PAEngine::guardNeeded() const
{
    // The two guard checks keep the tick going after both sources have closed, so notches and
    // reductions still in place can ease off.
    return micEnabled_ || remoteLiveOpen_ || feedbackSearch_ || !isInitial(micGuard_) || !isInitial(phoneGuard_);
}

void PAEngine::wakeGuard()
{
    if (guardTimer_ != 0)
        return;
    // The weak token is checked before any member is used, because the callback may fire after the
    // engine is gone.
    guardTimer_ = executor_.repeating(kGuardPeriod, [this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.lock())
            return;
        guardTimerTick(uptimeSeconds());
        // With no live source and nothing left to ease, the guard has nothing to watch.
        if (!guardNeeded()) {
            executor_.cancel(guardTimer_);
            // Zero means no timer, so the next wakeGuard can start one.
            guardTimer_ = 0;
        }
    });
}

void PAEngine::setFeedbackSearch(bool on)
{
    if (on == feedbackSearch_)
        return;
    feedbackSearch_ = on;
    if (on)
        wakeGuard();
    emit feedbackChanged();
}

void PAEngine::setMicLevel(float levelDB, std::optional<double> ringingHz)
{
    micLevelDB_ = levelDB;
    emit micLevelChanged();
    // A ringing frequency counts only while the search is on, and an unchanged one sends no
    // signal; the level above is passed on each time.
    if (feedbackSearch_ && feedbackHz_ != ringingHz) {
        feedbackHz_ = ringingHz;
        emit feedbackChanged();
    }
}

void PAEngine::setMicMutedForFeedback(bool muted)
{
    if (muted == micMutedForFeedback_)
        return;
    micMutedForFeedback_ = muted;
    emit feedbackChanged();
}

void PAEngine::guardTimerTick(double t)
{
    // 1.
    if (++marginTicks_ % 5 == 0)
        requestMargins(t);
    // 2.
    if (feedbackOn()) {
        // Both guards step before either result is handled, so a mute on the microphone does not
        // cost the phone its step.
        const bool micMuted = guardStep(micGuard_, micNotches_, LiveSource::mic, t);
        const bool phoneMuted = guardStep(phoneGuard_, phoneNotches_, LiveSource::phone, t);
        if (micMuted) {
            // The flag stays set until endFeedbackGuard runs for the microphone or feedback
            // control is switched off.
            setMicMutedForFeedback(true);
            if (onFeedbackMute)
                onFeedbackMute(LiveSource::mic);
        }
        if (phoneMuted) {
            // The phone's mute ends its talk, whereas the microphone is only flagged as muted.
            endPhoneTalk(true, std::string("Muted: feedback. Move away from the speaker, or use Record, then send."));
            if (onFeedbackMute)
                onFeedbackMute(LiveSource::phone);
        }
        return;
    }
    // 3.
    if (isInitial(micGuard_) && isInitial(phoneGuard_))
        return;
    // The guards are reset before the banks are filled from them, and both banks are sent so that
    // no old notch keeps playing. The check above keeps later ticks from sending and announcing
    // this again.
    micGuard_ = FeedbackGuard{};
    phoneGuard_ = FeedbackGuard{};
    applyNotchBank(micGuard_, micNotches_);
    applyNotchBank(phoneGuard_, phoneNotches_);
    sendNotchBank(LiveSource::mic);
    sendNotchBank(LiveSource::phone);
    setMicMutedForFeedback(false);
    say("Feedback control off: notches cleared");
}

bool PAEngine::guardStep(FeedbackGuard& guard, EQNode& bank, LiveSource source, double t)
{
    // 1. A closed source hears the PA, not itself: its howls do not count (the guard still
    // eases and recovers).
    static const std::vector<HowlDetector::Howl> none;
    const bool open = source == LiveSource::mic ? micOpen_ : remoteLiveOpen_;
    // With both choices being lasting lists, the howls are passed on without a copy.
    const auto actions = guard.update(open ? currentHowls(source) : none, t);
    // 2.
    if (actions.empty())
        return false;
    // 3.
    applyNotchBank(guard, bank);
    // The bank already reflects all the actions of this step, so one new filter covers them.
    sendNotchBank(source);
    // 4.
    const std::string name = label(source);
    bool muted = false;
    for (const auto& action : actions) {
        const std::string text = action.message();
        say(name + ": " + text);
        using Kind = FeedbackGuard::Action::Kind;
        // Other kinds, such as unmuted, are only announced and not reported as events.
        if (action.kind == Kind::placed || action.kind == Kind::gainDown)
            report(guardNote(text, SystemEventOutcome::warning, name));
        else if (action.kind == Kind::muted) {
            report(guardNote(text, SystemEventOutcome::failed, name));
            // Returned to the tick instead of handled here, since the two sources react
            // differently to a mute.
            muted = true;
        }
    }
    // 5.
    return muted;
}

void PAEngine::requestMargins(double t)
{
    const auto path = livePathGain();
    // The guard is taken by value, so the estimate works with the notches as they stood at the
    // request. A path gain of 6 dB and a guard response of -12 give a correction of -6 dB.
    auto correction = [path](FeedbackGuard guard) {
        return [path, guard = std::move(guard)](double f) { return path(f) + guard.responseDB(f); };
    };
    loopFeed_->estimate(correction(micGuard_), correction(phoneGuard_),
                        [this, alive = std::weak_ptr<int>(alive_), t](LoopFeed::Result mic, LoopFeed::Result phone) {
                            if (!alive.lock())
                                return;
                            // t is the time of the request, not of the answer. A source without a
                            // result passes on nullopt, which clears its margin.
                            applyMargins(t, mic ? MarginBands(mic->second) : std::nullopt,
                                         phone ? MarginBands(phone->second) : std::nullopt);
                        });
}

void PAEngine::applyMargins(double t, const MarginBands& mic, const MarginBands& phone)
{
    // 1.
    auto rounded = [](const MarginBands& bands) -> std::optional<double> {
        if (!bands)
            return std::nullopt;
        // Whole decibels keep small wobbles from sending a signal: 5.6 and 6.4 both show as 6.
        return std::round(LoopEstimator::margin(*bands));
    };
    const auto micMargin = rounded(mic);
    const auto phoneMargin = rounded(phone);
    if (micMargin != micMarginDB_ || phoneMargin != phoneMarginDB_) {
        micMarginDB_ = micMargin;
        phoneMarginDB_ = phoneMargin;
        emit marginsChanged();
    }
    // 2.
    if (!feedbackOn())
        return;
    // Margins are published for a closed source too, but only an open one gets notches.
    auto preempt = [&](const MarginBands& bands, bool open, FeedbackGuard& guard, EQNode& bank, LiveSource source) {
        if (!bands || !open)
            return;
        const auto worst = LoopEstimator::worstBand(*bands);
        if (!worst)
            return;
        // The guard gets the exact margin, not the rounded one shown to listeners.
        const auto actions = guard.preempt(worst->peakHz, LoopEstimator::margin(*bands), t);
        if (actions.empty())
            return;
        applyNotchBank(guard, bank);
        sendNotchBank(source);
        const std::string name = label(source);
        for (const auto& action : actions) {
            say(name + ": " + action.message());
            report(guardNote(action.message(), SystemEventOutcome::warning, name));
        }
    };
    preempt(mic, micOpen_, micGuard_, micNotches_, LiveSource::mic);
    preempt(phone, remoteLiveOpen_, phoneGuard_, phoneNotches_, LiveSource::phone);
}

void PAEngine::endFeedbackGuard(LiveSource source)
{
    const bool mic = source == LiveSource::mic;
    // 1.
    setCurrentHowls(source, {});
    // 2.
    FeedbackGuard& guard = mic ? micGuard_ : phoneGuard_;
    // Notches and the gain reduction are left in place for the tick to ease.
    guard.exhaustedSince.reset();
    if (guard.muted) {
        guard.muted = false;
        // Filling the bank again lifts the global gain from -96 dB back to guard.gainDB, and
        // sending it makes that audible. Without a mute the bank has not changed and nothing is
        // sent.
        applyNotchBank(guard, mic ? micNotches_ : phoneNotches_);
        sendNotchBank(source);
        // The guard did not produce this action itself, so one is built here to get the same
        // message text.
        FeedbackGuard::Action unmuted;
        unmuted.kind = FeedbackGuard::Action::Kind::unmuted;
        say(label(source) + ": " + unmuted.message());
    }
    // 3.
    if (mic)
        setMicMutedForFeedback(false);
}

} // namespace orvane
