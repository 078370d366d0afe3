/*
 * Builds the planner's models before the view that draws from them, and gives that view the
 * window's undo history or its own fallback. All three models must outlive the view.
 */
#include "Orvane/coverage/ui/views/CoverageScreen.h"

#include "Orvane/base/UndoManager.h"
#include "Orvane/coverage/ui/views/PlannerLook.h"

#include <QVBoxLayout>

namespace orvane {

CoverageScreen::CoverageScreen(AppModel& app, UndoManager* undoManager, CoveragePage::MapFactory makeMap,
                               QWidget* parent, std::function<void(CoveragePageModel&)> fileSetUp)
    : QWidget(parent), host_(std::make_unique<AppCoverageHost>(app))
{
    if (!undoManager) {
        ownUndo_ = std::make_unique<UndoManager>();
        undoManager = ownUndo_.get();
    }
    picker_ = std::make_unique<CoveragePickerModel>(*host_, std::make_unique<NoPlaceSearch>(host_->executor()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new CoverageView(*picker_, undoManager, std::move(makeMap), this);
    layout->addWidget(view_);
    if (fileSetUp)
        view_->setFileSetUp(std::move(fileSetUp));
}

CoverageScreen::~CoverageScreen()
{
    // Left as a child widget, the view would be deleted by QWidget's destructor, which runs after
    // host_, ownUndo_ and picker_ are gone.
    delete view_; // before the models it draws from
}

} // namespace orvane
