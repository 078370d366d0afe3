#include "Orvane/ui/sound/SaveReport.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/model/store/LibraryStore.h"

namespace orvane {

bool reportFailedSave(AppModel& app)
{
    const auto& failure = app.store().saveFailure();
    if (!failure)
        return true;
    const std::string text = "Couldn't save the settings: " + *failure;
    if (app.toast() == text)
        return false; // the store's save-failure handler has told the operator already
    app.log().add(text);
    app.showToast(text);
    return false;
}

} // namespace orvane
