/*
 * Shows and edits the compressor part of the engine's chain. The key and the knobs write to the
 * chain, and the engine's chainChanged signal brings refresh(), which reads the state back, so a
 * change made elsewhere shows up the same way. A change of preset replaces the knobs instead,
 * because their reset values are fixed when they are built. The meter and readout stand apart: a
 * timer reads them while the widget is shown.
 */
#include "Orvane/ui/sound/views/CompressorCardView.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/LEDMeter.h"
#include "Orvane/ui/kit/Readout.h"
#include "Orvane/ui/kit/SectionLabel.h"
#include "Orvane/ui/kit/ToggleKey.h"
#include "Orvane/ui/sound/CompressorCard.h"
#include "Orvane/ui/sound/SoundPageModel.h"
#include "Orvane/ui/sound/views/Card.h"
#include "Orvane/ui/sound/views/ConsoleEQControls.h"
#include "Orvane/ui/sound/views/SoundViewParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace orvane {

CompressorCardView::CompressorCardView(SoundPageModel& page, QWidget* parent)
    : QWidget(parent), page_(page), app_(page.app())
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card;
    outer->addWidget(card);

    auto* header = new QHBoxLayout;
    header->addWidget(sectionLabel(QStringLiteral("Compressor")));
    header->addStretch(1);
    compIn_ = new ToggleKey(QStringLiteral("COMP IN"), compressorIn(app_.engine().chain()), [this] {
        setCompressorIn(ChainAccess::of(app_.engine()), !compressorIn(app_.engine().chain()));
    });
    header->addWidget(compIn_);
    card->add(header);

    knobRow_ = new QWidget;
    new QHBoxLayout(knobRow_);
    knobRow_->layout()->setContentsMargins(0, 0, 0, 0);
    knobRow_->layout()->setSpacing(0);
    card->add(knobRow_);
    // The row needs its layout before this call, since buildKnobs() adds the cells to it.
    buildKnobs();

    auto* reduction = new QHBoxLayout;
    reduction->setSpacing(10);
    reduction->addWidget(consoleCaption(QStringLiteral("Gain reduction")));
    meter_ = new LEDMeter(-60, kGainReductionSegments, consoleAmber(), false);
    reduction->addWidget(meter_);
    reduction->addStretch(1);
    // The qualified name is needed: inside the class, the member gainReductionText() hides the
    // free function.
    readout_ = new Readout(QString::fromStdString(orvane::gainReductionText(0)), false);
    reduction->addWidget(readout_);
    card->add(reduction);

    reduction_ = [this] { return app_.engine().compressionAmount(); };
    poll_ = new QTimer(this);
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, &CompressorCardView::pollGainReduction);

    connect(&app_.engine(), &PAEngine::chainChanged, this, &CompressorCardView::refresh);
    connect(&app_, &AppModel::presetNameChanged, this, &CompressorCardView::buildKnobs);
    connect(&page_, &SoundPageModel::presetsChanged, this, &CompressorCardView::buildKnobs);
    refresh();
}

void CompressorCardView::buildKnobs()
{
    // The reset values come from the current preset, so the knobs follow it.
    for (auto* k : knobs_) {
        // The cell leaves the layout at once but is deleted later, from the event loop, so code of
        // the old knob still on the stack can finish.
        knobRow_->layout()->removeWidget(k);
        k->deleteLater();
    }
    knobs_.clear();
    for (auto& spec : compressorKnobs(ChainAccess::of(app_.engine()), page_.presetChoice().reference)) {
        auto* cell = new KnobCell(std::move(spec));
        knobs_.push_back(cell);
        // Joining the row gives the cell its parent and the row's enabled state, so new knobs are
        // inert too while the compressor is out.
        knobRow_->layout()->addWidget(cell);
    }
}

void CompressorCardView::refresh()
{
    const bool on = compressorIn(app_.engine().chain());
    compIn_->setOn(on);
    knobRow_->setEnabled(on);
    for (auto* k : knobs_)
        k->refresh();
}

void CompressorCardView::pollGainReduction()
{
    const float g = reduction_();
    meter_->setLevel(gainReductionMeterLevel(g));
    readout_->setText(QString::fromStdString(orvane::gainReductionText(g)));
}

QString CompressorCardView::gainReductionText() const
{
    return readout_->text();
}

float CompressorCardView::meterLevel() const
{
    return meter_->level();
}

void CompressorCardView::showEvent(QShowEvent* event)
{
    // Read once straight away, or the meter would show its old level for up to 100 ms until the
    // first tick.
    pollGainReduction();
    poll_->start();
    QWidget::showEvent(event);
}

void CompressorCardView::hideEvent(QHideEvent* event)
{
    poll_->stop();
    QWidget::hideEvent(event);
}

} // namespace orvane
