#include "Orvane/ui/sound/FrequencyLabel.h"

#include <fmt/format.h>

#include <cmath>

namespace orvane {

QString frequencyLabel(double hz)
{
    if (!(hz >= 1000)) // also a value that is not a number
        return QString::fromStdString(fmt::format("{:.0f}", std::round(hz)));
    if (hz < 10000)
        return QString::fromStdString(fmt::format("{:.1f}k", hz / 1000));
    return QString::fromStdString(fmt::format("{:.0f}k", hz / 1000));
}

} // namespace orvane
