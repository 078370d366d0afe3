/*
 * Pulls its level from a callback, at construction and whenever the connected signal arrives.
 */
#include "Orvane/ui/kit/MeterBar.h"

namespace orvane {

MeterBar::MeterBar(std::function<float()> peakDB, QWidget* parent)
    : LEDMeter(-160, kSegments, std::nullopt, false, parent), peakDB_(std::move(peakDB))
{
    setAccessibleName(QStringLiteral("Program level"));
    readLevel();
}

void MeterBar::readLevel()
{
    // Without a callback the level stays at -160.
    if (peakDB_)
        setLevel(peakDB_());
}

} // namespace orvane
