#pragma once
// What the planner's page models need of the application: the store's context and its save,
// time, background work, the map-data transport, the user defaults, toasts, the published file
// actions and the output profile in use. AppCoverageHost serves them from the application
// object; tests serve them from a store file, fakes and a fake clock. Main thread.

#include "Orvane/app/AppModel.h"
#include "Orvane/base/Async.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/coverage/engine/MapDataTransport.h"
#include "Orvane/model/store/ModelContext.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace orvane {

using CoverageFileActions = AppModel::CoverageFileActions;

class CoverageHost {
public:
    virtual ~CoverageHost() = default;
    virtual ModelContext& context() = 0;
    // Saves the store; a failure is logged by the store and otherwise ignored.
    virtual void save() = 0;
    virtual const Clock& clock() = 0;
    virtual MainExecutor& executor() = 0;
    // Building shadows and the conversion of fetched map data.
    virtual BackgroundRunner& runner() = 0;
    virtual MapDataTransport& mapData() = 0;
    virtual QUrl mapDataEndpoint() = 0;
    virtual Defaults& defaults() = 0;
    virtual void showToast(const QString& text) = 0;
    virtual void setCoverageFiles(std::optional<CoverageFileActions> actions) = 0;
    virtual std::optional<QUuid> currentProfileID() = 0;
};

class AppCoverageHost final : public CoverageHost {
public:
    explicit AppCoverageHost(AppModel& app);
    ~AppCoverageHost() override;

    ModelContext& context() override;
    void save() override;
    const Clock& clock() override;
    MainExecutor& executor() override;
    BackgroundRunner& runner() override;
    MapDataTransport& mapData() override;
    QUrl mapDataEndpoint() override;
    Defaults& defaults() override;
    void showToast(const QString& text) override;
    void setCoverageFiles(std::optional<CoverageFileActions> actions) override;
    std::optional<QUuid> currentProfileID() override;

private:
    AppModel& app_;
    std::unique_ptr<MapDataTransport> transport_;
};

} // namespace orvane
