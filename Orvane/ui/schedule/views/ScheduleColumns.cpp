/*
 * Builds the small widgets that the schedule lists share and works out how wide a time column must
 * be, by measuring the times that the calendar writes.
 */
#include "Orvane/ui/schedule/views/ScheduleColumns.h"

#include "Orvane/base/QtText.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/Readout.h"
#include "Orvane/ui/main/views/ListStyles.h"

#include <QLabel>

#include <algorithm>
#include <map>

namespace orvane {

namespace {

constexpr ColumnFrame kTimeFrame{46, 76, 76};

} // namespace

ColumnFrame timeFrame(const Calendar& calendar)
{
    // Measuring formats up to 24 times, so the result is kept for the life of the program, one
    // width for each locale. The map has no lock and relies on main-thread use.
    static std::map<std::string, int> widest;
    const std::string locale = calendar.localeId();
    auto found = widest.find(locale);
    if (found == widest.end()) {
        int width = 0;
        const CalendarDay day{2024, 1, 10};
        // All hours are tried because the widest text depends on the locale; an hour that has no
        // instant on this day is passed over.
        for (int hour = 0; hour < 24; ++hour)
            if (const auto at = calendar.instantOf(day, hour, 58))
                width = std::max(width, readoutSize(qs(calendar.shortTimeText(*at))).width());
        found = widest.emplace(locale, width).first;
    }
    // The measured width is a floor under each limit: 60 gives {60, 76, 76}, and 80 gives {80, 80,
    // 80}.
    return {std::max(kTimeFrame.minimum, found->second), std::max(kTimeFrame.ideal, found->second),
            std::max(kTimeFrame.maximum, found->second)};
}

QWidget* headerLine(const std::vector<std::pair<const char*, ColumnFrame>>& columns)
{
    auto* header = new QWidget;
    auto* line = columnLine(header);
    for (const auto& [caption, frame] : columns)
        addColumn(line, View::columnHeaderLabel(QString::fromUtf8(caption)), frame);
    return header;
}

QColor translucentWhite(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

ClippedText* cellText(const std::string& content, double points, QFont::Weight weight, const QColor& color, int lines)
{
    return new ClippedText(qs(content), kitFont(points, weight), color, lines);
}

QLabel* wrappedLabel(const QString& text, QWidget* parent, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

} // namespace orvane
