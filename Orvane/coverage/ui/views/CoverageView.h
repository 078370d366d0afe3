#pragma once
// The coverage planner's entry: the page of the chosen venue map, or the empty state with its
// lit "New Venue Map…" key; and the New Venue Map sheet. Choosing another map makes a fresh
// page. Main thread.

#include "Orvane/coverage/ui/CoveragePickerModel.h"
#include "Orvane/coverage/ui/views/CoveragePage.h"

#include <QWidget>

class QStackedLayout;

namespace orvane {

class NewSiteSheet;

class CoverageView final : public QWidget {
    Q_OBJECT
public:
    CoverageView(CoveragePickerModel& picker, UndoManager* undoManager, CoveragePage::MapFactory makeMap = {},
                 QWidget* parent = nullptr);
    ~CoverageView() override;

    CoveragePage* page() const { return page_; }
    QWidget* emptyState() const { return empty_; }
    NewSiteSheet* sheet() const { return sheet_; }
    // Shows the chosen map's page (a fresh one when the map changed) or the empty state.
    void refresh();
    // Wires the file transfers of this page and of every page shown later.
    void setFileSetUp(std::function<void(CoveragePageModel&)> setUp);

private:
    void showSheet(bool show);

    CoveragePickerModel& picker_;
    UndoManager* undoManager_;
    CoveragePage::MapFactory makeMap_;
    std::function<void(CoveragePageModel&)> setUpFiles_;
    QStackedLayout* stack_;
    QWidget* empty_;
    CoveragePage* page_ = nullptr;
    NewSiteSheet* sheet_ = nullptr;
};

} // namespace orvane
