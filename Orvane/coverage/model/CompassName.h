#pragma once
// The name of the nearest of the eight compass directions, for texts people read.

#include <QString>

namespace orvane {

// "North", "Northeast", ... "Northwest"; any bearing is normalised first, halves round away
// from zero (22.5 gives "Northeast"). A bearing that is not finite gives "North".
QString compassName(double bearingDeg);

} // namespace orvane
