/*
 * Builds the knobs, faders and readouts of the sound page, each bound to values that its owner
 * holds. A drag goes from the control through a setter to the owner; valueWritten then runs
 * refresh(), which calls the getter and shows what was really stored. The owner calls the same
 * refresh() when values change from outside. The getters are already called during construction,
 * so they have to work by then.
 */
#include "Orvane/ui/sound/views/ConsoleEQControls.h"

#include "Orvane/base/QtText.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/Faders.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/LEDMeter.h"
#include "Orvane/ui/kit/Lamps.h"
#include "Orvane/ui/kit/Readout.h"
#include "Orvane/ui/sound/ConsoleEQ.h"
#include "Orvane/ui/sound/FrequencyLabel.h"
#include "Orvane/ui/sound/views/SoundViewParts.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel* stripTitle(const QString& text)
{
    auto* label = new QLabel(text.toUpper());
    label->setFont(kitFont(10, QFont::Black, KitFontDesign::standard, 1));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.75f));
    label->setPalette(pal);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QVBoxLayout* centredColumn(QWidget* owner, int spacing)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return column;
}

} // namespace

// ---- KnobCell -------------------------------------------------------------------------------------------

KnobCell::KnobCell(KnobSpec spec, QWidget* parent) : QWidget(parent), spec_(std::move(spec))
{
    auto* column = centredColumn(this, 6);
    // The setter goes through this cell's spec_ while the getter is a copy, so the knob must not
    // outlive the cell; as a child of the cell it doesn't.
    knob_ = new ConsoleKnob({spec_.get, [this](const double& v) { spec_.set(v); }}, {spec_.range.lo, spec_.range.hi},
                            spec_.step, spec_.logarithmic, spec_.resetTo, 44);
    knob_->setAccessibleName(qs(spec_.title));
    if (!spec_.toolTip.empty())
        setToolTip(qs(spec_.toolTip));
    readout_ = new Readout(readoutText(), false);
    column->addWidget(knob_, 0, Qt::AlignHCenter);
    column->addWidget(readout_, 0, Qt::AlignHCenter);
    column->addWidget(consoleCaption(qs(spec_.title)), 0, Qt::AlignHCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(knob_, &ValueControl::valueWritten, this, &KnobCell::refresh);
}

QString KnobCell::readoutText() const
{
    return qs(formatValue(spec_.format, spec_.get()));
}

void KnobCell::refresh()
{
    readout_->setText(readoutText());
    knob_->update();
}

// ---- GraphicSlider --------------------------------------------------------------------------------------

GraphicSlider::GraphicSlider(std::function<double()> gain, std::function<void(double)> setGain, double frequency,
                             QString word, QWidget* parent)
    : QWidget(parent), gain_(gain)
{
    auto* column = centredColumn(this, 8);
    readout_ = new Readout(readoutText(), gain_() == 0);
    // The slider keeps gain_ for its own readout and gives the fader a copy. The 0.0 is the
    // fader's reset value: a single slider goes back to flat, not to the preset's gain.
    fader_ = new VerticalFader(steppedBinding(gain_, std::move(setGain), kGraphicGainDB, kGraphicGainStep),
                               {kGraphicGainDB.lo, kGraphicGainDB.hi}, kGraphicGainStep, 0.0, 180, 14);
    auto* frequencyLabel = new QLabel(qs(graphicFrequencyLabel(frequency)));
    frequencyLabel->setFont(kitFont(12, QFont::Black, KitFontDesign::monospaced));
    QPalette pal = frequencyLabel->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.85f));
    frequencyLabel->setPalette(pal);
    column->addWidget(readout_, 0, Qt::AlignHCenter);
    column->addWidget(fader_, 0, Qt::AlignHCenter);
    column->addWidget(frequencyLabel, 0, Qt::AlignHCenter);
    column->addWidget(consoleCaption(word), 0, Qt::AlignHCenter);
    // The spoken name drops any fraction of the frequency: 62.5 would be read as "62 hertz".
    setAccessibleName(QStringLiteral("%1, %2 hertz").arg(word).arg(qint64(frequency)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(fader_, &ValueControl::valueWritten, this, &GraphicSlider::refresh);
}

QString GraphicSlider::readoutText() const
{
    return qs(graphicGainText(gain_()));
}

void GraphicSlider::refresh()
{
    // The readout is dimmed exactly at 0 dB.
    auto* fresh = new Readout(readoutText(), gain_() == 0);
    layout()->replaceWidget(readout_, fresh);
    delete readout_;
    readout_ = fresh;
    fader_->update();
}

// ---- BandStrip -------------------------------------------------------------------------------------------

BandStrip::BandStrip(std::function<Band()> band, std::function<void(const Band&)> setBand, Band reference,
                     QWidget* parent)
    : QWidget(parent),
      band_(std::move(band)),
      setBand_(std::move(setBand)),
      reference_(reference),
      builtKind_(band_().kind)
{
    // The initialiser list has already called band_ to fill builtKind_, which works because band_
    // is declared first in the class; keep that order.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    build();
}

// Changes part of a band: it fetches the current band, lets `change` edit the copy and hands the
// whole band back, so fields changed elsewhere since the last refresh are kept. It doesn't redraw;
// that is left to the callers and to valueWritten.
void BandStrip::write(const std::function<void(Band&)>& change)
{
    Band b = band_();
    change(b);
    setBand_(b);
}

// Makes the strip's contents from the band as it is now. A kind with gain gets a fader and a
// readout, one without gets a slope note, and a kind with width gets a second knob. refresh()
// relies on the pointers for missing parts being null.
void BandStrip::build()
{
    // Does nothing the first time. Later it takes every child of the old body with it, so each
    // child pointer is set again, or set to null, further down.
    delete body_;
    const Band band = band_();
    builtKind_ = band.kind;
    body_ = new QWidget;
    auto* column = centredColumn(body_, 8);
    column->addWidget(stripTitle(qs(bandKindName(band.kind))), 0, Qt::AlignHCenter);

    auto* lampButton = new QToolButton;
    lampButton->setAutoRaise(true);
    lampButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 4px; }"));
    lamp_ = new LED(consoleAmber(), !band.bypass);
    // Mouse events pass through the lamp, so clicks on it land on the button underneath.
    lamp_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* lampLayout = new QHBoxLayout(lampButton);
    lampLayout->setContentsMargins(4, 4, 4, 4);
    lampLayout->addWidget(lamp_);
    lampButton->setFixedSize(lamp_->sizeHint() + QSize(8, 8));
    lampButton->setToolTip(qs(bandLampHelp(band)));
    connect(lampButton, &QToolButton::clicked, this, &BandStrip::toggleBypass);
    lampButton_ = lampButton;
    column->addWidget(lampButton, 0, Qt::AlignHCenter);

    gainFader_ = nullptr;
    gainReadout_ = nullptr;
    if (bandHasGain(band.kind)) {
        // The gain fader resets to 0.0, while the knobs below reset to the reference band's
        // values. The bindings capture the strip and read the band afresh, so they hold no copy
        // that could go stale.
        auto* fader = new VerticalFader(steppedBinding([this] { return band_().gainDB; },
                                                       [this](double v) { write([&](Band& b) { b.gainDB = v; }); },
                                                       kBandGainDB, 0.5),
                                        {kBandGainDB.lo, kBandGainDB.hi}, 0.5, 0.0, 140, 14);
        connect(fader, &ValueControl::valueWritten, this, &BandStrip::refresh);
        gainFader_ = fader;
        column->addWidget(fader, 0, Qt::AlignHCenter);
        gainReadout_ = new Readout(qs(formatValue("%+.1f", band.gainDB)), false);
        column->addWidget(gainReadout_, 0, Qt::AlignHCenter);
    } else {
        // The note is fixed at the same 140 that the fader is given, and a dimmed dash stands in
        // for the readout, so strips of both sorts keep the same rows.
        auto* slope = consoleCaption(QStringLiteral("12 dB\n/OCT"));
        slope->setFont(kitFont(9, QFont::Bold, KitFontDesign::standard, 1.2));
        slope->setAlignment(Qt::AlignCenter);
        slope->setFixedHeight(140);
        column->addWidget(slope, 0, Qt::AlignHCenter);
        column->addWidget(new Readout(QStringLiteral("  \u2014  "), true), 0, Qt::AlignHCenter);
    }

    frequencyKnob_ =
        new ConsoleKnob(steppedBinding([this] { return band_().frequency; },
                                       [this](double v) { write([&](Band& b) { b.frequency = v; }); }, kBandHz, 1),
                        {kBandHz.lo, kBandHz.hi}, 1, true, reference_.frequency, 38);
    connect(frequencyKnob_, &ValueControl::valueWritten, this, &BandStrip::refresh);
    column->addWidget(frequencyKnob_, 0, Qt::AlignHCenter);
    frequencyReadout_ = new Readout(frequencyLabel(band.frequency), false);
    column->addWidget(frequencyReadout_, 0, Qt::AlignHCenter);

    widthKnob_ = nullptr;
    widthText_ = nullptr;
    if (bandHasWidth(band.kind)) {
        widthKnob_ =
            new ConsoleKnob(steppedBinding([this] { return band_().q; },
                                           [this](double v) { write([&](Band& b) { b.q = v; }); }, kBandQ, 0.1),
                            {kBandQ.lo, kBandQ.hi}, 0.1, true, reference_.q, 30);
        connect(widthKnob_, &ValueControl::valueWritten, this, &BandStrip::refresh);
        column->addWidget(widthKnob_, 0, Qt::AlignHCenter);
        widthText_ = consoleCaption(qs(bandWidthText(band.q)));
        column->addWidget(widthText_, 0, Qt::AlignHCenter);
    } else {
        column->addSpacing(44);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    setAccessibleName(qs(bandAccessibleLabel(band)));
    // A new body starts with no effect, so a bypassed band has to be dimmed again after each
    // rebuild.
    showBypass(band.bypass);
}

// Updates in place while the kind is the same, which keeps a fader or knob alive during its own
// drag. A new kind goes to build(), which reads the band itself, so nothing is left to do after
// it.
void BandStrip::refresh()
{
    const Band band = band_();
    if (band.kind != builtKind_) {
        build();
        return;
    }
    lamp_->setOn(!band.bypass);
    lampButton_->setToolTip(qs(bandLampHelp(band)));
    if (gainReadout_)
        gainReadout_->setText(qs(formatValue("%+.1f", band.gainDB)));
    frequencyReadout_->setText(frequencyLabel(band.frequency));
    if (widthText_)
        widthText_->setText(qs(bandWidthText(band.q)).toUpper());
    showBypass(band.bypass);
    // The fader and knobs are given getters, not values, so each is asked to repaint; the search
    // covers all levels below the strip.
    for (auto* w : findChildren<ValueControl*>())
        w->update();
}

void BandStrip::toggleBypass()
{
    // The lamp button sends no valueWritten, so the redraw is asked for here.
    write([](Band& b) { b.bypass = !b.bypass; });
    refresh();
}

void BandStrip::setKind(Band::Kind kind)
{
    write([&](Band& b) { b.kind = kind; });
    refresh();
}

void BandStrip::resetBand()
{
    // The whole band is replaced, so kind and bypass go back as well as the numbers; if the kind
    // differs, refresh() rebuilds the strip.
    setBand_(reference_);
    refresh();
}

void BandStrip::contextMenuEvent(QContextMenuEvent* event)
{
    // exec() doesn't return until the menu closes, so the menu can live on the stack; the submenu,
    // group and actions are owned below it and go with it.
    QMenu menu(this);
    QMenu* types = menu.addMenu(QStringLiteral("Band type"));
    auto* group = new QActionGroup(types);
    for (Band::Kind kind : kAllEQBandKinds) {
        QAction* a = types->addAction(qs(bandKindName(kind)));
        a->setCheckable(true);
        a->setChecked(band_().kind == kind);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, kind] { setKind(kind); });
    }
    connect(menu.addAction(QStringLiteral("Reset band")), &QAction::triggered, this, &BandStrip::resetBand);
    menu.exec(event->globalPos());
}

void BandStrip::showBypass(bool bypass)
{
    // Out of the sound: the whole strip at half strength.
    if (!bypass) {
        // A widget owns its effect and deletes the old one when another, or null, is set, so
        // calling this on every refresh piles nothing up.
        body_->setGraphicsEffect(nullptr);
        return;
    }
    auto* half = new QGraphicsOpacityEffect(body_);
    half->setOpacity(0.5);
    body_->setGraphicsEffect(half);
}

// ---- MasterStrip -----------------------------------------------------------------------------------------

MasterStrip::MasterStrip(std::function<ProcessingChain()> chain, std::function<void(double)> setMasterGain,
                         double resetTo, std::function<float()> meterPeak, QWidget* parent)
    : QWidget(parent), chain_(std::move(chain)), meterPeak_(std::move(meterPeak))
{
    setFixedWidth(96);
    setToolTip(QStringLiteral("Master gain. The limiter is always on at the ceiling shown."));
    auto* column = centredColumn(this, 8);
    column->addWidget(stripTitle(QStringLiteral("Master")), 0, Qt::AlignHCenter);
    // Built lit and not kept in a field: this lamp follows no value.
    auto* lim = new LED(consoleAmber(), true, QStringLiteral("Lim"));
    lim->setContentsMargins(4, 4, 4, 4);
    column->addWidget(lim, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->setAlignment(Qt::AlignTop);
    fader_ = new VerticalFader(
        steppedBinding([this] { return chain_().masterGainDB; }, std::move(setMasterGain), kMasterGainDB, 0.5),
        {kMasterGainDB.lo, kMasterGainDB.hi}, 0.5, resetTo, 140, 14);
    fader_->setAccessibleName(QStringLiteral("Master gain"));
    meter_ = new LEDMeter(meterPeak_(), 19, std::nullopt, true);
    row->addWidget(fader_);
    row->addWidget(meter_);
    column->addLayout(row);
    gainReadout_ = new Readout({}, false);
    column->addWidget(gainReadout_, 0, Qt::AlignHCenter);
    column->addWidget(consoleCaption(QStringLiteral("Ceiling")), 0, Qt::AlignHCenter);
    ceilingReadout_ = new Readout({}, true);
    column->addWidget(ceilingReadout_, 0, Qt::AlignHCenter);
    connect(fader_, &ValueControl::valueWritten, this, &MasterStrip::refresh);
    // Both readouts were made empty, and this fills them: a gain of 3 shows as "+3.0" and a
    // ceiling of -1 as "-1.0 dBFS".
    refresh();
}

void MasterStrip::refresh()
{
    const ProcessingChain c = chain_();
    gainReadout_->setText(QString::fromStdString(formatValue("%+.1f", c.masterGainDB)));
    ceilingReadout_->setText(QString::fromStdString(formatValue("%.1f dBFS", c.limiterCeilingDB)));
    fader_->update();
}

// Kept apart from refresh() so that a new level moves the meter and leaves the readouts and fader
// alone.
void MasterStrip::refreshMeter()
{
    meter_->setLevel(meterPeak_());
}

} // namespace orvane
