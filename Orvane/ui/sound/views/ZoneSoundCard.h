#pragma once
// The Sound page's "Zones" card: one zone at a time from the zone menu, with its Test and Reset
// Zone buttons, level, chime, extra compressor and seven-band EQ with LOW CUT and FLAT; every
// step stored and heard at once. Main thread.

#include "Orvane/ui/sound/ZoneSoundCardModel.h"
#include "Orvane/ui/sound/views/Card.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;

namespace orvane {

class ChimePicker;
class ChimeSource;
class ConsoleKey;
class GraphicSlider;
class Readout;
class ToggleKey;

class ZoneSoundCard : public Card {
    Q_OBJECT
public:
    // `chimes` feeds the zone's chime picker; it outlives the card.
    ZoneSoundCard(AppModel& app, ChimeSource& chimes, QWidget* parent = nullptr);
    ZoneSoundCardModel& model() { return model_; }
    QComboBox* zoneMenu() const { return zones_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* resetButton() const { return reset_; }
    // Half-decibel steps: the position is twice the level.
    QSlider* levelSlider() const { return level_; }
    // The level readout shown now: "0 dB" dimmed at exactly 0, else the signed level.
    Readout* levelReadout() const;
    bool levelReadoutDimmed() const;
    ChimePicker* chimePicker() const { return chime_; }
    QCheckBox* compressorToggle() const { return compressor_; }
    // The threshold label, slider and readout, shown while the compressor is in.
    QWidget* thresholdRow() const { return thresholdRow_; }
    QSlider* thresholdSlider() const { return threshold_; }
    Readout* thresholdReadout() const { return thresholdReadout_; }
    QCheckBox* eqToggle() const { return eq_; }
    QWidget* eqPanel() const { return panel_; }
    ToggleKey* lowCutKey() const { return lowCut_; }
    ConsoleKey* flatKey() const { return flat_; }

private:
    void refresh();
    ZoneSoundCardModel model_;
    QComboBox* zones_ = nullptr;
    QPushButton* test_ = nullptr;
    QPushButton* reset_ = nullptr;
    QWidget* editor_ = nullptr;
    QSlider* level_ = nullptr;
    Readout* levelText_ = nullptr; // not dimmed
    Readout* levelZero_ = nullptr; // "0 dB", dimmed
    ChimePicker* chime_ = nullptr;
    QCheckBox* compressor_ = nullptr;
    QWidget* thresholdRow_ = nullptr;
    QSlider* threshold_ = nullptr;
    Readout* thresholdReadout_ = nullptr;
    QCheckBox* eq_ = nullptr;
    QWidget* panel_ = nullptr;
    std::vector<GraphicSlider*> sliders_;
    ToggleKey* lowCut_ = nullptr;
    ConsoleKey* flat_ = nullptr;
    bool filling_ = false;
};

} // namespace orvane
