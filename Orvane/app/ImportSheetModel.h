#pragma once
// The import sheet's logic: the counts line, the proposed first day of the event, the text of
// the date shift, what the sheet shows, and the import itself with its event and result. One
// model per pending import. Main thread.

#include "Orvane/app/ShellHost.h"
#include "Orvane/base/Clock.h"
#include "Orvane/transfer/ShowImport.h"

#include <QObject>

#include <optional>
#include <string>

namespace orvane {

class Calendar;
class LibraryStore;

class ImportSheetModel : public QObject {
    Q_OBJECT

public:
    ImportSheetModel(ShellHost& host, PendingImport pending, QObject* parent = nullptr);

    static transfer::Options defaultOptions();
    // "<n> announcements · <n> sequences · <n> schedules · exported <date>".
    static std::string countsLine(const TransferManifest& manifest, const Calendar& calendar);
    // "Not moved", or "<weeks> weeks · <first day> → <moved day>".
    static std::string shiftSummary(const TransferManifest& manifest, TimePoint target, const Calendar& calendar);
    // The first schedule date, moved on in steps of 364 days until it is not before today.
    static TimePoint proposeTarget(const TransferManifest& manifest, TimePoint now, const Calendar& calendar);

    const PendingImport& pending() const { return pending_; }
    std::string title() const;
    std::string countsLine() const;
    std::string shiftSummary() const;

    TimePoint target() const { return target_; }
    // The calendar the dates are counted and written in.
    Calendar calendar();
    void setTarget(TimePoint target);
    // Runs proposeTarget at the current time (each time the sheet is shown).
    void propose();

    const transfer::Options& options() const { return options_; }
    void setImportCues(bool on);
    void setImportBoard(bool on);
    void setImportProfile(bool on);

    // The date picker, "Moves dates" and its caption.
    bool showsDateRows() const;
    // The sound-settings toggle (the manifest has sound settings).
    bool canImportProfile() const;

    // Sequences and schedules are always added as new rows, so a show imported a second time
    // would double them. How many of the folder's sequences (by title) and schedules (by their
    // label) the library held when the sheet opened.
    struct Repeats {
        std::size_t sequences = 0;
        std::size_t schedules = 0;
        bool operator==(const Repeats&) const = default;
    };
    static Repeats repeatsIn(const TransferManifest& manifest, LibraryStore& store);
    const Repeats& repeats() const { return repeats_; }
    // Before the import: what importing again would add a second time; after it: what it did.
    // Empty when the library held none of them (or, after, none was added again).
    std::string repeatNote() const;
    // After an import with failed items: where the operator reads why each one failed.
    std::string failureNote() const;

    bool working() const { return working_; }
    // Items handled so far of all, while working.
    const transfer::ImportProgress& progress() const { return progress_; }
    // "Importing 12 of 60 announcements…" (or "Stopping after this announcement…").
    std::string progressText() const;
    // Ends a running import after the item in hand; what came in stays, and the result says
    // it was cancelled.
    void cancel();
    bool cancelling() const { return cancelRequested_; }
    const std::optional<transfer::Summary>& result() const { return result_; }
    // "checkmark.circle" without failed titles, else (or when cancelled) "exclamationmark.triangle".
    std::string resultSymbol() const;

    // Starts the import with the week shift; the file work runs off the main thread while
    // `progress` counts the items. When it ends: puts imported sound settings and zones into
    // the running services, logs "Imported schedule and library" and sets the result. A folder
    // refused before anything was imported shows its notice and leaves no result.
    void runImport();

signals:
    void changed();

private:
    ShellHost& host_;
    PendingImport pending_;
    TimePoint target_;
    transfer::Options options_ = defaultOptions();
    bool working_ = false;
    bool cancelRequested_ = false;
    transfer::ImportProgress progress_;
    std::optional<transfer::Summary> result_;
    Repeats repeats_;
};

} // namespace orvane
