#pragma once
// The "Master EQ" card of the Sound page: header (title, preset label, ADVANCED, EQ IN), the
// built-in preset keys, the response curve, and one of three bodies: the seven sliders with
// LOW CUT, RESET and the master strip; the Advanced band strips; or the note that the EQ was
// shaped in Advanced with USE SLIDERS. Every edit assigns the engine's chain. The body is built
// again only when what it shows changes shape (another body, other band types, another preset),
// never while a control is being dragged. Main thread.

#include <QWidget>

#include <vector>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace orvane {

class AppModel;
class ConsoleKey;
class EQCurve;
class FlowRow;
class GraphicSlider;
class BandStrip;
class MasterStrip;
class Readout;
class SoundPageModel;
class ToggleKey;
struct ProcessingChain;

class ConsoleEQPanel : public QWidget {
    Q_OBJECT
public:
    explicit ConsoleEQPanel(SoundPageModel& page, QWidget* parent = nullptr);

    // Reads everything again from the engine, the presets and the stored choice.
    void refresh();

    EQCurve* curve() const { return curve_; }
    ToggleKey* advancedKey() const { return advancedKey_; }
    ToggleKey* eqInKey() const { return eqInKey_; }
    ToggleKey* lowCutKey() const { return lowCutKey_; }
    ConsoleKey* resetKey() const { return resetKey_; }
    ConsoleKey* useSlidersKey() const { return useSlidersKey_; }
    const std::vector<GraphicSlider*>& sliders() const { return sliders_; }
    const std::vector<BandStrip*>& strips() const { return strips_; }
    const std::vector<ConsoleKey*>& presetKeys() const { return presetKeys_; }
    QString presetLabelText() const;

private:
    void buildBody();
    QWidget* graphicBody();
    QWidget* advancedBody();
    QWidget* shapedNote();
    MasterStrip* masterStrip();
    void refreshPresetKeys();

    SoundPageModel& page_;
    AppModel& app_;
    Readout* presetLabel_;
    ToggleKey* advancedKey_;
    ToggleKey* eqInKey_;
    EQCurve* curve_;
    FlowRow* presetRow_;
    QVBoxLayout* bodyHolder_;
    QWidget* body_ = nullptr;
    QWidget* sliderGroup_ = nullptr;
    QLabel* lowCutText_ = nullptr;
    ToggleKey* lowCutKey_ = nullptr;
    ConsoleKey* resetKey_ = nullptr;
    ConsoleKey* useSlidersKey_ = nullptr;
    MasterStrip* master_ = nullptr;
    std::vector<GraphicSlider*> sliders_;
    std::vector<BandStrip*> strips_;
    std::vector<ConsoleKey*> presetKeys_;
    std::vector<std::string> shownKeys_;
    std::vector<int> shape_;
};

} // namespace orvane
