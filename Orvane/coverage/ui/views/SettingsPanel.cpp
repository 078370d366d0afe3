/*
 * Lays out one slider row for each entry of the model's slider list, plus the snap option and the
 * reset button. Moving a control writes to `model_` only; the value labels change when refresh()
 * is called, which reads the model back into every row.
 */
#include "Orvane/coverage/ui/views/SettingsPanel.h"

#include "Orvane/coverage/ui/views/PlannerLook.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

SettingsPanel::SettingsPanel(CoveragePageModel& page, QWidget* parent) : QWidget(parent), model_(page)
{
    setFixedWidth(340);
    setPalette(plannerPalette());
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(sectionLabel(SettingsPanelModel::heading(), this));
    for (const auto& spec : SettingsPanelModel::sliders()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(2);
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(QString::fromUtf8(spec.title), this));
        line->addStretch(1);
        auto* value = new QLabel(this);
        value->setFont(kitFont(12, QFont::Normal, KitFontDesign::monospaced));
        line->addWidget(value);
        block->addLayout(line);
        // The slider counts steps from the minimum.
        auto* slider = new QSlider(Qt::Horizontal, this);
        // Rounded because the division can fall just short: a span of 0.3 in steps of 0.1 gives
        // 2.9999…, which a plain cast would cut to 2 steps instead of 3.
        slider->setRange(0, int(std::lround((spec.maximum - spec.minimum) / spec.step)));
        slider->setAccessibleName(QString::fromUtf8(spec.title));
        // Turns the step count back into a value: with a minimum of 2 and a step of 0.5, position
        // 3 sets 3.5.
        connect(slider, &QSlider::valueChanged, this,
                [this, spec](int steps) { model_.set(spec.setting, spec.minimum + steps * spec.step); });
        block->addWidget(slider);
        column->addLayout(block);
        rows_.push_back({spec.setting, value, slider});
    }
    auto* options = new QHBoxLayout;
    snap_ = new QCheckBox(QStringLiteral("Snap aim to street"), this);
    snap_->setToolTip(QStringLiteral("When you let go of a horn's arrow, line the aim up with the nearest street"));
    connect(snap_, &QCheckBox::toggled, this, [this](bool on) { model_.setSnapAim(on); });
    options->addWidget(snap_);
    options->addStretch(1);
    auto* reset = new QPushButton(QStringLiteral("Reset Settings"), this);
    reset->setToolTip(SettingsPanelModel::resetHelp());
    connect(reset, &QPushButton::clicked, this, [this] { model_.resetSettings(); });
    options->addWidget(reset);
    column->addLayout(options);
    refresh();
}

void SettingsPanel::refresh()
{
    for (const Row& row : rows_) {
        // The setting's number serves as the index, so sliders() must list its entries in the
        // order of the Setting values.
        const auto& spec = SettingsPanelModel::sliders()[std::size_t(row.setting)];
        row.value->setText(model_.valueText(row.setting));
        // Without this, a value between two steps would be overwritten by its rounded form: with a
        // minimum of 0 and a step of 0.5, 3.2 shows at position 6, which would be written back as
        // 3.0.
        const QSignalBlocker block(row.slider);
        const double v = model_.value(row.setting);
        // A value that is not finite has no position, so the slider stays where it was. A held
        // slider is not moved under the pointer either; its label is still updated above.
        if (std::isfinite(v) && !row.slider->isSliderDown())
            row.slider->setValue(int(std::lround((v - spec.minimum) / spec.step)));
    }
    const QSignalBlocker block(snap_);
    snap_->setChecked(model_.snapAim());
}

} // namespace orvane
