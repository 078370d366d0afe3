#pragma once
// The KML 2.2 document of a site's layout: its head-end, poles, the aim line of every horn and
// the wire runs, with extended data that the layout import rebuilds the layout from.

#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/ZoneColor.h"

#include <string>

namespace orvane::CoverageKML {

// The whole document as UTF-8 text. Reads only; store errors read as empty lists.
std::string exportKML(ModelContext& context, const Site& site);

// Text of elements and data values: "&", "<" and ">" escaped, and the characters an XML 1.0
// document may not hold (controls other than tab, line feed and carriage return, unpaired
// surrogates, U+FFFE and U+FFFF) left out, so the reader always takes back what was written.
std::string kmlEscape(const std::string& text);

// "%.7f,%.7f,0" of longitude, latitude.
std::string kmlCoordinate(double lat, double lon);

// aabbggrr in lower-case hex; components and opacity from 0 to 1, truncated.
std::string kmlColorText(const CoverageColor& color, double opacity);

} // namespace orvane::CoverageKML
