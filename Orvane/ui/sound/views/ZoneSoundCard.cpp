/*
 * Builds the editor for one zone's sound and keeps it in step with its model. Controls send their
 * changes to the model, whose changed signal runs refresh, and refresh writes the whole state back
 * into the controls. Since setting a checkbox or slider from code also fires its signal, filling_
 * marks that time and the handlers of those controls then store nothing. The zone list needs no
 * such guard, as it listens only to choices made by the operator.
 */
#include "Orvane/ui/sound/views/ZoneSoundCard.h"

#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/ui/kit/ChimePicker.h"
#include "Orvane/ui/kit/ConsoleKeyStyle.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/ConsoleWell.h"
#include "Orvane/ui/kit/Readout.h"
#include "Orvane/ui/kit/SectionLabel.h"
#include "Orvane/ui/kit/ToggleKey.h"
#include "Orvane/ui/sound/ConsoleEQ.h"
#include "Orvane/ui/sound/views/ConsoleEQControls.h"
#include "Orvane/ui/sound/views/PageText.h"
#include "Orvane/ui/sound/views/SoundViewParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// The slider position of a value: whole steps of `scale` per unit, held to the slider's range
// (a value that is not a number at its low end).
int sliderPosition(const QSlider& slider, double value, double scale)
{
    // Infinities go to the end they point at, so +∞ gives the maximum. NaN has to be caught here
    // because it compares false with both bounds: std::clamp would pass it on, and std::lround has
    // no defined result for it.
    if (!std::isfinite(value))
        return std::isnan(value) || value < 0 ? slider.minimum() : slider.maximum();
    // With the level slider (−40 to 20, scale 2), −3.3 dB becomes −6.6 and rounds to −7, which is
    // −3.5 dB; 15 dB becomes 30 and is held at 20, which is 10 dB. Clamping while still a double
    // keeps a huge value from overflowing the integer.
    return static_cast<int>(std::lround(std::clamp(value * scale, double(slider.minimum()), double(slider.maximum()))));
}

// A standard horizontal slider over whole steps of a range, at most `maxWidth` wide.
QSlider* stepSlider(int lowSteps, int highSteps, int maxWidth)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(lowSteps, highSteps);
    // Arrow keys and page steps both move one position. Qt's default page step of 10 would jump 5
    // dB on the level slider.
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setMaximumWidth(maxWidth);
    return slider;
}

QLabel* leadingLabel(const QString& text, int width)
{
    auto* label = new QLabel(text);
    // The fixed width lines up the controls of the rows that use this label.
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

} // namespace

ZoneSoundCard::ZoneSoundCard(AppModel& app, ChimeSource& chimes, QWidget* parent) : Card(parent), model_(app)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(sectionLabel(QStringLiteral("Zones")));
    header->addStretch();
    test_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaVolume), QStringLiteral("Test"));
    reset_ = new QPushButton(QStringLiteral("Reset Zone"));
    reset_->setToolTip(QStringLiteral("Back to no adjustments: the master sound and chime"));
    header->addWidget(test_);
    header->addWidget(reset_);
    add(header);
    add(captionLabel(QString::fromUtf8(ZoneSoundCardModel::kDescription)));
    auto* menuRow = new QHBoxLayout;
    menuRow->addWidget(new QLabel(QStringLiteral("Zone")));
    zones_ = new QComboBox;
    menuRow->addWidget(zones_);
    menuRow->addStretch();
    add(menuRow);

    // Everything that edits a zone sits inside this one widget, so refresh can hide it all with a
    // single call when there is no zone.
    editor_ = new QWidget;
    auto* column = new QVBoxLayout(editor_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Level: −20 … +10 dB in 0.5 dB steps.
    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(12);
    levelRow->addWidget(leadingLabel(QStringLiteral("Level"), 90));
    level_ = stepSlider(-40, 20, 320);
    level_->setAccessibleName(QStringLiteral("Level"));
    levelRow->addWidget(level_, 1);
    // Two readouts share one place, a plain one and a dimmed one whose text stays fixed. Refresh
    // shows exactly one of them.
    levelText_ = new Readout({}, false);
    levelZero_ = new Readout(QString::fromStdString(ZoneSoundCardModel::levelReadout(0).first), true);
    levelRow->addWidget(levelText_);
    levelRow->addWidget(levelZero_);
    levelRow->addStretch();
    // The row gets a widget of its own so that the tooltip covers the label, slider and readouts
    // alike.
    auto* levelBox = new QWidget;
    levelBox->setLayout(levelRow);
    levelRow->setContentsMargins(0, 0, 0, 0);
    levelBox->setToolTip(QStringLiteral(
        "Louder or quieter than the master level, in this zone only. The limiter still holds the ceiling."));
    column->addWidget(levelBox);

    auto* chimeBox = new QWidget;
    auto* chimeRow = new QHBoxLayout(chimeBox);
    chimeRow->setContentsMargins(0, 0, 0, 0);
    chimeRow->setSpacing(12);
    chimeRow->addWidget(leadingLabel(QStringLiteral("Chime"), 90));
    // The picker reads and stores the choice through the model, so it follows the selected zone.
    // An empty choice stands for the default, whose label refresh updates along with the rest.
    chime_ = new ChimePicker(&chimes,
                             {.title = {},
                              .selection = {[this] { return model_.chime(); },
                                            [this](const std::optional<ChimeChoice>& c) { model_.setChime(c); }},
                              .allowsDefault = true,
                              .allowsEmergency = false,
                              .defaultLabel = QString::fromStdString(model_.masterChimeLabel()),
                              .defaultChoice = std::nullopt});
    chime_->setMaximumWidth(320);
    // The row's own "Chime" stands for the picker's label, which is hidden.
    for (auto* label : chime_->findChildren<QLabel*>())
        if (label->buddy() == chime_->comboBox())
            label->hide();
    chimeRow->addWidget(chime_, 1);
    chimeRow->addStretch();
    chimeBox->setToolTip(QStringLiteral("Played before anything in this zone that doesn't choose its own chime"));
    column->addWidget(chimeBox);

    // Compressor, and while it is in its threshold: −40 … 0 dB in 1 dB steps.
    auto* compressorBox = new QWidget;
    auto* compressorRow = new QHBoxLayout(compressorBox);
    compressorRow->setContentsMargins(0, 0, 0, 0);
    compressorRow->setSpacing(12);
    compressor_ = new QCheckBox(QStringLiteral("Compressor"));
    compressor_->setFixedWidth(140);
    compressorRow->addWidget(compressor_);
    // The threshold controls have their own container, so they can be hidden together while the
    // checkbox stays in place.
    thresholdRow_ = new QWidget;
    auto* thresholdRow = new QHBoxLayout(thresholdRow_);
    thresholdRow->setContentsMargins(0, 0, 0, 0);
    thresholdRow->setSpacing(12);
    thresholdRow->addWidget(new QLabel(QStringLiteral("Threshold")));
    threshold_ = stepSlider(-40, 0, 200);
    threshold_->setAccessibleName(QStringLiteral("Threshold"));
    thresholdRow->addWidget(threshold_, 1);
    thresholdReadout_ = new Readout({}, false);
    thresholdRow->addWidget(thresholdReadout_);
    compressorRow->addWidget(thresholdRow_);
    compressorRow->addStretch();
    compressorBox->setToolTip(QStringLiteral(
        "An extra compressor for this zone, after the master one: evens out the level where it's noisy"));
    column->addWidget(compressorBox);
    eq_ = new QCheckBox(QStringLiteral("EQ"));
    eq_->setToolTip(QStringLiteral("Shape this zone's sound for its speakers, on top of the Master EQ"));
    column->addWidget(eq_);

    auto* stripRow = new QWidget;
    auto* strip = new QHBoxLayout(stripRow);
    strip->setContentsMargins(0, 10, 0, 10);
    strip->setSpacing(0);
    strip->setAlignment(Qt::AlignTop);
    // Each slider captures its band index by value and asks the model for the current sound on
    // every read. Selecting another zone therefore needs only a refresh, not new sliders. The
    // frequencies and words are indexed by the same band, so both tables must cover kBands entries
    // in the same order.
    for (std::size_t i = 0; i < ZoneSoundCardModel::kBands; ++i) {
        auto* slider = new GraphicSlider([this, i] { return model_.sound().eqGains[i]; },
                                         [this, i](double v) { model_.setGain(i, v); },
                                         ProcessingChain::graphicFrequencies[i], QString::fromUtf8(graphicWords[i]));
        sliders_.push_back(slider);
        strip->addWidget(slider, 1);
    }
    strip->addWidget(verticalDivider());
    auto* keyColumn = new QWidget;
    keyColumn->setFixedWidth(110);
    auto* keys = new QVBoxLayout(keyColumn);
    keys->setContentsMargins(0, 20, 0, 0);
    keys->setSpacing(10);
    keys->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A click stores the opposite of the model's value, not of the key's look. The key is lit by
    // refresh through setOn.
    lowCut_ = new ToggleKey(QStringLiteral("LOW CUT"), false, [this] { model_.setLowCut(!model_.sound().lowCut); });
    lowCut_->setToolTip(QStringLiteral("Removes the deep rumble horns and small speakers can't play"));
    flat_ = new ConsoleKey(QStringLiteral("FLAT"), ConsoleKeyStyle{greyWhite(0.28), false});
    flat_->setToolTip(QStringLiteral("All seven sliders back to 0"));
    keys->addWidget(lowCut_, 0, Qt::AlignHCenter);
    keys->addWidget(flat_, 0, Qt::AlignHCenter);
    keys->addStretch();
    strip->addWidget(keyColumn);
    // The well wraps the whole strip, so hiding panel_ takes the sliders, LOW CUT and FLAT away
    // together when the EQ is off.
    panel_ = consoleWell(stripRow, 10);
    column->addWidget(panel_);
    add(editor_);

    // activated fires only when the operator picks an entry, so clearing and refilling the list in
    // refresh selects nothing in the model. The id comes from the item's data, so zones with equal
    // names stay distinct.
    connect(zones_, &QComboBox::activated, this,
            [this](int index) { model_.select(zones_->itemData(index).toUuid()); });
    connect(test_, &QPushButton::clicked, this, [this] { model_.playTest(); });
    connect(reset_, &QPushButton::clicked, this, [this] { model_.reset(); });
    connect(compressor_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            model_.setCompressorOn(on);
    });
    connect(eq_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            model_.setEqOn(on);
    });
    connect(flat_, &ConsoleKey::clicked, this, [this] { model_.flat(); });
    // Dividing by 2.0 rather than 2 keeps the half steps: position −7 gives −3.5 dB, where integer
    // division would give −3.
    connect(level_, &QSlider::valueChanged, this, [this](int halfDB) {
        if (!filling_)
            model_.setLevel(halfDB / 2.0);
    });
    connect(threshold_, &QSlider::valueChanged, this, [this](int db) {
        if (!filling_)
            model_.setThreshold(db);
    });
    // Connected before the first fill, which is called by hand because the model has not yet
    // signalled a change to this card.
    connect(&model_, &ZoneSoundCardModel::changed, this, &ZoneSoundCard::refresh);
    refresh();
}

Readout* ZoneSoundCard::levelReadout() const
{
    return levelReadoutDimmed() ? levelZero_ : levelText_;
}

bool ZoneSoundCard::levelReadoutDimmed() const
{
    // isHidden reports the state set on the readout itself. isVisible would also be false whenever
    // the card is off screen, and would give the wrong readout then.
    return !levelZero_->isHidden();
}

void ZoneSoundCard::refresh()
{
    // Without this flag, showing a value would store its rounded form: a level of −3.3 dB would
    // move the slider to −7 and come back as −3.5. The flag is cleared on the last line, so a
    // return added in between must clear it too.
    filling_ = true;
    const auto zone = model_.currentZone();
    zones_->clear();
    for (const auto& z : model_.zones()) {
        zones_->addItem(QString::fromStdString(z.name), z.id);
        if (zone && z.id == zone->id)
            zones_->setCurrentIndex(zones_->count() - 1);
    }
    // Without a zone the test, reset and editor widgets are hidden, but the lines below still run,
    // so the model must be able to give a sound in that case.
    test_->setVisible(zone.has_value());
    reset_->setVisible(zone.has_value());
    editor_->setVisible(zone.has_value());
    test_->setEnabled(model_.testEnabled());
    test_->setToolTip(QString::fromStdString(model_.testToolTip()));
    reset_->setEnabled(model_.resetEnabled());
    const auto sound = model_.sound();
    // A level stored off the half-decibel grid shows at its nearest step; its readout as stored.
    level_->setValue(sliderPosition(*level_, sound.levelDB, 2));
    const auto [levelText, dim] = ZoneSoundCardModel::levelReadout(sound.levelDB);
    levelText_->setText(QString::fromStdString(levelText));
    levelText_->setVisible(!dim);
    levelZero_->setVisible(dim);
    chime_->setDefaultLabel(QString::fromStdString(model_.masterChimeLabel()));
    chime_->refresh();
    compressor_->setChecked(sound.compressorOn);
    // The threshold is filled even while its row is hidden, so it is already right when the
    // compressor is switched on.
    thresholdRow_->setVisible(sound.compressorOn);
    threshold_->setValue(sliderPosition(*threshold_, sound.compressorThresholdDB, 1));
    thresholdReadout_->setText(
        QString::fromStdString(ZoneSoundCardModel::thresholdReadout(sound.compressorThresholdDB)));
    eq_->setChecked(sound.eqOn);
    panel_->setVisible(sound.eqOn);
    // The band sliders fetch their gains through the getters given at construction, so no values
    // are passed here.
    for (auto* slider : sliders_)
        slider->refresh();
    lowCut_->setOn(sound.lowCut);
    filling_ = false;
}

} // namespace orvane
