#pragma once
// The logic of the Schedule page: the day shown (moved by calendar days), Day or Schedules,
// the selection and what the inspector column shows, the new-schedule and empty-library
// flows, the delete confirmation, holding the schedule, and the setup-code gate in front of
// adding and deleting (the pending action runs only after the right code). Main thread.

#include "Orvane/base/Clock.h"

#include <QUuid>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace orvane {

class Calendar;
class Defaults;
class LibraryStore;
class Scheduler;
class VolunteerLock;

class SchedulePageModel {
public:
    static constexpr const char* kSidebarKey = "sidebarSelection";

    SchedulePageModel(LibraryStore& store, Scheduler& scheduler, VolunteerLock& volunteer, Defaults& defaults,
                      const Calendar& calendar, const Clock& clock);

    // ---- state -----------------------------------------------------------------------------
    TimePoint day;
    bool showRules = false;
    std::optional<QUuid> selectedCue;
    std::set<QUuid> moreCues;
    bool showInspector = true;
    bool scheduling = false;
    bool libraryEmpty = false;
    std::optional<std::set<QUuid>> confirmDelete;
    bool askingCode = false;

    // The setup code is needed now.
    bool codeNeeded() const;

    // ---- toolbar ---------------------------------------------------------------------------
    void previousDay();
    void nextDay();
    void backToToday();
    std::string dayButtonText() const; // "Sat, Jun 14"
    std::string scheduleButtonHelp();
    void scheduleAnnouncement();
    bool isHeld() const;
    void setHeld(bool held);
    void toggleInspector() { showInspector = !showInspector; }
    void goToLibrary();

    // ---- inspector column ------------------------------------------------------------------
    enum class Inspector { bulk, single, nothing };
    Inspector inspector();
    std::set<QUuid> bulkIDs() const;
    void created(const QUuid& cueID);
    void inspectorDeleted() { selectedCue.reset(); }

    // ---- delete ----------------------------------------------------------------------------
    void requestDelete(std::set<QUuid> ids);
    std::string confirmTitle() const; // also the destructive button's text
    void confirmDeleteNow();
    void cancelDelete() { confirmDelete.reset(); }

    // The setup-code sheet closed, however it closed.
    void codeSheetClosed();

private:
    void gate(std::function<void()> action);

    LibraryStore& store_;
    Scheduler& scheduler_;
    VolunteerLock& volunteer_;
    Defaults& defaults_;
    const Calendar& calendar_;
    const Clock& clock_;
    std::function<void()> afterUnlock_;
};

} // namespace orvane
