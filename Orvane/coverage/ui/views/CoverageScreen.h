#pragma once
// The coverage planner as the main window shows it for its sidebar entry: the application's
// services, the picker and its view, and an undo history of the page's own when the window
// gives none; with the window's dialogs, the page's file transfers. Main thread.

#include "Orvane/coverage/ui/views/CoverageView.h"

#include <memory>

namespace orvane {

class AppModel;
class Dialogs;
class FileOpener;

class CoverageScreen final : public QWidget {
    Q_OBJECT
public:
    CoverageScreen(AppModel& app, UndoManager* undoManager, CoveragePage::MapFactory makeMap = {},
                   QWidget* parent = nullptr, Dialogs* dialogs = nullptr);
    ~CoverageScreen() override;
    CoverageView& view() { return *view_; }

private:
    std::unique_ptr<CoverageHost> host_;
    std::unique_ptr<UndoManager> ownUndo_;
    std::unique_ptr<CoveragePickerModel> picker_;
    std::unique_ptr<FileOpener> opener_;
    CoverageView* view_;
};

} // namespace orvane
