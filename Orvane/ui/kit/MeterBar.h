#pragma once
// The program level meter of what goes to the PA: the kit's LED meter in a row, following a
// peak level in dB that its source publishes (the PA engine's program peak). Main thread.

#include "Orvane/ui/kit/LEDMeter.h"

#include <functional>

namespace orvane {

class MeterBar : public LEDMeter {
    Q_OBJECT
public:
    static constexpr std::int64_t kSegments = 18;

    // Reads `peakDB` now and each time `source` sends `notify`.
    template <class Source, class Signal>
    MeterBar(Source& source, Signal notify, std::function<float()> peakDB, QWidget* parent = nullptr)
        : MeterBar(std::move(peakDB), parent)
    {
        connect(&source, notify, this, &MeterBar::readLevel);
    }

    void readLevel();

private:
    MeterBar(std::function<float()> peakDB, QWidget* parent);

    std::function<float()> peakDB_;
};

} // namespace orvane
