#pragma once
// The planner's pole and horn edits: a pole placed with its horns aimed along the street, the
// label of a zone's next horn, and a pole duplicated 12 m east. They insert into the context
// and never save.
//
// New labels never repeat one the site already has: where the numbering rule lands on a taken
// label it moves on to the next free number, so labels stay identities (the layout file and
// the KML import match horns and poles by label).

#include "Orvane/coverage/model/CoverageRelations.h"

#include <QByteArray>

#include <optional>
#include <string>

namespace orvane {

// The compass bearing (0 <= b < 360) of the street segment nearest to the point when one lies
// within 60 m; none otherwise or for a site without streets.
std::optional<double> nearestStreetBearing(const QByteArray& streets, double lat, double lon);

// A pole at the coordinate with `hornCount` horns, taking zone, height, tilt and tap from the
// template pole when there is one. Null only when the store cannot be read.
Live<Pole> addPole(ModelContext& context, const Live<Site>& site, int hornCount, const Live<Pole>& templatePole,
                   double lat, double lon);

// The label for the next horn of the zone (Z3-5), or of the pole when there is no zone (P4-2).
std::string nextHornLabel(ModelContext& context, const Site& site, const std::optional<std::string>& zoneLabel,
                          const Pole& pole);

// A copy of the pole 12 m east with copies of its horns (new labels, same zone, aim, tilt,
// tap, on state and model) and its future flag.
Live<Pole> duplicatePole(ModelContext& context, const Live<Site>& site, const Live<Pole>& pole);

} // namespace orvane
