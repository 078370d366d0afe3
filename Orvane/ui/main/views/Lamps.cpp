/*
 * Builds the one-line outcome capsule from a text and a tone: lamp, warning triangle for a bad
 * outcome, then the text in capitals. Lamp and text take their colours from two separate maps of
 * the tone. Neither text nor tone is kept, so a changed outcome needs a new pill.
 */
#include "Orvane/ui/main/views/Lamps.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/Lamps.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

QColor OutcomePill::ledColor(LogRow::Tone tone)
{
    switch (tone) {
    case LogRow::Tone::notable:
        return consoleAmber();
    case LogRow::Tone::bad:
        return systemOrange();
    default:
        return Qt::white;
    }
}

// Notable falls to the default here: its lamp is amber, but its text stays white at 75 %.
QColor OutcomePill::textColor(LogRow::Tone tone)
{
    switch (tone) {
    case LogRow::Tone::bad:
        return systemOrange();
    case LogRow::Tone::neutral:
        return withOpacity(Qt::white, 0.45);
    default:
        return withOpacity(Qt::white, 0.75);
    }
}

OutcomePill::OutcomePill(const QString& text, LogRow::Tone tone, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Neutral shares white with the default tones, so the false passed here is what sets its lamp
    // apart.
    layout->addWidget(new LED(ledColor(tone), tone != LogRow::Tone::neutral), 0, Qt::AlignVCenter);
    if (tone == LogRow::Tone::bad) {
        auto* triangle = new QLabel;
        triangle->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), systemOrange(), 9));
        triangle->setObjectName(QStringLiteral("warning"));
        layout->addWidget(triangle, 0, Qt::AlignVCenter);
    }
    auto* label = new QLabel(text.toUpper());
    label->setFont(kitFont(10, QFont::Bold, KitFontDesign::monospaced, 0.5));
    label->setObjectName(QStringLiteral("outcomeText"));
    label->setStyleSheet(QStringLiteral("color: %1").arg(textColor(tone).name(QColor::HexArgb)));
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
}

} // namespace orvane
