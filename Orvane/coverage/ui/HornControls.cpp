/*
 * Turns one horn's controls into named commits on the page and formats its values for display.
 * Each edit modifies the horn inside the commit's callback, and the two aim edits also set the
 * page's selection before they commit.
 */
#include "Orvane/coverage/ui/HornControls.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/TextRules.h"
#include "Orvane/coverage/ui/PlaceSearch.h"
#include "Orvane/coverage/ui/PlannerText.h"

#include <cmath>

namespace orvane {

QString HornControls::tapTitle() const
{
    return tapWattsText(horn_->tapW) + QStringLiteral(" W");
}

std::vector<double> HornControls::taps() const
{
    return tapChoices(page_.host().context(), *horn_);
}

void HornControls::setTap(double watts)
{
    page_.commit("Change Tap", std::nullopt,
                 [&] { page_.host().context().modify(horn_, [&](Horn& h) { h.tapW = watts; }); });
}

void HornControls::setOn(bool on)
{
    page_.commit(on ? "Turn Horn On" : "Turn Horn Off", std::nullopt,
                 [&] { page_.host().context().modify(horn_, [&](Horn& h) { h.isOn = on; }); });
}

void HornControls::aimFromSlider(double value)
{
    if (page_.selection().horn != horn_->id)
        page_.setSelection({horn_->pole, horn_->id});
    // The key contains the horn's id, so drags on two horns never share one. A slider value of
    // 89.6 is stored as 90.
    page_.commit("Aim Horn", uuidKey("aim-", horn_->id),
                 [&] { page_.host().context().modify(horn_, [&](Horn& h) { h.aimDeg = roundHalfAway(value); }); });
}

QString HornControls::aimReadout() const
{
    return wholeNumberText(roundHalfAway(horn_->aimDeg)) + QStringLiteral("° ") + compassPoint(horn_->aimDeg);
}

// Drops the fraction where aimReadout() rounds: an aim of 89.7 reads 89 here and 90 there. An aim
// that is not finite gives an empty text.
QString HornControls::bearingText() const
{
    return std::isfinite(horn_->aimDeg) ? wholeNumberText(std::trunc(horn_->aimDeg)) : QString();
}

// None means the text was accepted; a returned text is what the field should show again. Empty
// input fails the conversion and takes that path too.
std::optional<QString> HornControls::commitAim(const QString& text)
{
    bool ok = false;
    const double typed = trimBlanks(text).toDouble(&ok);
    // "inf" and "nan" read as numbers but are no bearing.
    if (!ok || !std::isfinite(typed))
        return bearingText();
    page_.setSelection({page_.selection().pole, horn_->id});
    page_.commit("Aim Horn", std::nullopt, [&] {
        page_.host().context().modify(horn_, [&](Horn& h) { h.aimDeg = normalizedWholeDegrees(typed); });
    });
    return std::nullopt;
}

QString HornControls::compassText() const
{
    return QStringLiteral("° ") + compassPoint(horn_->aimDeg);
}

} // namespace orvane
