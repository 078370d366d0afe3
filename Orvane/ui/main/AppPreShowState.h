#pragma once
// The Pre-Show Check's state read from the application object: the engine's pinned device, the
// device monitor, the isolation controller, the scheduler, the coverage site in use, the last
// error and the active zones. Says `changed` when any of them publishes a change, so the page
// redraws. Reads published values only. Main thread.

#include "Orvane/ui/main/PreShowPageModel.h"

#include <QObject>

namespace orvane {

class AppModel;

class AppPreShowState final : public QObject, public PreShowStateSource {
    Q_OBJECT

public:
    explicit AppPreShowState(AppModel& app, QObject* parent = nullptr);
    PreShowCheck::State preShowState() const override;

signals:
    void changed();

private:
    AppModel& app_;
};

} // namespace orvane
