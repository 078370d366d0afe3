#pragma once
// The New Venue Map sheet: the place typed, the map's size, and the making of the map: finding
// the place, fetching its buildings and streets with progress, storing it and choosing it.
// A map whose data could not be fetched is still made, without buildings and streets.
// Main thread.

#include "Orvane/coverage/engine/MapDataFetch.h"
#include "Orvane/coverage/ui/CoverageHost.h"
#include "Orvane/coverage/ui/MapBuildProgress.h"
#include "Orvane/coverage/ui/PlaceSearch.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class NewSiteSheetModel final : public QObject {
    Q_OBJECT
public:
    using Created = std::function<void(const Live<Site>&)>;

    NewSiteSheetModel(CoverageHost& host, PlaceSearch& places, Created onCreated, QObject* parent = nullptr);
    ~NewSiteSheetModel() override;

    QString name;
    QString place;
    double width = 350;  // metres east-west
    double height = 280; // metres north-south
    static constexpr double kMinSide = 100, kMaxSide = 1000, kSideStep = 50;

    bool working() const { return working_; }
    const std::optional<QString>& problem() const { return problem_; }
    const std::optional<MapBuildProgress>& step() const { return step_; }
    bool canCreate() const;

    // "East–west 350 m", "North–south 280 m".
    QString widthText() const;
    QString heightText() const;
    // The line under the form: where buildings and streets come from, and the background drawn.
    static QString sourcesText();

    // The place's coordinate: typed coordinates at once, else the place search.
    void findPlace(const QString& text, std::function<void(std::optional<GeoPoint>)> done);

    // The Create button.
    void create();
    // The Cancel button: stops a making still waiting or downloading, then closes.
    void cancel();

signals:
    void changed();
    // The sheet should close.
    void closeRequested();

private:
    void placeFound(std::optional<GeoPoint> at);
    void fetched(Live<Site> site, std::expected<OSMImport::Result, OSMImport::FetchFailure> outcome);
    void finish();

    CoverageHost& host_;
    PlaceSearch& places_;
    Created onCreated_;
    bool working_ = false;
    bool cancelled_ = false;
    std::optional<QString> problem_;
    std::optional<MapBuildProgress> step_;
    std::unique_ptr<OSMImport::Fetcher> fetcher_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane
