/*
 * Turns cue rules into plays and log rows as time passes. reschedule() publishes the next
 * occurrence and, while Live, arms one timer; that timer, a wake or a clock change leads to
 * evaluate(), which asks the core what fell due between lastEvaluation_ and now and passes the
 * decisions to handle(). evaluate() ends in reschedule(), so the loop arms itself again, and a
 * save anywhere in the store leads there too after a short delay. What links one look to the next
 * is lastEvaluation_ here and lastFiredAt on the cues, both given to the core.
 */
#include "Orvane/playback/Scheduler.h"

#include "Orvane/base/Json.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/model/values/PlayOutcome.h"
#include "Orvane/model/values/PlayTrigger.h"
#include "Orvane/model/values/SystemEventOutcome.h"
#include "Orvane/platform/SystemNotifications.h"
#include "Orvane/playback/ScheduledPlayback.h"
#include "Orvane/playback/TriggerCommands.h"
#include "Orvane/playlogic/SchedulerCore.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace orvane {

// The header only forward-declares SchedulerCore, so it can't name the core's nested Decision.
// This type adds no members and gives handle() a parameter type the header can declare.
struct Scheduler::Decision : SchedulerCore::Decision { };

namespace {

constexpr double kDefaultTolerance = 90;
constexpr const char* kMissingTitle = "Missing announcement";

// Gives no value when the stored bytes don't parse. cueStates() then drops the cue, and handle()
// plays without a collapse key.
std::optional<Recurrence> decodedRule(const Cue& cue)
{
    auto rule = Recurrence::fromJsonText(std::string_view(cue.recurrenceData.constData(), cue.recurrenceData.size()));
    if (!rule)
        return std::nullopt;
    return *rule;
}

Live<Cue> findCue(LibraryStore& store, const QUuid& id)
{
    for (auto& cue : store.allCues())
        if (cue->id == id)
            return cue;
    return nullptr;
}

// A cue's announcementID may also name a sequence, so both kinds are tried, announcements first.
// No value means the item no longer exists in the store.
std::optional<LibraryItem> resolveItem(LibraryStore& store, const QUuid& id)
{
    if (auto announcement = store.announcementWithID(id))
        return LibraryItem{announcement};
    if (auto sequence = store.sequenceWithID(id))
        return LibraryItem{sequence};
    return std::nullopt;
}

std::string titleOf(const Cue& cue, const std::optional<LibraryItem>& item)
{
    if (cue.label)
        return *cue.label;
    return item ? item->title() : std::string(kMissingTitle);
}

} // namespace

Scheduler::Scheduler(LibraryStore& store, ScheduledPlayback& playback, const Clock& clock, MainExecutor& executor,
                     SystemNotifications& notifications, const Calendar& calendar, QObject* parent)
    : QObject(parent),
      store_(store),
      playback_(playback),
      clock_(clock),
      executor_(executor),
      calendar_(std::make_unique<Calendar>(calendar)),
      core_(std::make_unique<SchedulerCore>()),
      lastEvaluation_(clock.now())
{
    core_->lateTolerance = kDefaultTolerance;
    connect(&notifications, &SystemNotifications::didWake, this, &Scheduler::wake);
    connect(&notifications, &SystemNotifications::clockChanged, this, &Scheduler::clockChanged);
    // Any save, by any part of the system, recomputes the next fire once a burst is over.
    saveObserver_ = store_.addSaveObserver([this] {
        // Each save restarts the wait: saves at 0, 60 and 120 ms give one reschedule at about 220
        // ms.
        if (pendingReschedule_)
            executor_.cancel(*pendingReschedule_);
        // The task captures this, so its id is kept for the destructor to cancel.
        pendingReschedule_ = executor_.postDelayed(kSaveDebounce, [this] {
            pendingReschedule_.reset();
            reschedule();
        });
    });
    // Not Live yet, so this publishes the next occurrence without arming a timer.
    reschedule();
}

Scheduler::~Scheduler()
{
    // The observer goes first, so no later save can post a new task that points at this object;
    // then the tasks already posted are cancelled.
    store_.removeSaveObserver(saveObserver_);
    cancelTimer();
    if (pendingReschedule_)
        executor_.cancel(*pendingReschedule_);
}

void Scheduler::start()
{
    // A second start must not get past here: it would move lastEvaluation_ forward and drop
    // occurrences not yet looked at.
    if (isLive_)
        return;
    isLive_ = true;
    // The first look begins at the moment of going Live, so what fell due during Standby is not
    // played or logged as late.
    lastEvaluation_ = clock_.now();
    emit isLiveChanged();
    writeLog("Schedule live");
    reschedule();
}

void Scheduler::stop()
{
    if (!isLive_)
        return;
    isLive_ = false;
    cancelTimer();
    emit isLiveChanged();
    writeLog("Schedule stopped");
    // With isLive_ already false this only refreshes the published next occurrence and returns
    // before arming.
    reschedule();
}

void Scheduler::setHeld(bool held)
{
    if (held == isHeld_)
        return;
    // Only the flag changes; the timer keeps running and the next evaluate() hands the flag to the
    // core. What counts is therefore the hold state at the time of the look, not at the time the
    // item was due.
    isHeld_ = held;
    emit isHeldChanged();
    if (held) {
        store_.logSystemEvent("Schedule held", SystemEventOutcome::warning, "Operator",
                              "Due announcements are logged as skipped; isolation stays in place");
        writeLog("Schedule on hold");
    } else {
        store_.logSystemEvent("Schedule resumed", SystemEventOutcome::ok, "Operator", "");
        writeLog("Schedule resumed");
    }
}

void Scheduler::clearMissed()
{
    if (missed_.empty())
        return;
    missed_.clear();
    emit missedChanged();
}

void Scheduler::setLateTolerance(std::optional<double> seconds)
{
    // NaN and infinity also fall back to the default, so the core gets a finite tolerance above
    // zero.
    core_->lateTolerance = seconds && std::isfinite(*seconds) && *seconds > 0 ? *seconds : kDefaultTolerance;
}

std::string Scheduler::latenessText(double lateBy, double tolerance)
{
    // Half a minute is where the unit changes: 29 s gives 0.48, rounds to 0 and is shown as "29
    // s", while 30 s gives 0.5, rounds to 1 and is shown as "1 min". 125 s gives 2.08 and so "2
    // min".
    const double minutes = std::round(lateBy / 60); // half away from zero
    const std::string lateness = minutes > 0 ? fmt::format("{} min", static_cast<long long>(minutes))
                                             : fmt::format("{} s", static_cast<long long>(std::trunc(lateBy)));
    return fmt::format("{} late (tolerance {} s)", lateness, static_cast<long long>(std::trunc(tolerance)));
}

namespace {

// Disabled cues are not filtered out here; they go to the core with their flag.
std::vector<SchedulerCore::CueState> cueStates(const std::vector<Live<Cue>>& cues)
{
    std::vector<SchedulerCore::CueState> states;
    for (const auto& cue : cues) {
        // A rule that does not decode is left out, silently.
        if (auto rule = decodedRule(*cue))
            states.push_back({cue->id, std::move(*rule), cue->isEnabled, cue->lastFiredAt});
    }
    return states;
}

} // namespace

std::string Scheduler::cueTitle(const QUuid& cueID)
{
    const Live<Cue> cue = findCue(store_, cueID);
    if (!cue)
        return {};
    return titleOf(*cue, resolveItem(store_, cue->announcementID));
}

void Scheduler::reschedule()
{
    const auto states = cueStates(store_.allCues());
    const TimePoint now = clock_.now();
    std::optional<NextFire> next;
    if (auto found = core_->nextFire(states, now, *calendar_))
        next = NextFire{found->at, found->cue, cueTitle(found->cue)};
    // The comparison covers time, cue and title, so renaming the next item also signals, while a
    // recomputation with the same result stays quiet.
    if (next != nextFire_) {
        nextFire_ = std::move(next);
        emit nextFireChanged();
    }
    // Cancelling after the signal also removes a timer armed by a slot that called back into
    // reschedule(), which keeps it to one timer.
    cancelTimer();
    if (!isLive_ || !nextFire_)
        return;
    // Rounded up so the timer isn't set for before the occurrence: 1500.4 ms becomes 1501 ms. A
    // time already past gives 0 rather than a negative delay.
    const auto delay = std::max(Milliseconds(0), std::chrono::ceil<Milliseconds>(nextFire_->at - now));
    timer_ = executor_.postDelayed(delay, [this] {
        // This task has already run, so its id is dropped before evaluate() reaches cancelTimer().
        timer_.reset();
        evaluate(clock_.now());
    });
}

void Scheduler::evaluate(TimePoint now)
{
    if (isLive_) {
        // One fetch of the cues serves every decision of this look.
        const auto cues = store_.allCues();
        std::map<QUuid, Live<Cue>> byID;
        for (const auto& cue : cues)
            byID.emplace(cue->id, cue);
        const auto decisions = core_->decisions(cueStates(cues), lastEvaluation_, now, isHeld_, *calendar_);
        // Moved before the decisions are handled, so an evaluate() started from inside a handler
        // begins at this look's end and not at its start.
        lastEvaluation_ = now;
        for (const auto& decision : decisions)
            if (const auto found = byID.find(decision.cue()); found != byID.end())
                handle(static_cast<const Decision&>(decision), found->second, now);
        // Stores the lastFiredAt stamps and the inserted rows of the whole look together; a look
        // that decided nothing writes nothing.
        if (!decisions.empty())
            store_.save();
    }
    // Runs in Standby too, so a wake or clock change still refreshes the published occurrence.
    reschedule();
}

void Scheduler::handle(const Decision& decision, const Live<Cue>& cue, TimePoint now)
{
    // A run stands for several occurrences, so the cue is stamped with the last of them: a run
    // from 10:00 to 10:45 stamps 10:45. Stamping 10:00 would leave the later ones looking unfired.
    // Skipped and held occurrences are stamped as well as played ones.
    const auto* run = std::get_if<SchedulerCore::Decision::SkipRun>(&decision.value);
    const TimePoint lastOccurrence = run ? run->through : decision.date();
    store_.context().modify(cue, [&](Cue& c) { c.lastFiredAt = lastOccurrence; });

    const std::optional<LibraryItem> item = resolveItem(store_, cue->announcementID);
    const std::string title = titleOf(*cue, item);

    // For outcomes that involve no play. Played and blocked items get their rows from the playback
    // service, so calling this for them would log them twice.
    auto insertRow = [&](TimePoint at, TimePoint endedAt, std::optional<QUuid> itemID, PlayOutcome outcome,
                         std::string detail) {
        store_.context().insert(PlaybackEvent{QUuid::createUuid(), at, endedAt, title, itemID,
                                              std::string(rawValue(PlayTrigger::schedule)), cue->id, std::nullopt,
                                              std::string(rawValue(outcome)), std::move(detail), std::nullopt});
    };
    const std::optional<QUuid> itemID = item ? std::optional(item->id()) : std::nullopt;

    std::visit(
        [&](const auto& d) {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, SchedulerCore::Decision::SkipLate>) {
                const std::string lateness = latenessText(d.lateBy, core_->lateTolerance);
                insertRow(d.at, d.at, itemID, PlayOutcome::skippedLate, lateness);
                appendMissed(calendar_->shortTimeText(d.at) + " " + title);
                writeLog("Skipped " + title + ": " + lateness);
            } else if constexpr (std::is_same_v<D, SchedulerCore::Decision::SkipHeld>) {
                // Unlike a late item, a held one gets a row but no entry in the missed list.
                insertRow(d.at, d.at, itemID, PlayOutcome::skippedHeld, "Schedule on hold");
                writeLog("Held: " + title);
            } else if constexpr (std::is_same_v<D, SchedulerCore::Decision::SkipRun>) {
                // Occurrences past the per-cue bound: one row from the first to the last, so
                // nothing due is lost from the log.
                const std::string span = calendar_->shortTimeText(d.at) + " to " + calendar_->shortTimeText(d.through);
                if (d.held) {
                    insertRow(d.at, d.through, itemID, PlayOutcome::skippedHeld, "Schedule on hold");
                    writeLog("Held: " + title + ", " + span);
                } else {
                    const std::string lateness = latenessText(d.lateBy, core_->lateTolerance);
                    insertRow(d.at, d.through, itemID, PlayOutcome::skippedLate, lateness);
                    appendMissed(span + " " + title);
                    writeLog("Skipped " + title + ", " + span + ": " + lateness);
                }
            } else {
                // Any other decision is an occurrence to be played now. The item was looked up
                // just above, so one deleted since the cue was set up ends as a failed row without
                // an item id.
                if (!item) {
                    insertRow(d.at, now, std::nullopt, PlayOutcome::failedFileMissing, "Announcement deleted");
                } else if (isEmergencyToneItem(*item, store_)) {
                    playback_.blockEmergencyFromSchedule(*item, cue->id);
                    appendMissed(calendar_->shortTimeText(d.at) + " " + title +
                                 " (emergency tone: not played from the schedule)");
                } else {
                    std::optional<std::string> collapseKey;
                    // Plays from one interval cue share a key, the cue's id as text; plays from
                    // other kinds of rule carry none.
                    if (auto rule = decodedRule(*cue);
                        rule && std::holds_alternative<Recurrence::Interval>(rule->value))
                        collapseKey = json::uuidText(cue->id);
                    playback_.playScheduled(*item, cue->id, collapseKey);
                }
            }
        },
        decision.value);
}

void Scheduler::wake()
{
    writeLog("Woke from sleep; checking the schedule");
    // Decides what fell due during sleep and replaces the timer, whose delay was worked out before
    // it.
    evaluate(clock_.now());
}

void Scheduler::clockChanged()
{
    writeLog("System clock changed; re-resolving");
    store_.logSystemEvent("System clock changed", SystemEventOutcome::warning, "System", "Schedule re-resolved");
    const TimePoint now = clock_.now();
    // After a move back the look would otherwise end before it began: with the last look at 10:00
    // and the clock set to 09:30, it now starts and ends at 09:30. After a move forward the old
    // start is kept, so the skipped stretch is still examined.
    if (lastEvaluation_ > now)
        lastEvaluation_ = now;
    evaluate(now);
}

void Scheduler::cancelTimer()
{
    if (timer_) {
        executor_.cancel(*timer_);
        timer_.reset();
    }
}

void Scheduler::writeLog(const std::string& line)
{
    if (log)
        log(line);
}

void Scheduler::appendMissed(std::string entry)
{
    missed_.push_back(std::move(entry));
    emit missedChanged();
}

} // namespace orvane
