/*
 * Holds the state behind the import sheet for one pending export folder: the options, the target
 * date, the progress and the result. Setters change that state and emit changed(), after which the
 * texts are computed again from it. runImport turns the target into a shift in days, passes copies
 * of the options and services to importShow, and receives progress and outcome through callbacks.
 * working_, cancelRequested_ and result_ decide which actions are accepted and which texts appear.
 * The host is held by reference and must outlive both the model and a running import.
 */
#include "Orvane/app/ImportSheetModel.h"

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/transfer/DateShift.h"

#include <fmt/core.h>

#include <QPointer>

#include <algorithm>
#include <set>

namespace orvane {

// repeats_ is computed from pending_ after the move, so pending_ must be declared before repeats_
// in the class: members are initialised in declaration order. The target starts at the present
// moment until propose() or setTarget() changes it.
ImportSheetModel::ImportSheetModel(ShellHost& host, PendingImport pending, QObject* parent)
    : QObject(parent),
      host_(host),
      pending_(std::move(pending)),
      target_(host.clock().now()),
      repeats_(repeatsIn(pending_.manifest, host.store()))
{
    options_.importProfile = false;
}

// Counts the manifest's entries whose name the library already has, not the library's copies: two
// entries titled "Opening" count as 2 even if the store holds one. Taken once at construction,
// because a count made after the import would also find the entries it had just added.
ImportSheetModel::Repeats ImportSheetModel::repeatsIn(const TransferManifest& manifest, LibraryStore& store)
{
    Repeats repeats;
    std::set<std::string> titles;
    for (const auto& sequence : store.allSequences())
        titles.insert(sequence->title);
    for (const auto& entry : manifest.sequences.value_or(std::vector<TransferManifest::SequenceEntry>{}))
        repeats.sequences += titles.contains(entry.title) ? 1 : 0;
    std::set<std::string> labels;
    // Empty labels are left out, so an entry with an empty label never counts as a repeat.
    for (const auto& cue : store.allCues())
        if (cue->label && !cue->label->empty())
            labels.insert(*cue->label);
    for (const auto& entry : manifest.cues)
        repeats.schedules += entry.label && labels.contains(*entry.label) ? 1 : 0;
    return repeats;
}

std::string ImportSheetModel::failureNote() const
{
    if (!result_ || result_->failed.empty())
        return {};
    return result_->failed.size() == 1 ? "Why it failed is in the Log." : "Why each of them failed is in the Log.";
}

std::string ImportSheetModel::repeatNote() const
{
    const auto count = [](std::size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    // Before the import the note gives numbers, for example "2 sequences and 1 schedule". With one
    // kind only, front() and back() are the same element, hence the size test before the second is
    // added.
    if (!result_) {
        std::vector<std::string> parts;
        if (repeats_.sequences > 0)
            parts.push_back(count(repeats_.sequences, "sequence"));
        if (repeats_.schedules > 0)
            parts.push_back(count(repeats_.schedules, "schedule"));
        if (parts.empty())
            return {};
        return "This library already has " + parts.front() + (parts.size() > 1 ? " and " + parts.back() : "") +
            " of this show (same names): it may have been imported before. Importing adds its sequences and "
            "schedules again beside them.";
    }
    std::vector<std::string> parts;
    // After the import a kind is named only if it was repeated and the import really added some of
    // it, so schedules the operator left out are not mentioned.
    if (repeats_.sequences > 0 && result_->sequences > 0)
        parts.push_back("sequences");
    if (repeats_.schedules > 0 && result_->cues > 0)
        parts.push_back("schedules");
    if (parts.empty())
        return {};
    return "The show's " + parts.front() + (parts.size() > 1 ? " and " + parts.back() : "") +
        " were added again beside those of the same names already here. Delete the older copies in the Library "
        "or Schedule if you don't want both.";
}

transfer::Options ImportSheetModel::defaultOptions()
{
    transfer::Options o;
    o.shiftDays = 0;
    o.importCues = true;
    o.importBoard = true;
    o.importProfile = false;
    o.skipFinishedCues = true;
    o.cuesOff = false;
    o.boardEmptySlotsOnly = false;
    return o;
}

std::string ImportSheetModel::countsLine(const TransferManifest& manifest, const Calendar& calendar)
{
    const std::size_t sequences = manifest.sequences ? manifest.sequences->size() : 0;
    return fmt::format("{} announcements \u00B7 {} sequences \u00B7 {} schedules \u00B7 exported {}",
                       manifest.items.size(), sequences, manifest.cues.size(),
                       calendar.formatSkeleton(manifest.exportedAt, "yMMMd"));
}

Calendar ImportSheetModel::calendar()
{
    return host_.calendar();
}

std::string ImportSheetModel::shiftSummary(const TransferManifest& manifest, TimePoint target, const Calendar& calendar)
{
    const auto first = transfer::firstScheduleDate(manifest);
    if (!first)
        return "Not moved";
    const std::int64_t days = transfer::weekShift(*first, target, calendar);
    if (days == 0)
        return "Not moved";
    // If the calendar can't move the date, the unmoved one is shown. The division by 7 relies on
    // weekShift giving whole weeks: 364 days read as "52 weeks".
    const TimePoint moved = calendar.movedByDays(*first, days).value_or(*first);
    return fmt::format("{} weeks \u00B7 {} \u2192 {}", days / 7, calendar.formatSkeleton(*first, "yMMMEd"),
                       calendar.formatSkeleton(moved, "yMMMEd"));
}

// Proposes the first schedule's own date when it is today or later, otherwise that date moved on
// in steps of 364 days until it is no longer past. 364 is 52 whole weeks, so the weekday is kept.
// A first schedule 400 days before the start of today goes to 36 days before it and then to 328
// days after it.
TimePoint ImportSheetModel::proposeTarget(const TransferManifest& manifest, TimePoint now, const Calendar& calendar)
{
    const auto first = transfer::firstScheduleDate(manifest);
    if (!first)
        return now;
    const auto today = calendar.dayOf(now);
    const auto startOfToday = today ? calendar.startOfDay(*today) : std::nullopt;
    if (!startOfToday)
        return *first;
    TimePoint date = *first;
    // Compared with the start of today and not with `now`, so a schedule from earlier today is not
    // pushed on by a year.
    while (date < *startOfToday) {
        const auto next = calendar.movedByDays(date, 364);
        // Stops if the calendar gives no date or one that is not later; without this the loop
        // might never end.
        if (!next || *next <= date)
            break;
        date = *next;
    }
    return date;
}

std::string ImportSheetModel::title() const
{
    return "Import " + pending_.folder.filename().string();
}

std::string ImportSheetModel::countsLine() const
{
    return countsLine(pending_.manifest, host_.calendar());
}

std::string ImportSheetModel::shiftSummary() const
{
    return shiftSummary(pending_.manifest, target_, host_.calendar());
}

void ImportSheetModel::setTarget(TimePoint target)
{
    target_ = target;
    emit changed();
}

void ImportSheetModel::propose()
{
    setTarget(proposeTarget(pending_.manifest, host_.clock().now(), host_.calendar()));
}

void ImportSheetModel::setImportCues(bool on)
{
    options_.importCues = on;
    emit changed();
}

void ImportSheetModel::setImportBoard(bool on)
{
    options_.importBoard = on;
    emit changed();
}

void ImportSheetModel::setImportProfile(bool on)
{
    // Stays off when the manifest has no profile, whatever the caller asks for.
    options_.importProfile = on && canImportProfile();
    emit changed();
}

bool ImportSheetModel::showsDateRows() const
{
    return options_.importCues && transfer::firstScheduleDate(pending_.manifest).has_value();
}

bool ImportSheetModel::canImportProfile() const
{
    return pending_.manifest.profile.has_value();
}

std::string ImportSheetModel::resultSymbol() const
{
    // A cancelled import gets the warning symbol even if no announcement failed.
    return result_ && (!result_->failed.empty() || result_->cancelled) ? "exclamationmark.triangle"
                                                                       : "checkmark.circle";
}

std::string ImportSheetModel::progressText() const
{
    if (cancelRequested_)
        return "Stopping after this announcement\u2026";
    // `done` counts finished announcements, so the current one is done + 1: with 3 of 5 done it
    // reads "Importing 4 of 5". The minimum keeps the last update at 5 of 5, and gives 0 of 0 for
    // a show without announcements.
    return fmt::format("Importing {} of {} announcement{}\u2026", std::min(progress_.done + 1, progress_.total),
                       progress_.total, progress_.total == 1 ? "" : "s");
}

void ImportSheetModel::cancel()
{
    if (!working_ || cancelRequested_)
        return;
    // Only a request: the import reads this flag through its `cancelled` callback, and working_
    // stays true until the completion has run.
    cancelRequested_ = true;
    emit changed();
}

void ImportSheetModel::runImport()
{
    // One result ends the sheet's work. After an error result_ is still empty, so the import can
    // be started again.
    if (working_ || result_)
        return;
    // Set before importShow is called, so the completion is the last to write working_, even if it
    // runs before that call returns.
    working_ = true;
    cancelRequested_ = false;
    progress_ = {0, pending_.manifest.items.size()};
    emit changed();
    const Calendar calendar = host_.calendar();
    transfer::Options options = options_;
    const auto first = transfer::firstScheduleDate(pending_.manifest);
    // The shift is computed here from the current target and replaces whatever options_ holds.
    // Without any schedule date there is nothing to move, so it is 0.
    options.shiftDays = first ? transfer::weekShift(*first, target_, calendar) : 0;
    // The callbacks can outlive this object; QPointer turns null when it is destroyed, and each
    // callback tests it before touching a member.
    QPointer<ImportSheetModel> self(this);
    transfer::ImportServices services = host_.importServices();
    services.progress = [self](transfer::ImportProgress progress) {
        if (self) {
            self->progress_ = progress;
            emit self->changed();
        }
    };
    // A destroyed model also counts as cancelled, so an import whose sheet has gone is told to
    // stop.
    services.cancelled = [self] { return !self || self->cancelRequested_; };
    services.manifestChecked = true; // the folder's reader checked it
    ShellHost* host = &host_;
    transfer::importShow(pending_.folder, pending_.manifest, host_.store(), options, host_.clock().now(), calendar,
                         services,
                         [self, host, importProfile = options.importProfile](transfer::ImportOutcome summary) {
                             // This part and the log entry use the captured host and not `self`,
                             // so they take effect even when the sheet has gone. The profile is
                             // applied only if it was asked for and the outcome carries one.
                             if (summary && importProfile && summary->profile) {
                                 host->applyStoredProfile();
                                 // The profile brought its zones: the running zones are rebuilt from the store too.
                                 host->reloadZones();
                             }
                             // Must come before the outcome is moved into result_ below, since
                             // summary->text() reads it.
                             if (summary)
                                 host->store().logSystemEvent("Imported schedule and library", SystemEventOutcome::ok,
                                                              "Operator", summary->text());
                             if (!self)
                                 return;
                             self->working_ = false;
                             if (!summary)
                                 host->showToast(summary.error().description());
                             else
                                 self->result_ = std::move(*summary);
                             emit self->changed();
                         });
}

} // namespace orvane
