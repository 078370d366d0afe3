/*
 * Lets the user choose the chime and step the gap, while the values themselves stay in the model.
 * The picker and both buttons write through model_, and AppModel::changed then runs refresh(),
 * which reads the chime, the gap text and the button states back. The picker's bindings capture
 * the card, so they work only while the card lives.
 */
#include "Orvane/ui/sound/views/ChimeGapCard.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/ui/kit/ChimePicker.h"
#include "Orvane/ui/kit/SectionLabel.h"
#include "Orvane/ui/sound/views/PageText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace orvane {

ChimeGapCard::ChimeGapCard(AppModel& app, ChimeSource& chimes, QWidget* parent) : Card(parent), model_(app)
{
    add(sectionLabel(QStringLiteral("Chime and gap")));
    // This choice is the default itself: no default row, and no emergency tones.
    chime_ = new ChimePicker(&chimes,
                             {.title = QStringLiteral("Chime"),
                              .selection = {[this] { return model_.chime(); },
                                            [this](const std::optional<ChimeChoice>& c) { model_.setChime(c); }},
                              .allowsDefault = false,
                              .allowsEmergency = false,
                              .defaultLabel = std::nullopt,
                              .defaultChoice = std::nullopt});
    add(chime_);
    add(captionLabel(QString::fromUtf8(ChimeGapModel::kChimeNote)));
    auto* gapRow = new QHBoxLayout;
    gapLabel_ = new QLabel;
    down_ = new QToolButton;
    down_->setText(QStringLiteral("\u2212"));
    up_ = new QToolButton;
    up_->setText(QStringLiteral("+"));
    gapRow->addWidget(gapLabel_);
    gapRow->addWidget(down_);
    gapRow->addWidget(up_);
    gapRow->addStretch();
    add(gapRow);
    add(captionLabel(QString::fromUtf8(ChimeGapModel::kGapNote)));
    // The clicks don't touch the label: the new gap appears once the app signals the change and
    // refresh() runs.
    connect(down_, &QToolButton::clicked, this, [this] { model_.stepDown(); });
    connect(up_, &QToolButton::clicked, this, [this] { model_.stepUp(); });
    connect(&app, &AppModel::changed, this, &ChimeGapCard::refresh);
    // Gives the label its first text and the buttons their first enabled state, so it has to come
    // after they exist.
    refresh();
}

void ChimeGapCard::refresh()
{
    chime_->refresh();
    gapLabel_->setText(QString::fromStdString(model_.gapLabel()));
    down_->setEnabled(model_.canStepDown());
    up_->setEnabled(model_.canStepUp());
}

} // namespace orvane
