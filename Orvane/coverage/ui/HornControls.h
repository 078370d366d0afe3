#pragma once
// The edits and texts of one horn's controls, shared by the pole editor's rows and the
// inspector's horn cards: the tap menu, the on/off toggle, the aim slider and the typed aim.
// Every change goes through the page's edit runner. Main thread.

#include "Orvane/coverage/ui/CoveragePageModel.h"

namespace orvane {

class HornControls {
public:
    HornControls(CoveragePageModel& page, Live<Horn> horn) : page_(page), horn_(std::move(horn)) { }

    const Live<Horn>& horn() const { return horn_; }
    QString label() const { return QString::fromStdString(horn_->label); }

    // The tap menu: its title ("15 W"), its choices and a choice.
    QString tapTitle() const;
    std::vector<double> taps() const;
    void setTap(double watts);

    // "Turn Horn On" / "Turn Horn Off".
    void setOn(bool on);

    // The slider: the value rounded to a whole degree under the horn's own coalescing key.
    void aimFromSlider(double value);
    // "90° E" beside the card's slider.
    QString aimReadout() const;

    // The row's typed bearing: the aim as a whole number, and Return. A text that is not a
    // finite number changes nothing and answers the current aim's text to put back.
    QString bearingText() const;
    std::optional<QString> commitAim(const QString& text);
    // "° E" beside the row's field.
    QString compassText() const;

private:
    CoveragePageModel& page_;
    Live<Horn> horn_;
};

} // namespace orvane
