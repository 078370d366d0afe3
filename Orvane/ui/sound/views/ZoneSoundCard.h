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

namespace orvane {

class ChimeChoiceBox;
class ConsoleKey;
class GraphicSlider;
class SliderRow;
class ToggleKey;

class ZoneSoundCard : public Card {
    Q_OBJECT
public:
    explicit ZoneSoundCard(AppModel& app, QWidget* parent = nullptr);
    ZoneSoundCardModel& model() { return model_; }
    QComboBox* zoneMenu() const { return zones_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* resetButton() const { return reset_; }
    SliderRow* levelRow() const { return level_; }
    QCheckBox* compressorToggle() const { return compressor_; }
    SliderRow* thresholdRow() const { return threshold_; }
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
    SliderRow* level_ = nullptr;
    ChimeChoiceBox* chime_ = nullptr;
    QCheckBox* compressor_ = nullptr;
    SliderRow* threshold_ = nullptr;
    QCheckBox* eq_ = nullptr;
    QWidget* panel_ = nullptr;
    std::vector<GraphicSlider*> sliders_;
    ToggleKey* lowCut_ = nullptr;
    ConsoleKey* flat_ = nullptr;
    bool filling_ = false;
};

} // namespace orvane
