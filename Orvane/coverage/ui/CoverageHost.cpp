/*
 * Serves the coverage code by forwarding to the app's store, clock, executor, defaults and toasts.
 * It holds the app by reference, so the app must outlive it. The map data transport is the one
 * thing it creates and owns itself.
 */
#include "Orvane/coverage/ui/CoverageHost.h"

#include "Orvane/coverage/engine/MapDataFetch.h"
#include "Orvane/model/entities/OutputProfile.h"
#include "Orvane/model/store/LibraryStore.h"

namespace orvane {

AppCoverageHost::AppCoverageHost(AppModel& app) : app_(app)
{
}

AppCoverageHost::~AppCoverageHost() = default;

ModelContext& AppCoverageHost::context()
{
    return app_.store().context();
}

void AppCoverageHost::save()
{
    app_.store().save();
}

const Clock& AppCoverageHost::clock()
{
    return app_.clock();
}

MainExecutor& AppCoverageHost::executor()
{
    return app_.executor();
}

BackgroundRunner& AppCoverageHost::runner()
{
    return sharedBackgroundRunner();
}

MapDataTransport& AppCoverageHost::mapData()
{
    // Made on the first request and reused afterwards, so a host that never asks for map data
    // creates no transport.
    if (!transport_)
        transport_ = std::make_unique<NetworkMapDataTransport>();
    return *transport_;
}

QUrl AppCoverageHost::mapDataEndpoint()
{
    return OSMImport::defaultEndpoint();
}

Defaults& AppCoverageHost::defaults()
{
    return app_.defaults();
}

void AppCoverageHost::showToast(const QString& text)
{
    app_.showToast(text.toStdString());
}

void AppCoverageHost::setCoverageFiles(std::optional<CoverageFileActions> actions)
{
    app_.setCoverageFiles(std::move(actions));
}

std::optional<QUuid> AppCoverageHost::currentProfileID()
{
    // With no current profile the result is empty rather than a null id.
    if (const Live<OutputProfile> profile = app_.store().currentProfile())
        return profile->id;
    return std::nullopt;
}

} // namespace orvane
