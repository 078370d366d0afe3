/*
 * Judges a site's amplifier load and the voltage drop of its wire runs, and words the outcome for
 * the user. The load line and the refusal of Go Live both rest on the same overload test, so they
 * agree on when a site is blocked. A run's line is built on the computed drop and becomes a
 * warning when that drop is too large or can't be worked out.
 */
#include "Orvane/coverage/model/CoverageChecks.h"

#include "Orvane/base/Json.h"

#include <fmt/format.h>

#include <cmath>

namespace orvane {

bool ampRatingSet(double ratedW)
{
    return ratedW > 0 && std::isfinite(ratedW);
}

bool ampOverloaded(const AmpLoad& load)
{
    if (!ampRatingSet(load.ratedW))
        return false;
    // Has to come before the division: comparing a NaN ratio with 1.0 is false, which would let an
    // unreadable load pass.
    if (!std::isfinite(load.loadW))
        return true;
    return load.loadW / load.ratedW > 1.0;
}

IsolationCheck ampLoadCheck(const AmpLoad& load)
{
    const QString text = ampLoadText(load.loadW, load.ratedW);
    IsolationCheck check{QStringLiteral("ampLoad"), QStringLiteral("Amp load"), IsolationCheck::Status::ok, text};
    // The order of the branches matters, since an overloaded amp is above 80 % too. With a rating
    // of 100 W, 80 W is ok, 81 W and 100 W warn, and 101 W fails.
    if (!ampRatingSet(load.ratedW)) {
        check.status = IsolationCheck::Status::off;
        check.detail = text + QStringLiteral(". Set the amp rating in Coverage to check it.");
    } else if (ampOverloaded(load)) {
        check.title = QStringLiteral("Amp load is over the amp's rating");
        check.status = IsolationCheck::Status::fail;
        check.detail =
            text + QStringLiteral(". Go Live is blocked until it's under: lower taps or turn horns off in Coverage.");
    } else if (load.loadW / load.ratedW > 0.8) {
        check.title = QStringLiteral("Amp load is near the amp's rating");
        check.status = IsolationCheck::Status::warn;
        check.detail = text + QStringLiteral(": over 80 %. It will run hot; lower a tap or two if you can.");
    }
    return check;
}

std::optional<double> wireRunDropDB(const WireRunFacts& facts)
{
    // Comes before the gauge lookup, so an unloaded run gives 0 dB even for an unknown gauge, and
    // the division below never sees a zero load.
    if (facts.loadW <= 0)
        return 0.0;
    // A load that is not a number gives a drop that is not one either, never a clean 0.
    const std::optional<double> ohms = awgOhmsPer1000Ft(facts.gaugeAWG);
    if (!ohms)
        return std::nullopt;
    const double impedance = 4900.0 / facts.loadW;
    // The run's resistance is in series with the load, so the result is the load's share of the
    // voltage in dB, negative for a real run. For 49 W the impedance is 100 ohms; 500 ft of a
    // gauge with 2 ohms per 1000 ft adds 2 ohms, giving about -0.17 dB.
    return 20.0 * std::log10(impedance / (*ohms * 2.0 * facts.lengthFt / 1000.0 + impedance));
}

IsolationCheck wireRunCheck(const QUuid& runId, const std::optional<QString>& zoneLabel, const WireRunFacts& facts)
{
    IsolationCheck check;
    check.id = QStringLiteral("wire-") + QString::fromStdString(json::uuidText(runId));
    check.title = QStringLiteral("Wire run \u00B7 ") + (zoneLabel ? *zoneLabel : QStringLiteral("no zone"));
    check.status = IsolationCheck::Status::ok;
    check.detail = wholeNumberText(roundHalfAway(facts.lengthFt)) + QStringLiteral(" ft of ") +
        QString::number(facts.gaugeAWG) + QStringLiteral(" AWG, ") + numberText(facts.loadW) + QStringLiteral(" W: ");

    const std::optional<double> drop = wireRunDropDB(facts);
    if (!drop) {
        // A gauge outside the table (only imported files can carry one) has no resistance to
        // work with: say so and ask for a look rather than call the run fine.
        check.detail += QStringLiteral("no wire data for this gauge.");
        check.status = IsolationCheck::Status::warn;
        return check;
    }
    check.detail += QString::fromStdString(fmt::format("{:.2f}", *drop)) + QStringLiteral(" dB");
    // A drop that is not a number (an unreadable length or load) is not called fine either.
    if (!(facts.loadW <= 0) && !(*drop >= -0.5)) {
        // A drop of exactly -0.5 dB passes. The test uses the unrounded value, so -0.504 is shown
        // as -0.50 and still warns.
        check.detail += QStringLiteral(", beyond \u22120.5 dB.");
        if (const auto thicker = nextThickerGauge(facts.gaugeAWG))
            check.detail += QStringLiteral(" Use ") + QString::number(*thicker) + QStringLiteral(" AWG.");
        check.status = IsolationCheck::Status::warn;
    }
    return check;
}

std::optional<QString> overloadMessage(const QString& siteName, const AmpLoad& load)
{
    if (!ampOverloaded(load))
        return std::nullopt;
    return QStringLiteral("The horns on \"") + siteName + QStringLiteral("\" add up to ") +
        ampLoadText(load.loadW, load.ratedW) +
        QStringLiteral(". That's more than the amp can drive. Lower some taps or turn horns off in Coverage, or set "
                       "the right amp rating there, then press Go Live.");
}

} // namespace orvane
