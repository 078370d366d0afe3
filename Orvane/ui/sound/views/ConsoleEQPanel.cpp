/*
 * Shows the master EQ and lets it be edited in one of three bodies: seven sliders, one strip per
 * band, or a note for a curve shaped in the strips. Presses and drags write to the engine's chain,
 * to the page for presets, or to the app's defaults for the advanced choice. Signals from the
 * engine, app and page lead to refresh(), which updates what is there or, when the shape has
 * changed, hands over to buildBody(). Pointers to parts that the current body lacks are null.
 */
#include "Orvane/ui/sound/views/ConsoleEQPanel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/base/QtText.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/ui/kit/ConsoleKeyStyle.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/ConsoleWell.h"
#include "Orvane/ui/kit/FlowRow.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/Readout.h"
#include "Orvane/ui/kit/SectionLabel.h"
#include "Orvane/ui/kit/ToggleKey.h"
#include "Orvane/ui/sound/ConsoleEQ.h"
#include "Orvane/ui/sound/SoundPageModel.h"
#include "Orvane/ui/sound/views/Card.h"
#include "Orvane/ui/sound/views/ConsoleEQControls.h"
#include "Orvane/ui/sound/views/EQCurve.h"
#include "Orvane/ui/sound/views/SoundViewParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

namespace {

ConsoleKeyStyle plainKey(bool amber, bool lit)
{
    return ConsoleKeyStyle{amber ? consoleAmber() : greyWhite(0.28), lit, false, std::nullopt, true};
}

// The body is built again when one of these changes: which body, the band types, the preset.
std::vector<int> shapeOf(EQBody body, const ProcessingChain& chain, int presetsVersion, const std::string& current)
{
    // Gains, frequencies and widths are left out, so dragging one of them doesn't rebuild the
    // control under the mouse. The preset counts because reset values are fixed when a body is
    // built. The list grows with the bands, 4 bands giving 7 numbers and 5 giving 8, so a band
    // added or removed is a change too.
    std::vector<int> shape{int(body), presetsVersion, int(std::hash<std::string>{}(current))};
    for (const auto& b : chain.eqBands)
        shape.push_back(int(b.kind));
    return shape;
}

} // namespace

ConsoleEQPanel::ConsoleEQPanel(SoundPageModel& page, QWidget* parent) : QWidget(parent), page_(page), app_(page.app())
{
    auto* card = new Card;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(sectionLabel(QStringLiteral("Master EQ")));
    presetLabel_ = new Readout({}, false);
    header->addWidget(presetLabel_);
    header->addStretch(1);
    // The advanced choice lives in the app's defaults and not in the chain, so this key calls
    // refresh() itself, while EQ IN changes the chain and leaves that to chainChanged.
    advancedKey_ = new ToggleKey(QStringLiteral("ADVANCED"), false, [this] {
        setEqAdvanced(app_.defaults(), !eqAdvanced(app_.defaults()));
        refresh();
    });
    eqInKey_ = new ToggleKey(QStringLiteral("EQ IN"), true,
                             [this] { setEqIn(ChainAccess::of(app_.engine()), !eqIn(app_.engine().chain())); });
    eqInKey_->setToolTip(QStringLiteral("Take the EQ in or out; the compressor, limiter and master stay in"));
    header->addWidget(advancedKey_);
    header->addWidget(eqInKey_);
    card->add(header);

    // Built-in preset keys.
    auto* presets = new QHBoxLayout;
    presets->setSpacing(8);
    presets->setAlignment(Qt::AlignTop);
    auto* caption = consoleCaption(QStringLiteral("Presets"));
    caption->setContentsMargins(0, 10, 0, 0);
    presets->addWidget(caption, 0, Qt::AlignTop);
    auto* keyHost = new QWidget;
    presetRow_ = new FlowRow(8, 8, keyHost);
    presets->addWidget(keyHost, 1);
    card->add(presets);

    curve_ = new EQCurve(app_.engine().chain());
    curve_->setFixedHeight(150);
    card->add(curve_);

    bodyHolder_ = new QVBoxLayout;
    bodyHolder_->setContentsMargins(0, 0, 0, 0);
    card->add(bodyHolder_);

    connect(&app_.engine(), &PAEngine::chainChanged, this, &ConsoleEQPanel::refresh);
    connect(&app_.engine(), &PAEngine::abBypassChanged, this, &ConsoleEQPanel::refresh);
    // Level changes skip refresh() and touch just the meter. master_ is null while the note is
    // shown, as the note has no master strip.
    connect(&app_.engine(), &PAEngine::meterChanged, this, [this] {
        if (master_)
            master_->refreshMeter();
    });
    connect(&app_, &AppModel::presetNameChanged, this, &ConsoleEQPanel::refresh);
    connect(&page_, &SoundPageModel::presetsChanged, this, &ConsoleEQPanel::refresh);
    refresh();
}

QString ConsoleEQPanel::presetLabelText() const
{
    return presetLabel_->text();
}

// Brings the panel in line with the engine, page and defaults. The header, curve and preset keys
// are brought up to date on each call. The body is updated in place if its shape is the same; if
// not, it is rebuilt from the current chain, which leaves nothing more to update.
void ConsoleEQPanel::refresh()
{
    const ProcessingChain chain = app_.engine().chain();
    const PresetChoice choice = page_.presetChoice();
    const bool advanced = eqAdvanced(app_.defaults());

    presetLabel_->setText(qs(choice.label).toUpper());
    advancedKey_->setOn(advanced);
    advancedKey_->setToolTip(advanced ? QStringLiteral("Back to the seven sliders")
                                      : QStringLiteral("Every band's frequency, width and type, for a sound tech"));
    eqInKey_->setOn(eqIn(chain));
    curve_->setChain(chain);
    curve_->setFaded(app_.engine().abBypass() || chain.eqBypass);
    refreshPresetKeys();

    const EQBody body = eqBodyFor(advanced, chain);
    const auto shape = shapeOf(body, chain, page_.presetsVersion(), app_.presetName());
    if (shape != shape_ || !body_) {
        shape_ = shape;
        buildBody();
        return;
    }
    for (auto* s : sliders_)
        s->refresh();
    for (auto* s : strips_)
        s->refresh();
    // This disables just the sliders or strips; LOW CUT and the master strip lie outside the group
    // and can still be used with the EQ out.
    if (sliderGroup_)
        sliderGroup_->setEnabled(!chain.eqBypass);
    if (lowCutKey_) {
        lowCutKey_->setOn(lowCutOn(chain));
        lowCutText_->setText(qs(lowCutText(chain)));
        lowCutText_->setEnabled(lowCutOn(chain));
    }
    if (master_)
        master_->refresh();
}

// Makes the keys again only when the list of ids has changed, and otherwise just restyles the ones
// there. The first call finds no ids stored and makes them all.
void ConsoleEQPanel::refreshPresetKeys()
{
    const auto keys = orvane::presetKeys(PresetStore::builtInPresets(), app_.presetName(), app_.engine().chain());
    std::vector<std::string> ids;
    for (const auto& k : keys)
        ids.push_back(k.id);
    if (ids != shownKeys_) {
        for (auto* key : presetKeys_) {
            presetRow_->removeWidget(key);
            key->deleteLater();
        }
        presetKeys_.clear();
        const auto builtIns = PresetStore::builtInPresets();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto* key = new ConsoleKey(qs(keys[i].label), plainKey(false, false));
            // keys[i] is paired with builtIns[i], so presetKeys() must keep the order of the
            // presets it is given. The lambda holds its own copy of the preset, as builtIns is
            // gone by the time the key is pressed.
            connect(key, &QAbstractButton::clicked, this, [this, preset = builtIns[i]] { page_.applyPreset(preset); });
            presetRow_->addWidget(key);
            presetKeys_.push_back(key);
        }
        shownKeys_ = ids;
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        presetKeys_[i]->setKeyStyle(plainKey(keys[i].current, keys[i].lit));
}

// Replaces the body with the one that fits the current chain and defaults. The pointers are
// cleared first: each body sets only those for parts it has, and refresh() must not reach into the
// old one.
void ConsoleEQPanel::buildBody()
{
    sliders_.clear();
    strips_.clear();
    sliderGroup_ = nullptr;
    lowCutKey_ = nullptr;
    lowCutText_ = nullptr;
    resetKey_ = nullptr;
    useSlidersKey_ = nullptr;
    master_ = nullptr;
    if (body_) {
        // Later: the press that asked for the new body may still be running in the old one.
        bodyHolder_->removeWidget(body_);
        // Deletion waits for the event loop; hiding keeps the old body from showing beside the new
        // one until then.
        body_->hide();
        body_->deleteLater();
    }
    switch (eqBodyFor(eqAdvanced(app_.defaults()), app_.engine().chain())) {
    case EQBody::graphic:
        body_ = graphicBody();
        break;
    case EQBody::advanced:
        body_ = advancedBody();
        break;
    case EQBody::shapedNote:
        body_ = shapedNote();
        break;
    }
    bodyHolder_->addWidget(body_);
}

// Used by both editing bodies; it sets master_ as well as returning the strip. `engine` is itself
// a reference, so capturing it ties the lambdas to the engine object and not to a local of this
// function. The fader's reset value is the preset's master gain at this moment; a new preset
// brings a new body.
MasterStrip* ConsoleEQPanel::masterStrip()
{
    PAEngine& engine = app_.engine();
    master_ = new MasterStrip([&engine] { return engine.chain(); },
                              [&engine](double v) { setMasterGain(ChainAccess::of(engine), v); },
                              page_.presetChoice().reference.masterGainDB, [&engine] { return engine.meterPeakDB(); });
    return master_;
}

QWidget* ConsoleEQPanel::graphicBody()
{
    PAEngine& engine = app_.engine();
    const ProcessingChain chain = engine.chain();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop);

    // The dB scale.
    auto* scale = new QWidget;
    scale->setFixedSize(30, 256);
    auto* scaleColumn = new QVBoxLayout(scale);
    // The margins leave 256 - 34 - 52 = 170 pixels for the captions, clear of the height taken by
    // the sliders' readouts above and labels below; the equal stretches hold 0 midway.
    scaleColumn->setContentsMargins(0, 34, 0, 52);
    scaleColumn->addWidget(consoleCaption(QStringLiteral("+12")), 0, Qt::AlignRight);
    scaleColumn->addStretch(1);
    scaleColumn->addWidget(consoleCaption(QStringLiteral("0")), 0, Qt::AlignRight);
    scaleColumn->addStretch(1);
    scaleColumn->addWidget(consoleCaption(QStringLiteral("\u221212")), 0, Qt::AlignRight);
    layout->addWidget(scale);

    sliderGroup_ = new QWidget;
    auto* sliders = new QHBoxLayout(sliderGroup_);
    sliders->setContentsMargins(0, 0, 0, 0);
    sliders->setSpacing(0);
    for (int i = 0; i < 7; ++i) {
        auto* slider = new GraphicSlider([&engine, i] { return graphicGain(engine.chain(), i); },
                                         [&engine, i](double v) { setGraphicGain(ChainAccess::of(engine), i, v); },
                                         ProcessingChain::graphicFrequencies[std::size_t(i)],
                                         QString::fromLatin1(graphicWords[std::size_t(i)]));
        sliders_.push_back(slider);
        sliders->addWidget(slider, 1);
    }
    // refresh() returns right after building a body, so the enabled state has to be set here too.
    sliderGroup_->setEnabled(!chain.eqBypass);
    layout->addWidget(sliderGroup_, 7);
    layout->addWidget(verticalDivider());

    // The low cut.
    auto* lowCut = new QWidget;
    lowCut->setFixedWidth(120);
    auto* lowColumn = new QVBoxLayout(lowCut);
    lowColumn->setContentsMargins(0, 20, 0, 0);
    lowColumn->setSpacing(10);
    lowColumn->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lowCutKey_ = new ToggleKey(QStringLiteral("LOW CUT"), lowCutOn(chain),
                               [&engine] { setLowCut(ChainAccess::of(engine), !lowCutOn(engine.chain())); });
    lowCutKey_->setToolTip(
        QStringLiteral("Removes the deep rumble horn and small speakers can't play, which also keeps voices clear"));
    lowCutText_ = new QLabel(qs(lowCutText(chain)));
    lowCutText_->setFont(kitFont(12, QFont::DemiBold, KitFontDesign::monospaced));
    // The label is enabled and disabled just for its colour: alpha 102 of 255 draws it at 40%
    // while the low cut is out.
    lowCutText_->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 184, 77); } QLabel:disabled { color: "
                                              "rgba(255, 184, 77, 102); }"));
    lowCutText_->setEnabled(lowCutOn(chain));
    resetKey_ = new ConsoleKey(QStringLiteral("RESET"), plainKey(false, false));
    resetKey_->setToolTip(QStringLiteral("Put the sliders back to the preset"));
    // The reference is looked up at the press. This key goes back to the preset, where a single
    // slider's own reset goes to 0 dB.
    connect(resetKey_, &QAbstractButton::clicked, this,
            [this] { resetToReference(ChainAccess::of(app_.engine()), page_.presetChoice().reference); });
    lowColumn->addWidget(lowCutKey_, 0, Qt::AlignHCenter);
    lowColumn->addWidget(lowCutText_, 0, Qt::AlignHCenter);
    lowColumn->addWidget(resetKey_, 0, Qt::AlignHCenter);
    layout->addWidget(lowCut);
    layout->addWidget(verticalDivider());
    layout->addSpacing(10);
    layout->addWidget(masterStrip());
    return consoleWell(row, 10);
}

QWidget* ConsoleEQPanel::advancedBody()
{
    PAEngine& engine = app_.engine();
    const ProcessingChain chain = engine.chain();
    const ProcessingChain reference = page_.presetChoice().reference;
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop);
    // The strips share sliderGroup_ with the slider body, so refresh() can disable either one with
    // the same line.
    sliderGroup_ = new QWidget;
    auto* strips = new QHBoxLayout(sliderGroup_);
    strips->setContentsMargins(0, 0, 0, 0);
    strips->setSpacing(0);
    for (std::size_t k = 0; k < chain.eqBands.size(); ++k) {
        auto* strip = new BandStrip(
            [&engine, k] {
                // The number of bands can have fallen since the strip was made, and a replaced
                // strip lives on until the event loop deletes it, so k is checked and a default
                // band is returned past the end.
                const auto& bands = engine.chain().eqBands;
                return k < bands.size() ? bands[k] : ProcessingChain::EQBand{};
            },
            [&engine, k](const ProcessingChain::EQBand& b) { setBand(ChainAccess::of(engine), k, b); },
            referenceBand(reference, k, chain.eqBands[k]));
        strips_.push_back(strip);
        strips->addWidget(strip, 1);
        strips->addWidget(verticalDivider());
    }
    sliderGroup_->setEnabled(!chain.eqBypass);
    layout->addWidget(sliderGroup_, 1);
    layout->addSpacing(10);
    layout->addWidget(masterStrip());
    return consoleWell(row, 10);
}

// Offers two ways on: USE SLIDERS changes the chain, and chainChanged then brings the new body;
// ADVANCED leaves the chain alone and changes the view, so it has to call refresh() itself. No
// slider, strip or master pointer is set here.
QWidget* ConsoleEQPanel::shapedNote()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    auto* symbol = new QLabel;
    symbol->setPixmap(symbolPixmap(QStringLiteral("slider.horizontal.3"), QColor(255, 173, 61), 22));
    layout->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new QLabel(QStringLiteral("This EQ was shaped in Advanced."));
    title->setFont(kitFont(13, QFont::DemiBold));
    texts->addWidget(title);
    texts->addWidget(noteText(QStringLiteral(
        "Use the sliders to switch back: each one starts where the current curve is at its frequency.")));
    layout->addLayout(texts, 1);
    useSlidersKey_ = new ConsoleKey(QStringLiteral("USE SLIDERS"), plainKey(true, true));
    connect(useSlidersKey_, &QAbstractButton::clicked, this, [this] { useSliders(ChainAccess::of(app_.engine())); });
    auto* advanced = new ConsoleKey(QStringLiteral("ADVANCED"), plainKey(false, false));
    connect(advanced, &QAbstractButton::clicked, this, [this] {
        setEqAdvanced(app_.defaults(), true);
        refresh();
    });
    layout->addWidget(useSlidersKey_);
    layout->addWidget(advanced);
    return consoleWell(row, 10);
}

} // namespace orvane
