#pragma once
// The coverage planner as the main window shows it for its sidebar entry: the application's
// services, the picker and its view, and an undo history of the page's own when the window
// gives none; the page's file transfers are set up by `fileSetUp` on each page it shows (the
// window passes them in; none without). Main thread.

#include "Orvane/coverage/ui/views/CoverageView.h"

#include <functional>
#include <memory>

namespace orvane {

class AppModel;

class CoverageScreen final : public QWidget {
    Q_OBJECT
public:
    CoverageScreen(AppModel& app, UndoManager* undoManager, CoveragePage::MapFactory makeMap = {},
                   QWidget* parent = nullptr, std::function<void(CoveragePageModel&)> fileSetUp = {});
    ~CoverageScreen() override;
    CoverageView& view() { return *view_; }

private:
    std::unique_ptr<CoverageHost> host_;
    std::unique_ptr<UndoManager> ownUndo_;
    std::unique_ptr<CoveragePickerModel> picker_;
    CoverageView* view_;
};

} // namespace orvane
