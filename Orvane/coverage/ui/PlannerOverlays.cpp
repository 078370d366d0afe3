/*
 * Turns planner values into the wording, choices and positions that the map's overlay views show.
 * The functions hold no changing state: the same input gives the same text, and the fixed lists
 * are built once on first use and handed out by reference. PlacingBarModel is filled in by its
 * owner, and its methods derive the bar's texts and buttons from the tool, the click count and the
 * measured flag.
 */
#include "Orvane/coverage/ui/PlannerOverlays.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/LocationLine.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Takes a fraction, not a percentage: 0.125 becomes 12.5 and then "13 %", as halves round away
// from zero.
QString percentText(double fraction)
{
    return wholeNumberText(roundHalfAway(fraction * 100)) + QStringLiteral(" %");
}

QString dB(long long value)
{
    return QString::number(value);
}

} // namespace

std::array<StatsTile, 3> coverageStatsTiles(const std::optional<CoverageResult>& result)
{
    std::array<StatsTile, 3> tiles{{{QStringLiteral("Street area clear"), kMissingReadout},
                                    {QStringLiteral("Street area lost"), kMissingReadout},
                                    {QStringLiteral("Loudest street spot"), kMissingReadout}}};
    // Without a result the three tiles keep their captions and show the dash, so the strip has the
    // same tiles either way.
    if (!result)
        return tiles;
    tiles[0].value = percentText(result->streetClear);
    tiles[1].value = percentText(result->streetLost);
    // A result can lack a loudest spot; that tile alone then keeps its dash.
    if (result->loudestStreetDB)
        tiles[2].value = QString::asprintf("%.0f dB", *result->loudestStreetDB);
    return tiles;
}

AmpReadout ampReadout(double loadW, double ratedW)
{
    AmpReadout out;
    // A rating of zero or less counts as unknown: the load stands alone, no warning is given and
    // the division is avoided.
    if (ratedW > 0) {
        out.text = numberText(loadW) + QStringLiteral(" / ") + numberText(ratedW) + QStringLiteral(" W");
        const double ratio = loadW / ratedW;
        // Both limits are exclusive. For a 60 W amp, 48 W gives no warning, 49 W is near, exactly
        // 60 W is still near and 61 W is over.
        if (ratio > 1.0)
            out.warning = AmpWarning::over;
        else if (ratio > 0.8)
            out.warning = AmpWarning::near;
    } else {
        out.text = numberText(loadW) + QStringLiteral(" W");
    }
    return out;
}

QString ampWarningText(AmpWarning warning)
{
    switch (warning) {
    case AmpWarning::none:
        return {};
    case AmpWarning::near:
        return QStringLiteral("Near the amp's rating");
    case AmpWarning::over:
        return QStringLiteral("Over the amp's rating");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new warning lacks its text.
    return {};
}

std::vector<LegendRow> legendRows(double ambientDB)
{
    // The finite test comes first because converting NaN or infinity to an integer is undefined.
    // An ambient level of 62.7 becomes 62, giving below 62, 62–68, 68–77, 77–95 and over 95 dB.
    const long long a = std::isfinite(ambientDB) ? static_cast<long long>(std::trunc(ambientDB)) : 0;
    const QString dash = QStringLiteral("–");
    return {
        {CoverageBand::lost, QStringLiteral("Lost in crowd noise"), QStringLiteral("below ") + dB(a) + " dB"},
        {CoverageBand::audible, QStringLiteral("Audible, hard to follow"), dB(a) + dash + dB(a + 6) + " dB"},
        {CoverageBand::clear, QStringLiteral("Clear"), dB(a + 6) + dash + dB(a + 15) + " dB"},
        {CoverageBand::strong, QStringLiteral("Strong"), dB(a + 15) + dash + "95 dB"},
        {CoverageBand::tooLoud, QStringLiteral("Too loud up close"), QStringLiteral("over 95 dB")},
    };
}

QPointF hoverTipOrigin(QPointF pointer, QSizeF tip, QSizeF space)
{
    // The inner maximum keeps the limit at zero or more when the tip is larger than the space. In
    // a space 400 wide, a tip 120 wide with the pointer at 350 would start at 362, but is held at
    // 400 - 120 - 4 = 276.
    return {std::min(pointer.x() + 12, std::max(0.0, space.width() - tip.width() - 4)),
            std::min(pointer.y() + 12, std::max(0.0, space.height() - tip.height() - 4))};
}

const std::vector<ToolbarItem>& canvasToolbarItems()
{
    using K = ToolbarItem::Kind;
    // Order here is order on the strip. An item without a title gets its spoken label from the
    // first word of its help, so that word must name the action.
    static const std::vector<ToolbarItem> items{
        {K::addMenu,
         QStringLiteral("Add"),
         QStringLiteral("plus"),
         QStringLiteral("Add a pole, the head-end or a wire run: choose, then click the map"),
         {},
         false},
        {K::divider, {}, {}, {}, {}, false},
        {K::undo,
         {},
         QStringLiteral("arrow.uturn.backward"),
         QStringLiteral("Undo (Ctrl+Z)"),
         QStringLiteral("Ctrl+Z"),
         false},
        {K::redo,
         {},
         QStringLiteral("arrow.uturn.forward"),
         QStringLiteral("Redo (Ctrl+Shift+Z)"),
         QStringLiteral("Ctrl+Shift+Z"),
         false},
        {K::divider, {}, {}, {}, {}, false},
        {K::duplicate,
         {},
         QStringLiteral("plus.square.on.square"),
         QStringLiteral("Duplicate the selected pole (Ctrl+D)"),
         QStringLiteral("Ctrl+D"),
         true},
        {K::remove, {}, QStringLiteral("trash"), QStringLiteral("Delete the selected horn (Backspace)"), {}, true},
        {K::divider, {}, {}, {}, {}, false},
        {K::settings,
         QStringLiteral("Settings"),
         QStringLiteral("slider.horizontal.3"),
         QStringLiteral("Site & horn settings: crowd noise, sensitivity, height, tilt, angles, building loss"),
         {},
         false},
        {K::panel,
         QStringLiteral("Horns & Files"),
         QStringLiteral("sidebar.right"),
         QStringLiteral("Every horn in a list, the venue, files and checks"),
         {},
         false},
    };
    return items;
}

QString toolbarAccessibilityLabel(const ToolbarItem& item)
{
    if (!item.title.isEmpty())
        return item.title;
    // "Undo (Ctrl+Z)" gives "Undo"; a divider has neither title nor help and gives an empty label.
    return item.help.section(QLatin1Char(' '), 0, 0);
}

const std::vector<AddMenuItem>& addMenuItems()
{
    // The M shown for Measure is text only; this list binds no key.
    static const std::vector<AddMenuItem> items{
        {QStringLiteral("Pole with 1 Horn"), MapTool::pole, false, {}},
        {QStringLiteral("Pole with 2 Horns (Back to Back)"), MapTool::pole2, false, {}},
        {QStringLiteral("Head-End (Amp Rack)"), MapTool::headEnd, false, {}},
        {QStringLiteral("Wire Run"), MapTool::wire, false, {}},
        {QStringLiteral("Measure"), MapTool::measure, true, QStringLiteral("M")},
    };
    return items;
}

QString PlacingBarModel::instruction() const
{
    const QString esc = QStringLiteral(" Esc cancels.");
    switch (tool) {
    case MapTool::pole:
    case MapTool::pole2:
        return QStringLiteral("Click where the pole stands. The horn points along the nearest street; drag its arrow "
                              "to turn it.") +
            esc;
    case MapTool::headEnd:
        return QStringLiteral("Click where the amp rack is.") + esc;
    case MapTool::wire:
        // The wire texts spell out what Esc does once corners exist, so the common "Esc cancels"
        // ending is left off.
        if (count > 0)
            return QStringLiteral("Click corners and poles. Click the last pole again, double-click or Return to "
                                  "finish; Esc takes back a corner.");
        return hasHead ? QStringLiteral("Click the first corner: the run starts at the head-end.")
                       : QStringLiteral("Click where the run starts (or add the head-end first).");
    case MapTool::measure:
        // Tested before count, so a finished measurement shows its own text however many points it
        // has.
        if (measured)
            return QStringLiteral("Measured. Click to start another; Esc or Done stops measuring.");
        if (count > 0)
            return QStringLiteral("Click each point; double-click or Return to finish. Esc takes back a point.");
        return QStringLiteral("Click where to measure from. Nothing is saved.");
    case MapTool::select:
        break;
    }
    return {};
}

bool PlacingBarModel::showsLength() const
{
    // One placed point is enough to show a length, while finishing takes two.
    return (tool == MapTool::wire || tool == MapTool::measure) && count >= 1;
}

QString PlacingBarModel::lengthText() const
{
    return groupedNumberText(lengthFt) + QStringLiteral(" ft");
}

QString PlacingBarModel::lengthAccessibility() const
{
    // Leaves out the digit grouping of lengthText, so 1250 is written without a comma.
    return QStringLiteral("Length ") + wholeNumberText(roundHalfAway(lengthFt)) + QStringLiteral(" feet");
}

bool PlacingBarModel::showsFinish() const
{
    // A wire run offers Finish from the start, though finishEnabled() holds it back until two
    // points exist; a measurement loses it once finished.
    return tool == MapTool::wire || (tool == MapTool::measure && !measured);
}

bool PlacingBarModel::finishEnabled() const
{
    return count >= 2;
}

QString PlacingBarModel::cancelTitle() const
{
    return tool == MapTool::measure ? QStringLiteral("Done") : QStringLiteral("Cancel");
}

const std::vector<std::int64_t>& wireGaugeChoices()
{
    // Thinnest wire first, as a higher AWG number means a thinner conductor.
    static const std::vector<std::int64_t> gauges{18, 16, 14, 12, 10, 8};
    return gauges;
}

QString gaugeText(std::int64_t gaugeAWG)
{
    return QString::number(gaugeAWG) + QStringLiteral(" AWG");
}

QString dropAllowanceText(double dropAllowanceFt)
{
    return QStringLiteral("Drop at each pole ") + wholeNumberText(roundHalfAway(dropAllowanceFt)) +
        QStringLiteral(" ft");
}

std::optional<std::string> zoneLabelFromText(const QString& text)
{
    // Only a truly empty text clears the zone; blanks are not trimmed, so a single space is stored
    // as a label.
    if (text.isEmpty())
        return std::nullopt;
    return text.toStdString();
}

} // namespace orvane
