#pragma once
// The compressor card of the Sound page: "Compressor" with the COMP IN key, the five knobs
// (dimmed and inert while the compressor is out) and the gain-reduction meter and readout,
// polled every 0.1 s while the card is on screen. Every change assigns the engine's chain.
// Main thread.

#include <QWidget>

#include <functional>
#include <vector>

class QTimer;

namespace orvane {

class AppModel;
class KnobCell;
class LEDMeter;
class Readout;
class SoundPageModel;
class ToggleKey;

class CompressorCardView : public QWidget {
    Q_OBJECT
public:
    explicit CompressorCardView(SoundPageModel& page, QWidget* parent = nullptr);
    void refresh();
    // One poll of the gain reduction (the timer's step).
    void pollGainReduction();

    ToggleKey* compInKey() const { return compIn_; }
    const std::vector<KnobCell*>& knobs() const { return knobs_; }
    QWidget* knobRow() const { return knobRow_; }
    QString gainReductionText() const;
    float meterLevel() const;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void buildKnobs();

    SoundPageModel& page_;
    AppModel& app_;
    ToggleKey* compIn_;
    QWidget* knobRow_;
    std::vector<KnobCell*> knobs_;
    LEDMeter* meter_;
    Readout* readout_;
    QTimer* poll_;
    std::function<float()> reduction_;
};

} // namespace orvane
