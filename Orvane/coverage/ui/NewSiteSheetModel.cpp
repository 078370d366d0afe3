/*
 * Runs the making of a venue map as a chain of callbacks: create() looks up the place,
 * placeFound() starts the fetch, fetched() stores the map, and finish() ends each path. working_
 * blocks a second start meanwhile, and cancelled_ carries a cancel to the next callback. step_ and
 * problem_ are what the sheet displays, so changed() follows their updates. Nothing is inserted in
 * the host's context before the fetch has ended.
 */
#include "Orvane/coverage/ui/NewSiteSheetModel.h"

#include "Orvane/coverage/model/CoverageDerived.h"

namespace orvane {

NewSiteSheetModel::NewSiteSheetModel(CoverageHost& host, PlaceSearch& places, Created onCreated, QObject* parent)
    : QObject(parent), host_(host), places_(places), onCreated_(std::move(onCreated))
{
}

NewSiteSheetModel::~NewSiteSheetModel()
{
    *alive_ = false;
}

// A place of only spaces and tabs counts as empty; the name may stay empty.
bool NewSiteSheetModel::canCreate() const
{
    return !working_ && !trimBlanks(place).isEmpty();
}

QString NewSiteSheetModel::widthText() const
{
    return QStringLiteral("East–west %1 m").arg(qint64(width));
}

QString NewSiteSheetModel::heightText() const
{
    return QStringLiteral("North–south %1 m").arg(qint64(height));
}

QString NewSiteSheetModel::sourcesText()
{
    return QStringLiteral("Buildings and streets come from OpenStreetMap (needs the internet once). The map is drawn "
                          "from those buildings and streets.");
}

// Typed coordinates call done before this returns, so a caller must have its state ready first.
void NewSiteSheetModel::findPlace(const QString& text, std::function<void(std::optional<GeoPoint>)> done)
{
    if (auto typed = typedCoordinates(text)) {
        done(typed);
        return;
    }
    places_.search(text, std::move(done));
}

void NewSiteSheetModel::create()
{
    if (!canCreate())
        return;
    // Set before findPlace, which may run placeFound within this very call. Clearing cancelled_
    // and problem_ keeps an earlier attempt from affecting this one.
    working_ = true;
    cancelled_ = false;
    problem_.reset();
    step_ = MapBuildProgress{MapBuildProgress::Stage::finding, 1, 0, std::nullopt};
    emit changed();
    // The search may answer after the sheet is gone; the weak pointer has then expired and the
    // answer is dropped.
    findPlace(place, [this, alive = std::weak_ptr<bool>(alive_)](std::optional<GeoPoint> at) {
        if (alive.lock())
            placeFound(at);
    });
}

void NewSiteSheetModel::placeFound(std::optional<GeoPoint> at)
{
    // A cancel during the place search has no fetch to stop, so it takes effect here, before one
    // starts.
    if (cancelled_) {
        finish();
        return;
    }
    if (!at) {
        problem_ = QStringLiteral("Couldn't find that place. Try a town and state, or type latitude, longitude.");
        finish();
        return;
    }
    // In memory only until the fetch ends.
    auto site = std::make_shared<const Site>(makeNewSite(host_.currentProfileID(), name.toStdString(),
                                                         place.toStdString(), at->lat, at->lon, width, height));
    fetcher_ = std::make_unique<OSMImport::Fetcher>(host_.mapData(), host_.executor(), host_.runner(),
                                                    host_.mapDataEndpoint());
    fetcher_->fetch(
        siteGeoFrame(*site),
        [this](const OSMImport::Progress& report) {
            step_ = MapBuildProgress::from(report);
            emit changed();
        },
        [this, site](std::expected<OSMImport::Result, OSMImport::FetchFailure> outcome) {
            fetched(site, std::move(outcome));
        });
}

void NewSiteSheetModel::fetched(Live<Site> site, std::expected<OSMImport::Result, OSMImport::FetchFailure> outcome)
{
    // A cancelled failure stores nothing. Any other failure goes on below and makes the map
    // without buildings and streets.
    if (!outcome && (cancelled_ || outcome.error().kind == OSMImport::FetchFailure::Kind::cancelled)) {
        finish();
        return;
    }
    Site made = *site;
    if (outcome) {
        made.buildings = outcome->buildings;
        made.streets = outcome->streets;
        made.mapFetchedAt = host_.clock().now();
    } else {
        problem_ = QStringLiteral("Made the map without buildings and streets (OpenStreetMap didn't answer). Use "
                                  "Refresh Map Data later.");
    }
    step_ = MapBuildProgress{MapBuildProgress::Stage::saving, 1, 0, std::nullopt};
    emit changed();
    const Live<Site> stored = host_.context().insert(std::move(made));
    host_.save();
    if (onCreated_)
        onCreated_(stored);
    // With a problem to read, the sheet stays open although the map is already stored.
    if (!problem_)
        emit closeRequested();
    finish();
}

void NewSiteSheetModel::finish()
{
    working_ = false;
    step_.reset();
    // finish() can be running inside the fetcher's own callback, so destroying it is left to a
    // later turn. By then a new create() may have begun; the working_ test keeps that one's
    // fetcher alive.
    emit changed();
    // The fetcher may still be on the stack.
    if (fetcher_)
        host_.executor().post([alive = std::weak_ptr<bool>(alive_), this] {
            if (alive.lock() && !working_)
                fetcher_.reset();
        });
}

void NewSiteSheetModel::cancel()
{
    if (working_) {
        cancelled_ = true;
        if (fetcher_)
            fetcher_->cancel();
    }
    emit closeRequested();
}

} // namespace orvane
