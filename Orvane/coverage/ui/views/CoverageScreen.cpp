#include "Orvane/coverage/ui/views/CoverageScreen.h"

#include "Orvane/base/UndoManager.h"
#include "Orvane/coverage/ui/CoverageTransfers.h"
#include "Orvane/coverage/ui/views/PlannerLook.h"
#include "Orvane/platform/linux/DesktopFileOpener.h"

#include <QVBoxLayout>

namespace orvane {

CoverageScreen::CoverageScreen(AppModel& app, UndoManager* undoManager, CoveragePage::MapFactory makeMap,
                               QWidget* parent, Dialogs* dialogs)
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
    if (dialogs) {
        opener_ = std::make_unique<DesktopFileOpener>();
        view_->setFileSetUp([dialogs, opener = opener_.get()](CoveragePageModel& page) {
            page.setFileOperations(coverageTransfers(page, {.dialogs = *dialogs, .opener = *opener}));
        });
    }
}

CoverageScreen::~CoverageScreen()
{
    delete view_; // before the models it draws from
}

} // namespace orvane
