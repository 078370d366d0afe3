/*
 * Reads and writes the seven site-wide settings behind a panel of sliders. A fixed table describes
 * the sliders, and value() and set() switch over the same enum to reach the place where a setting
 * lives: the site itself for crowd noise and building loss, the shared horn model for sensitivity
 * and both coverage angles, the single poles for mounting height and the single horns for
 * downtilt. Each call of set() is one commit under the slider's action name and key, and
 * resetSettings() covers all seven in one commit without a key.
 */
#include "Orvane/coverage/ui/SettingsPanelModel.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/SiteValues.h"

#include <cmath>

namespace orvane {

const std::array<SettingsPanelModel::Slider, 7>& SettingsPanelModel::sliders()
{
    // Rows must stand in the order of the Setting enum: valueText and set pick a row by
    // std::size_t(setting) and do not look at its setting field. Swapping two rows would give each
    // slider the other's unit, sign, action name and key. The two coverage angles share an action
    // name and are told apart by their keys.
    static const std::array<Slider, 7> table{{
        {Setting::ambient, "Crowd noise (ambient)", 55, 85, 1, "dB", false, "Change Crowd Noise", "ambient"},
        {Setting::sensitivity, "Horn sensitivity (1 W / 1 m)", 98, 116, 1, "dB", false, "Change Sensitivity", "sens"},
        {Setting::mountHeight, "Mounting height", 10, 35, 1, "ft", false, "Change Mounting Height", "height"},
        {Setting::downtilt, "Downtilt", 0, 30, 1, "°", false, "Change Downtilt", "tilt"},
        {Setting::hCoverage, "Horizontal coverage angle", 40, 140, 5, "°", false, "Change Coverage Angle", "hcov"},
        {Setting::vCoverage, "Vertical coverage angle", 30, 100, 5, "°", false, "Change Coverage Angle", "vcov"},
        {Setting::buildingLoss, "Loss behind buildings", 0, 25, 1, "dB", true, "Change Building Loss", "loss"},
    }};
    return table;
}

double SettingsPanelModel::value(Setting setting) const
{
    ModelContext& context = page_.host().context();
    const Site& site = *page_.site();
    switch (setting) {
    case Setting::ambient:
        return site.ambientDB;
    case Setting::sensitivity:
        return hornSensitivityDB(context, site);
    case Setting::mountHeight:
        return mountHeightFt(context, site);
    case Setting::downtilt:
        return downtiltDeg(context, site);
    case Setting::hCoverage:
        return hornHCoverageDeg(context, site);
    case Setting::vCoverage:
        return hornVCoverageDeg(context, site);
    case Setting::buildingLoss:
        // Building loss leaves the switch for the return below it, so the function returns a value
        // on every path.
        break;
    }
    return site.buildingLossDB;
}

QString SettingsPanelModel::valueText(Setting setting) const
{
    const Slider& slider = sliders()[std::size_t(setting)];
    const double v = value(setting);
    // The minus exists in the text alone; the loss is stored as a positive number, so 12 reads as
    // "−12 dB".
    QString text = slider.negative ? QStringLiteral("−") : QString();
    // The fraction is cut, so 72.8 shows as 72, and a value that is not finite shows as a dash.
    text += std::isfinite(v) ? wholeNumberText(std::trunc(v)) : QStringLiteral("–");
    const QString unit = QString::fromUtf8(slider.unit);
    // A degree sign sits right against the number and other units follow a space: "10°" but "20
    // ft".
    return unit == QStringLiteral("°") ? text + unit : text + u' ' + unit;
}

void SettingsPanelModel::set(Setting setting, double v)
{
    const Slider& slider = sliders()[std::size_t(setting)];
    ModelContext& context = page_.host().context();
    const Live<Site>& site = page_.site();
    // This helper and the two after it change nothing when their lookup finds nothing; the commit
    // still runs.
    auto everyPole = [&](auto change) {
        if (auto poles = polesOf(context, site->id))
            for (const auto& pole : *poles)
                context.modify(pole, change);
    };
    auto everyHorn = [&](auto change) {
        if (auto horns = storedHornOrder(context, *site))
            for (const auto& horn : *horns)
                context.modify(horn, change);
    };
    // The coverage angles and the sensitivity sit on one HornModel, so a single write is enough
    // and no horn is touched.
    auto sharedModel = [&](auto change) {
        if (auto model = sharedHornModel(context, *site))
            context.modify(*model, change);
    };
    page_.commit(slider.actionName, std::string(slider.key), [&] {
        switch (setting) {
        case Setting::ambient:
            context.modify(site, [&](Site& s) { s.ambientDB = v; });
            return;
        case Setting::sensitivity:
            sharedModel([&](HornModel& m) { m.sensitivityDB = v; });
            return;
        case Setting::mountHeight:
            everyPole([&](Pole& p) { p.heightFt = v; });
            return;
        case Setting::downtilt:
            everyHorn([&](Horn& h) { h.tiltDeg = v; });
            return;
        case Setting::hCoverage:
            sharedModel([&](HornModel& m) { m.hCoverageDeg = v; });
            return;
        case Setting::vCoverage:
            sharedModel([&](HornModel& m) { m.vCoverageDeg = v; });
            return;
        case Setting::buildingLoss:
            context.modify(site, [&](Site& s) { s.buildingLossDB = v; });
            return;
        }
    });
}

void SettingsPanelModel::resetSettings()
{
    ModelContext& context = page_.host().context();
    const Live<Site>& site = page_.site();
    page_.commit("Reset Settings", std::nullopt, [&] {
        // The defaults written in this closure are spelled out again in resetHelp(), so a change
        // here must be made there too.
        context.modify(site, [](Site& s) { s.ambientDB = 72; });
        context.modify(site, [](Site& s) { s.buildingLossDB = 12; });
        // Without a shared model the sensitivity and both angles stay as they are, while the rest
        // is still reset.
        if (auto model = sharedHornModel(context, *site))
            context.modify(*model, [](HornModel& m) {
                m.sensitivityDB = 108;
                m.hCoverageDeg = 90;
                m.vCoverageDeg = 60;
            });
        if (auto poles = polesOf(context, site->id))
            for (const auto& pole : *poles)
                context.modify(pole, [](Pole& p) { p.heightFt = 20; });
        if (auto horns = storedHornOrder(context, *site))
            for (const auto& horn : *horns)
                context.modify(horn, [](Horn& h) { h.tiltDeg = 10; });
    });
}

QString SettingsPanelModel::resetHelp()
{
    // This is fixed text, not built from the values above. The loss carries a minus here, as in
    // valueText, though 12 is stored.
    return QStringLiteral("Crowd noise 72 dB, sensitivity 108 dB, 20 ft, 10°, 90° × 60°, −12 dB behind buildings");
}

} // namespace orvane
