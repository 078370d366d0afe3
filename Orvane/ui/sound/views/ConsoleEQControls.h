#pragma once
// The console's small controls: GraphicSlider (one of the seven gains, with its readout,
// frequency and word), BandStrip (one band of the Advanced view: type, in/out lamp, gain or
// slope note, frequency and width knobs, a context menu with the type and "Reset band"),
// MasterStrip (master gain with the program meter, the ceiling) and KnobCell (a labelled knob
// with its readout). None keeps state: each reads and writes through its caller's bindings,
// and refresh() redraws it from them. Main thread.

#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/ui/kit/Binding.h"
#include "Orvane/ui/sound/CompressorCard.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace orvane {

class ConsoleKnob;
class LED;
class LEDMeter;
class Readout;
class VerticalFader;

class KnobCell : public QWidget {
    Q_OBJECT
public:
    explicit KnobCell(KnobSpec spec, QWidget* parent = nullptr);
    ConsoleKnob* knob() const { return knob_; }
    QString readoutText() const;
    void refresh();

private:
    KnobSpec spec_;
    ConsoleKnob* knob_;
    Readout* readout_;
};

class GraphicSlider : public QWidget {
    Q_OBJECT
public:
    GraphicSlider(std::function<double()> gain, std::function<void(double)> setGain, double frequency, QString word,
                  QWidget* parent = nullptr);
    VerticalFader* fader() const { return fader_; }
    QString readoutText() const;
    void refresh();

private:
    std::function<double()> gain_;
    VerticalFader* fader_;
    Readout* readout_;
};

class BandStrip : public QWidget {
    Q_OBJECT
public:
    using Band = ProcessingChain::EQBand;
    BandStrip(std::function<Band()> band, std::function<void(const Band&)> setBand, Band reference,
              QWidget* parent = nullptr);
    // The strip's layout depends on the band's kind; a change of kind builds it again.
    void refresh();
    QWidget* gainFader() const { return gainFader_; }
    ConsoleKnob* frequencyKnob() const { return frequencyKnob_; }
    ConsoleKnob* widthKnob() const { return widthKnob_; }
    void toggleBypass();
    void setKind(Band::Kind kind);
    void resetBand();

protected:
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void build();
    void showBypass(bool bypass);
    void write(const std::function<void(Band&)>& change);

    std::function<Band()> band_;
    std::function<void(const Band&)> setBand_;
    Band reference_;
    Band::Kind builtKind_;
    QWidget* body_ = nullptr;
    QWidget* gainFader_ = nullptr;
    ConsoleKnob* frequencyKnob_ = nullptr;
    ConsoleKnob* widthKnob_ = nullptr;
    LED* lamp_ = nullptr;
    QWidget* lampButton_ = nullptr;
    Readout* gainReadout_ = nullptr;
    Readout* frequencyReadout_ = nullptr;
    QLabel* widthText_ = nullptr;
};

class MasterStrip : public QWidget {
    Q_OBJECT
public:
    MasterStrip(std::function<ProcessingChain()> chain, std::function<void(double)> setMasterGain, double resetTo,
                std::function<float()> meterPeak, QWidget* parent = nullptr);
    VerticalFader* fader() const { return fader_; }
    void refresh();
    void refreshMeter();

private:
    std::function<ProcessingChain()> chain_;
    std::function<float()> meterPeak_;
    VerticalFader* fader_;
    LEDMeter* meter_;
    Readout* gainReadout_;
    Readout* ceilingReadout_;
};

} // namespace orvane
