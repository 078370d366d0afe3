#pragma once
// The site and horn settings: seven site-wide sliders read from the first pole or horn and
// written to every pole, every horn or the one shared horn model, the "Snap aim to street"
// option and Reset Settings. Every change goes through the page's edit runner. Main thread.

#include "Orvane/coverage/ui/CoveragePageModel.h"

#include <array>

namespace orvane {

class SettingsPanelModel {
public:
    enum class Setting { ambient, sensitivity, mountHeight, downtilt, hCoverage, vCoverage, buildingLoss };
    struct Slider {
        Setting setting;
        const char* title;
        double minimum, maximum, step;
        const char* unit;
        bool negative;
        const char* actionName;
        const char* key;
    };
    static const std::array<Slider, 7>& sliders();

    explicit SettingsPanelModel(CoveragePageModel& page) : page_(page) { }

    static QString heading() { return QStringLiteral("Site & horn settings"); }
    double value(Setting setting) const;
    // "72 dB", "10°", "−12 dB".
    QString valueText(Setting setting) const;
    void set(Setting setting, double value);

    bool snapAim() const { return page_.snapAim(); }
    void setSnapAim(bool on) { page_.setSnapAim(on); }

    // Crowd noise 72 dB, 108 dB, 20 ft, 10°, 90° by 60°, 12 dB behind buildings; one step.
    void resetSettings();
    static QString resetHelp();

private:
    CoveragePageModel& page_;
};

} // namespace orvane
