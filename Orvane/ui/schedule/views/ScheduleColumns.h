#pragma once
// What the Schedule page's widgets share: the columns of its two lists (the day's timeline and
// the list of every schedule) with their header line, the text cell of a row, and the page's
// wrapped label. Main thread.

#include "Orvane/ui/kit/ColumnLayout.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class QLabel;

namespace orvane {

class Calendar;

inline constexpr ColumnFrame kFillFrame{150, 220, 0}; // the title keeps the most room
inline constexpr ColumnFrame kRuleFrame{132, 220, 220};
inline constexpr ColumnFrame kChimeFrame{72, 120, 120};
inline constexpr ColumnFrame kStatusFrame{102, 170, 170};
inline constexpr ColumnFrame kOnFrame{24, 40, 40};
inline constexpr ColumnFrame kWhenFrame{192, 320, 320};
inline constexpr ColumnFrame kLastFiredFrame{84, 140, 140};

// The time column of the calendar: never narrower than the widest time of day it writes
// ("10:58 PM"), so a time is always shown whole.
ColumnFrame timeFrame(const Calendar& calendar);

// The header line of a list: each column's caption in its frame.
QWidget* headerLine(const std::vector<std::pair<const char*, ColumnFrame>>& columns);

// White at an opacity from 0 to 1.
QColor translucentWhite(double opacity);

// A row's text in its font, colour and number of lines.
ClippedText* cellText(const std::string& content, double points, QFont::Weight weight, const QColor& color, int lines);

// A label that wraps, bold when asked.
QLabel* wrappedLabel(const QString& text, QWidget* parent, bool bold = false);

} // namespace orvane
