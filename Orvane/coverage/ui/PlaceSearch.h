#pragma once
// Finding a place from free text for a new venue map. No place service is reachable from this
// build, so the backend here finds nothing and a new map is made from typed coordinates; a
// service can plug in behind the same interface. Main thread; answers arrive on it.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/coverage/model/GeoPoint.h"

#include <QString>

#include <functional>
#include <optional>

namespace orvane {

class PlaceSearch {
public:
    virtual ~PlaceSearch() = default;
    // Answers the first place found for the query, or none (also on an error), later.
    virtual void search(const QString& query, std::function<void(std::optional<GeoPoint>)> done) = 0;
};

// Finds no place; answers on the executor's next turn.
class NoPlaceSearch final : public PlaceSearch {
public:
    explicit NoPlaceSearch(MainExecutor& executor) : executor_(executor) { }
    void search(const QString&, std::function<void(std::optional<GeoPoint>)> done) override
    {
        executor_.post([done = std::move(done)] { done(std::nullopt); });
    }

private:
    MainExecutor& executor_;
};

// The text without spaces and tabs at either end.
QString trimBlanks(QString text);

// "40.7128, -74.006": two numbers between commas (empty pieces dropped, blanks trimmed) within
// latitude and longitude range; none for anything else.
std::optional<GeoPoint> typedCoordinates(const QString& text);

} // namespace orvane
