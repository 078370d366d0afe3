#pragma once
// The logic of the inspector for several schedules: the selected schedules fetched anew in
// creation order (ids without a schedule are ignored), their titles, turning them all on or
// off with one save, and the delete request with every selected id. View only while locked.
// Main thread.

#include "Orvane/model/store/ModelContext.h"

#include <QUuid>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace orvane {

class LibraryStore;
struct Cue;

class BulkScheduleModel {
public:
    BulkScheduleModel(LibraryStore& store, std::set<QUuid> ids, bool locked);

    std::function<void(const std::set<QUuid>&)> onDelete;

    std::vector<Live<Cue>> selected();
    std::string header();                 // "2 schedules selected"
    std::vector<std::string> rowTitles(); // label, else item title, else "Missing announcement"
    std::string deleteTitle();            // "Delete 2 Schedules…"
    std::string footer() const;
    bool actionsEnabled() const { return !locked_; }

    // Sets every selected schedule on or off and saves once (also with none); refused while
    // locked.
    bool setAllEnabled(bool enabled);
    bool requestDelete();

private:
    LibraryStore& store_;
    std::set<QUuid> ids_;
    bool locked_;
};

} // namespace orvane
