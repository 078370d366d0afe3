#pragma once
// The short text of a frequency that the EQ band strips print: whole hertz below 1 kHz, kilohertz
// with one decimal below 10 kHz, whole kilohertz above. Any thread.

#include <QString>

namespace orvane {

QString frequencyLabel(double hz);

} // namespace orvane
