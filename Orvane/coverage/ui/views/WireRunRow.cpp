/*
 * Fills its controls from the wire run once, in the constructor, and from then on only carries
 * edits the other way. Each control's signal goes through write(), which changes the run and
 * reports to `onChange_` if something really changed. A change made to the run elsewhere does not
 * appear here until a new row is built. The context is held by reference and must outlive the row.
 */
#include "Orvane/coverage/ui/views/WireRunRow.h"

#include "Orvane/coverage/ui/PlannerOverlays.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orvane {

WireRunRow::WireRunRow(ModelContext& context, Live<WireRun> run, std::function<void()> onChange,
                       std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), context_(context), run_(std::move(run)), onChange_(std::move(onChange))
{
    setObjectName(QStringLiteral("wireRunRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    zone_ = new QLineEdit(QString::fromStdString(run_->zoneLabel.value_or(std::string{})), this);
    zone_->setPlaceholderText(QStringLiteral("Wire run zone"));
    zone_->setAccessibleName(QStringLiteral("Wire run zone"));
    connect(zone_, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([&](WireRun& r) { r.zoneLabel = zoneLabelFromText(text); }); });
    column->addWidget(zone_);

    gauge_ = new QComboBox(this);
    gauge_->setAccessibleName(QStringLiteral("Gauge"));
    for (const std::int64_t awg : wireGaugeChoices())
        gauge_->addItem(gaugeText(awg), QVariant::fromValue<qlonglong>(awg));
    // A gauge that is not among the choices gives index -1: the box shows no selection and the run
    // keeps its gauge until the user picks one.
    gauge_->setCurrentIndex(gauge_->findData(QVariant::fromValue<qlonglong>(run_->gaugeAWG)));
    // activated comes from the user's choice only, also when the same entry is picked again;
    // write() then finds no difference.
    connect(gauge_, &QComboBox::activated, this, [this](int index) {
        const std::int64_t awg = gauge_->itemData(index).toLongLong();
        write([&](WireRun& r) { r.gaugeAWG = awg; });
    });
    column->addWidget(gauge_);

    drop_ = new QSpinBox(this);
    drop_->setRange(0, 100);
    drop_->setSingleStep(5);
    // Set before the signal is connected, so a stored allowance outside 0 to 100 is only shown at
    // the limit: 120 reads as 100, and the run keeps 120 until the box is changed.
    drop_->setValue(int(run_->dropAllowanceFt));
    showDrop();
    connect(drop_, &QSpinBox::valueChanged, this, [this](int feet) {
        write([&](WireRun& r) { r.dropAllowanceFt = feet; });
        showDrop();
    });
    column->addWidget(drop_);

    future_ = new QCheckBox(QStringLiteral("Future spur (not in this job)"), this);
    future_->setChecked(run_->isFuture);
    connect(future_, &QCheckBox::toggled, this, [this](bool on) { write([&](WireRun& r) { r.isFuture = on; }); });
    column->addWidget(future_);

    delete_ = new QPushButton(QStringLiteral("Delete Wire Run"), this);
    delete_->setFlat(true);
    delete_->setStyleSheet(QStringLiteral("QPushButton { color: rgb(255, 90, 74); }"));
    // The row does not remove the run itself; without a callback the button does nothing.
    connect(delete_, &QPushButton::clicked, this, [onDelete = std::move(onDelete)] {
        if (onDelete)
            onDelete();
    });
    column->addWidget(delete_);
}

template <typename F> void WireRunRow::write(F&& change)
{
    // A copy of the values, not a second handle, so it still holds the old state after the change.
    // Picking gauge 14 on a run that already has 14 leaves both equal, and `onChange_` is not run.
    const WireRun before = *run_;
    context_.modify(run_, std::forward<F>(change));
    if (!(before == *run_) && onChange_)
        onChange_();
}

void WireRunRow::showDrop()
{
    // The stepper reads "Drop at each pole 25 ft": the number between its prefix and suffix.
    drop_->setPrefix(QStringLiteral("Drop at each pole "));
    drop_->setSuffix(QStringLiteral(" ft"));
    // Follows the value, so this has to run again after every change of the box.
    drop_->setAccessibleName(dropAllowanceText(drop_->value()));
}

} // namespace orvane
