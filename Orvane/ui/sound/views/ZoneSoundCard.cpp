#include "Orvane/ui/sound/views/ZoneSoundCard.h"

#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/ui/kit/ConsoleKeyStyle.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/SectionLabel.h"
#include "Orvane/ui/kit/ToggleKey.h"
#include "Orvane/ui/sound/ConsoleEQ.h"
#include "Orvane/ui/sound/views/ChimeChoiceBox.h"
#include "Orvane/ui/sound/views/ConsoleEQControls.h"
#include "Orvane/ui/sound/views/PageText.h"
#include "Orvane/ui/sound/views/SliderRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace orvane {

ZoneSoundCard::ZoneSoundCard(AppModel& app, QWidget* parent) : Card(parent), model_(app)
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

    editor_ = new QWidget;
    auto* column = new QVBoxLayout(editor_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    level_ = new SliderRow(QStringLiteral("Level"),
                           {[this] { return model_.sound().levelDB; }, [this](double v) { model_.setLevel(v); }},
                           {-20, 10}, 0.5, QStringLiteral("%+.1f dB"));
    level_->setToolTip(QStringLiteral(
        "Louder or quieter than the master level, in this zone only. The limiter still holds the ceiling."));
    column->addWidget(level_);
    auto* chimeRow = new QHBoxLayout;
    auto* chimeLabel = new QLabel(QStringLiteral("Chime"));
    chimeLabel->setFixedWidth(90);
    chimeRow->addWidget(chimeLabel);
    chime_ = new ChimeChoiceBox(
        {[this] { return model_.chime(); }, [this](const std::optional<ChimeChoice>& c) { model_.setChime(c); }},
        QString::fromStdString(model_.masterChimeLabel()));
    chime_->setMaximumWidth(320);
    chime_->setToolTip(QStringLiteral("Played before anything in this zone that doesn't choose its own chime"));
    chimeRow->addWidget(chime_);
    chimeRow->addStretch();
    column->addLayout(chimeRow);
    compressor_ = new QCheckBox(QStringLiteral("Compressor"));
    compressor_->setToolTip(QStringLiteral(
        "An extra compressor for this zone, after the master one: evens out the level where it's noisy"));
    column->addWidget(compressor_);
    threshold_ = new SliderRow(
        QStringLiteral("Threshold"),
        {[this] { return model_.sound().compressorThresholdDB; }, [this](double v) { model_.setThreshold(v); }},
        {-40, 0}, 1, QStringLiteral("%.0f dB"));
    column->addWidget(threshold_);
    eq_ = new QCheckBox(QStringLiteral("EQ"));
    eq_->setToolTip(QStringLiteral("Shape this zone's sound for its speakers, on top of the Master EQ"));
    column->addWidget(eq_);

    panel_ = new QWidget;
    auto* strip = new QHBoxLayout(panel_);
    strip->setContentsMargins(0, 10, 0, 10);
    strip->setSpacing(0);
    for (std::size_t i = 0; i < ZoneSoundCardModel::kBands; ++i) {
        auto* slider = new GraphicSlider([this, i] { return model_.sound().eqGains[i]; },
                                         [this, i](double v) { model_.setGain(i, v); },
                                         ProcessingChain::graphicFrequencies[i], QString::fromUtf8(graphicWords[i]));
        sliders_.push_back(slider);
        strip->addWidget(slider, 1);
    }
    auto* keys = new QVBoxLayout;
    keys->setContentsMargins(12, 20, 0, 0);
    keys->setSpacing(10);
    lowCut_ = new ToggleKey(QStringLiteral("LOW CUT"), false, [this] { model_.setLowCut(!model_.sound().lowCut); });
    lowCut_->setToolTip(QStringLiteral("Removes the deep rumble horns and small speakers can't play"));
    flat_ = new ConsoleKey(QStringLiteral("FLAT"), ConsoleKeyStyle{greyWhite(0.28), false});
    flat_->setToolTip(QStringLiteral("All seven sliders back to 0"));
    keys->addWidget(lowCut_);
    keys->addWidget(flat_);
    keys->addStretch();
    strip->addLayout(keys);
    column->addWidget(panel_);
    add(editor_);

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
    connect(&model_, &ZoneSoundCardModel::changed, this, &ZoneSoundCard::refresh);
    refresh();
}

void ZoneSoundCard::refresh()
{
    filling_ = true;
    const auto zone = model_.currentZone();
    zones_->clear();
    for (const auto& z : model_.zones()) {
        zones_->addItem(QString::fromStdString(z.name), z.id);
        if (zone && z.id == zone->id)
            zones_->setCurrentIndex(zones_->count() - 1);
    }
    test_->setVisible(zone.has_value());
    reset_->setVisible(zone.has_value());
    editor_->setVisible(zone.has_value());
    test_->setEnabled(model_.testEnabled());
    test_->setToolTip(QString::fromStdString(model_.testToolTip()));
    reset_->setEnabled(model_.resetEnabled());
    const auto sound = model_.sound();
    level_->refresh();
    chime_->setDefaultLabel(QString::fromStdString(model_.masterChimeLabel()));
    chime_->refresh();
    compressor_->setChecked(sound.compressorOn);
    threshold_->setVisible(sound.compressorOn);
    threshold_->refresh();
    eq_->setChecked(sound.eqOn);
    panel_->setVisible(sound.eqOn);
    for (auto* slider : sliders_)
        slider->refresh();
    lowCut_->setOn(sound.lowCut);
    filling_ = false;
}

} // namespace orvane
