#pragma once
// Small rules the planner's views share: a horn's aim turned along the nearest street, numbers
// without needless decimals, tap wattages and the taps a horn offers. Main thread.

#include "Orvane/coverage/model/CoverageRelations.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace orvane {

// The street's direction or its reverse, whichever is nearer the aim (the street's own on a
// tie), in whole degrees; the aim rounded when no street lies within reach.
double snapAimToStreet(const QByteArray& streets, double lat, double lon, double aimDeg);

// A whole value that fits 64 bits as plain digits; anything else through the printf format.
QString formatNumber(double value, const char* format);
// "15", "3.8": a tap wattage as the menus write it.
QString tapWattsText(double watts);

// The taps a horn without a horn model is offered.
inline const std::vector<double> kFallbackTaps{1.9, 3.75, 7.5, 15, 30};
// The taps of the horn's model, or the fallback list.
std::vector<double> tapChoices(ModelContext& context, const Horn& horn);

// Rounds to a whole degree, halves away from zero, then into 0 up to 360 (-30 gives 330).
double normalizedWholeDegrees(double degrees);

} // namespace orvane
