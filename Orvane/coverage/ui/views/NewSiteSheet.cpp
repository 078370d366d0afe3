/*
 * Builds the dialog that collects a name, a place and a size and shows how the making of the map
 * goes. Edits are written straight into the model, and the buttons only call the model; its
 * changed signal comes back to refresh(), which sets what is enabled and visible. The dialog keeps
 * a reference to the model, so the model must outlive it.
 */
#include "Orvane/coverage/ui/views/NewSiteSheet.h"

#include "Orvane/coverage/ui/views/PlannerLook.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orvane {

NewSiteSheet::NewSiteSheet(NewSiteSheetModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setWindowTitle(QStringLiteral("New Venue Map"));
    setPalette(plannerPalette());
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("New Venue Map"), this);
    QFont big = title->font();
    big.setPointSizeF(17);
    big.setBold(true);
    title->setFont(big);
    column->addWidget(title);

    name_ = new QLineEdit(model_.name, this);
    name_->setPlaceholderText(QStringLiteral("Name (e.g. Rido Dodevo Vezizoze)"));
    // textEdited fires for typing only, not for setText(), so filling the field from code would
    // not reach the model.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.name = text; });
    column->addWidget(name_);
    place_ = new QLineEdit(model_.place, this);
    place_->setPlaceholderText(QStringLiteral("Where: a town or address, or latitude, longitude"));
    connect(place_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.place = text;
        // The edit may change what canCreate() answers, so the Create button is brought up to date
        // with each keystroke.
        refresh();
    });
    column->addWidget(place_);
    auto* size = new QHBoxLayout;
    // Makes one side's spin box; the member pointer tells it which of the model's sides to write,
    // so both boxes share this code. The value is set before the signal is connected, so building
    // the sheet never writes to the model.
    auto stepper = [this](const QString& prefix, double value, double NewSiteSheetModel::*field) {
        auto* box = new QSpinBox(this);
        box->setRange(int(NewSiteSheetModel::kMinSide), int(NewSiteSheetModel::kMaxSide));
        box->setSingleStep(int(NewSiteSheetModel::kSideStep));
        box->setPrefix(prefix);
        box->setSuffix(QStringLiteral(" m"));
        box->setValue(int(value));
        connect(box, &QSpinBox::valueChanged, this, [this, field](int v) { model_.*field = v; });
        return box;
    };
    width_ = stepper(QStringLiteral("East–west "), model_.width, &NewSiteSheetModel::width);
    height_ = stepper(QStringLiteral("North–south "), model_.height, &NewSiteSheetModel::height);
    size->addWidget(width_);
    size->addWidget(height_);
    size->addStretch(1);
    column->addLayout(size);
    column->addWidget(secondaryLabel(NewSiteSheetModel::sourcesText(), false, this));

    progressBox_ = new QWidget(this);
    auto* progressColumn = new QVBoxLayout(progressBox_);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(6);
    progress_ = new QProgressBar(progressBox_);
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progressColumn->addWidget(progress_);
    stepText_ = secondaryLabel(QString(), true, progressBox_);
    stepText_->setFont(kitFont(12, QFont::Normal, KitFontDesign::monospaced));
    progressColumn->addWidget(stepText_);
    column->addWidget(progressBox_);
    problem_ = secondaryLabel(QString(), true, this);
    column->addWidget(problem_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    // Only tells the model: on this path the dialog closes when closeRequested arrives.
    connect(cancel_, &QPushButton::clicked, this, [this] { model_.cancel(); });
    create_ = new QPushButton(QStringLiteral("Create"), this);
    create_->setDefault(true);
    connect(create_, &QPushButton::clicked, this, [this] { model_.create(); });
    buttons->addWidget(cancel_);
    buttons->addWidget(create_);
    column->addLayout(buttons);

    connect(&model_, &NewSiteSheetModel::changed, this, &NewSiteSheet::refresh);
    // A close asked for by the model ends the dialog as accepted; reject() is the path for Escape
    // and the window's close button.
    connect(&model_, &NewSiteSheetModel::closeRequested, this, &QDialog::accept);
    refresh();
}

void NewSiteSheet::refresh()
{
    const bool working = model_.working();
    // The list's type is spelled out because the fields are of different widget classes and no
    // common type could be deduced.
    for (QWidget* field : std::initializer_list<QWidget*>{name_, place_, width_, height_})
        field->setEnabled(!working);
    create_->setEnabled(model_.canCreate());
    progressBox_->setVisible(model_.step().has_value());
    if (const auto& step = model_.step()) {
        // The bar runs to 1000 for finer steps than percent: a fraction of 0.257 shows as 257.
        progress_->setValue(int(1000 * MapBuildProgress::fraction(*step)));
        stepText_->setText(MapBuildProgress::stageText(*step));
    }
    problem_->setVisible(model_.problem().has_value());
    problem_->setText(model_.problem().value_or(QString()));
    // The progress and problem rows come and go, so the height is fitted again; the width stays
    // fixed.
    adjustSize();
}

} // namespace orvane

namespace orvane {

void NewSiteSheet::reject()
{
    // The model hears of the cancelling before the dialog closes, so closing the window does not
    // leave its work running unannounced.
    model_.cancel();
    QDialog::reject();
}

} // namespace orvane
