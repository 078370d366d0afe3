/*
 * Shows one adjustable number as a title, a fader and a readout, all working on a binding to a
 * value kept elsewhere. Moving the fader writes through the binding, renews the readout and passes
 * the signal on. A change made from outside isn't noticed, so the owner has to call refresh().
 */
#include "Orvane/ui/sound/views/SliderRow.h"

#include "Orvane/ui/kit/Faders.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/Readout.h"

#include <QHBoxLayout>
#include <QLabel>

#include <fmt/printf.h>

namespace orvane {

QString formatSliderValue(const QString& format, double value)
{
    // {fmt}'s printf: the same digits as printf, without the desktop's decimal comma.
    return QString::fromStdString(fmt::sprintf(format.toStdString(), value));
}

SliderRow::SliderRow(const QString& title, Binding<double> value, ValueRange range, double step, QString format,
                     QWidget* parent)
    : QWidget(parent), value_(value), format_(std::move(format))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto* label = new QLabel(title.toUpper());
    label->setFont(kitFont(10, QFont::Bold, KitFontDesign::standard, 1.2));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.42f));
    label->setPalette(pal);
    // A 100-point box; a longer title ("MONITOR LEVEL") widens it rather than being cut.
    label->setMinimumWidth(100);
    // Fixed holds the label at its preferred width, so the fader takes all the spare room.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(label);

    fader_ = new ConsoleFader(value_, range, step, 16);
    // Keeps the title as it was given; only the visible label is in capitals.
    fader_->setAccessibleName(title);
    row->addWidget(fader_, 1);

    readout_ = new Readout(readoutText(), false);
    // A fixed width keeps the fader's length steady while the number of digits changes.
    readout_->setFixedWidth(78);
    row->addWidget(readout_, 0, Qt::AlignRight | Qt::AlignVCenter);

    // The readout asks the binding and not the signal's value, so it shows what the owner kept,
    // for instance after rounding to a step.
    connect(fader_, &ConsoleFader::valueWritten, this, [this](double v) {
        readout_->setText(readoutText());
        emit valueWritten(v);
    });
}

QString SliderRow::readoutText() const
{
    return formatSliderValue(format_, value_.get());
}

// Only redraws from the binding. It emits no valueWritten, so calling it from a change handler
// starts no loop.
void SliderRow::refresh()
{
    readout_->setText(readoutText());
    fader_->update();
}

} // namespace orvane
