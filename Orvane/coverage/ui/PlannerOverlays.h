#pragma once
// The texts, rules and placement of the small views laid over the venue map: the statistics
// strip, the colour legend, the hover tip, the tool strip, the placing bar and the wire-run
// row. The widgets draw what these give them; Qt Core only, main thread.

#include "Orvane/coverage/engine/CoverageTypes.h"
#include "Orvane/coverage/ui/CoverageSelection.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// The readout of a missing value.
inline const QString kMissingReadout = QStringLiteral("–");

struct StatsTile {
    QString caption; // shown in upper case
    QString value;
    bool operator==(const StatsTile&) const = default;
};

// "Street area clear", "Street area lost", "Loudest street spot".
std::array<StatsTile, 3> coverageStatsTiles(const std::optional<CoverageResult>& result);

enum class AmpWarning { none, near, over };

struct AmpReadout {
    QString text;
    AmpWarning warning = AmpWarning::none;
    bool operator==(const AmpReadout&) const = default;
};

// "7.5 / 60 W" (a rating above 0) or "7.5 W"; near above 80 % of the rating, over above it.
AmpReadout ampReadout(double loadW, double ratedW);
QString ampWarningText(AmpWarning warning);

struct LegendRow {
    CoverageBand band = CoverageBand::lost;
    QString name;
    QString range;
    bool operator==(const LegendRow&) const = default;
};

// One row per band, lost first; the ranges around the crowd noise truncated to whole dB.
std::vector<LegendRow> legendRows(double ambientDB);

// Where the hover tip's top-left corner goes: 12 points right of and below the pointer, kept
// 4 points inside the right and bottom edges and never beyond the left or top.
QPointF hoverTipOrigin(QPointF pointer, QSizeF tip, QSizeF space);

struct ToolbarItem {
    enum class Kind { addMenu, undo, redo, duplicate, remove, settings, panel, divider };
    Kind kind = Kind::divider;
    QString title;  // labelled items only
    QString symbol; // the symbol name it shows
    QString help;
    QString shortcut; // portable key text
    bool needsSelection = false;
    bool operator==(const ToolbarItem&) const = default;
};

// The ten items of the tool strip in order, dividers included.
const std::vector<ToolbarItem>& canvasToolbarItems();
// The help text up to its first space: "Undo", "Redo", "Duplicate", "Delete".
QString toolbarAccessibilityLabel(const ToolbarItem& item);

struct AddMenuItem {
    QString title;
    MapTool tool = MapTool::select;
    bool dividerBefore = false;
    QString shortcut;
    bool operator==(const AddMenuItem&) const = default;
};
const std::vector<AddMenuItem>& addMenuItems();

// The placing bar's state and texts.
struct PlacingBarModel {
    MapTool tool = MapTool::pole;
    int count = 0;
    bool hasHead = false;
    double lengthFt = 0;
    bool measured = false;

    QString instruction() const;
    bool showsLength() const;
    QString lengthText() const;          // "1,250 ft"
    QString lengthAccessibility() const; // "Length 1250 feet"
    bool showsFinish() const;
    bool finishEnabled() const;
    QString cancelTitle() const; // "Done" or "Cancel"
};

// The wire-run row's choices and texts.
const std::vector<std::int64_t>& wireGaugeChoices();
QString gaugeText(std::int64_t gaugeAWG);
QString dropAllowanceText(double dropAllowanceFt);
// An edited zone text as stored: an empty text is no zone.
std::optional<std::string> zoneLabelFromText(const QString& text);

} // namespace orvane
