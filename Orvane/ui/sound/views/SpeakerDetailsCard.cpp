/*
 * Shows two read-only texts from a model the card owns, under a toggle that folds them away. The
 * model's changed signal runs refresh(), which fills both labels whether or not the body is open,
 * so unfolding only has to show it.
 */
#include "Orvane/ui/sound/views/SpeakerDetailsCard.h"

#include "Orvane/ui/sound/SpeakersPageModel.h"
#include "Orvane/ui/sound/views/PageText.h"

#include <QFormLayout>
#include <QLabel>
#include <QToolButton>

namespace orvane {

SpeakerDetailsCard::SpeakerDetailsCard(AppModel& app, QWidget* parent)
    : Card(parent), model_(std::make_unique<SpeakersPageModel>(app))
{
    toggle_ = new QToolButton;
    toggle_->setText(QStringLiteral("Details"));
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    makeLightText(toggle_);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    add(toggle_);
    body_ = new QWidget;
    auto* form = new QFormLayout(body_);
    form->setContentsMargins(0, 6, 0, 0);
    form->setVerticalSpacing(8);
    rate_ = new QLabel;
    ceiling_ = new QLabel;
    form->addRow(QStringLiteral("Sample rate"), rate_);
    form->addRow(QStringLiteral("Limiter ceiling"), ceiling_);
    body_->hide();
    add(body_);
    connect(toggle_, &QToolButton::toggled, this, [this](bool open) {
        toggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        body_->setVisible(open);
    });
    connect(model_.get(), &SpeakersPageModel::changed, this, &SpeakerDetailsCard::refresh);
    // Fills the labels now; otherwise they would stay empty until the model first reports a
    // change.
    refresh();
}

// Defined here because unique_ptr needs the complete SpeakersPageModel to delete it, and the
// header only forward-declares that type.
SpeakerDetailsCard::~SpeakerDetailsCard() = default;

void SpeakerDetailsCard::refresh()
{
    rate_->setText(QString::fromStdString(model_->sampleRateText()));
    ceiling_->setText(QString::fromStdString(model_->limiterCeilingText()));
}

} // namespace orvane
