/*
 * Builds one timeline row's cells at construction and paints a tinted highlight behind the playing
 * and next rows. The constructor reads the row once, taking fading, lamp state and badge text from
 * badgeOf and colours from lampOf, and keeps the accent, title, badge text and time readout.
 * Nothing updates a row afterwards, so a changed status or time needs a new view. paintEvent works
 * from the stored accent and the widget's size alone.
 */
#include "Orvane/ui/schedule/views/TimelineRowView.h"

#include "Orvane/base/QtText.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/Lamps.h"
#include "Orvane/ui/kit/Readout.h"
#include "Orvane/ui/schedule/ScheduleTexts.h"
#include "Orvane/ui/schedule/views/ScheduleColumns.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

namespace orvane {

namespace {

// The lamp and its colour, and the text's colour, of a status.
struct Lamp {
    QColor color;
    QColor textColor;
};

Lamp lampOf(ScheduleTimeline::StatusKind kind)
{
    using ScheduleTimeline::StatusKind;
    switch (kind) {
    case StatusKind::played:
        return {Qt::white, translucentWhite(0.7)};
    case StatusKind::skippedLate:
    case StatusKind::skippedHeld:
    case StatusKind::failed:
        return {systemOrange(), translucentWhite(0.7)};
    case StatusKind::next:
        return {consoleAmber(), consoleAmber()};
    case StatusKind::upcoming:
        return {consoleAmber(), translucentWhite(0.35)};
    // These kinds are listed instead of using a default label, so a compiler that checks enum
    // switches can point out a newly added kind. They share the white lamp and dim text returned
    // below.
    case StatusKind::playing:
    case StatusKind::missed:
    case StatusKind::disabled:
        break;
    }
    return {Qt::white, translucentWhite(0.35)};
}

} // namespace

TimelineRowView::TimelineRowView(const ScheduleTimeline::Row& row, TimePoint now, const Calendar& calendar,
                                 QWidget* parent)
    : QWidget(parent)
{
    const RowBadge badge = badgeOf(row, now, calendar);
    using ScheduleTimeline::StatusKind;
    // The status kind picks the accent and the title's weight, while the badge picks fading and
    // the lamp, so a change to one does not carry over to the other.
    const bool next = row.status.kind == StatusKind::next;
    const bool playing = row.status.kind == StatusKind::playing;
    if (playing)
        accent_ = systemRed();
    else if (next)
        accent_ = consoleAmber();
    title_ = qs(row.title);
    // badgeText() returns this string for both forms of the status cell, even though the on-air
    // light is given its own fixed text.
    badge_ = qs(upperCased(badge.text));

    auto* line = columnLine(this);
    line->setContentsMargins(6, 0, 0, 0);
    time_ = new Readout(qs(calendar.shortTimeText(row.at)), badge.faded);
    addColumn(line, time_, timeFrame(calendar));
    auto* title = cellText(row.title, 13, next || playing ? QFont::Black : QFont::DemiBold,
                           badge.faded ? translucentWhite(0.4) : Qt::white, 2);
    title->setObjectName(QStringLiteral("title"));
    addColumn(line, title, kFillFrame);
    addColumn(line,
              cellText(row.rule, 12, QFont::Normal, badge.faded ? translucentWhite(0.3) : translucentWhite(0.6), 2),
              kRuleFrame);
    addColumn(line,
              cellText(chimeCellText(row.chime), 12, QFont::Normal,
                       badge.faded ? translucentWhite(0.3) : translucentWhite(0.6), 1),
              kChimeFrame);
    QWidget* status = nullptr;
    if (badge.onAir) {
        status = new OnAirLight(true, QStringLiteral("NOW PLAYING"));
    } else {
        status = new QWidget;
        auto* lampRow = new QHBoxLayout(status);
        lampRow->setContentsMargins(0, 0, 0, 0);
        lampRow->setSpacing(7);
        const Lamp lamp = lampOf(row.status.kind);
        lampRow->addWidget(new LED(lamp.color, badge.lit));
        auto* label = cellText(upperCased(badge.text), 10, QFont::Bold, lamp.textColor, 1);
        // This replaces the font cellText chose with a monospaced one; it has to come after the
        // cell is made.
        label->setFont(kitFont(10, QFont::Bold, KitFontDesign::monospaced, 0.6));
        label->setObjectName(QStringLiteral("badge"));
        // The stretch of 1 gives the label all the width the lamp leaves.
        lampRow->addWidget(label, 1);
    }
    addColumn(line, status, kStatusFrame);
}

QString TimelineRowView::badgeText() const
{
    return badge_;
}

QString TimelineRowView::titleText() const
{
    return title_;
}

void TimelineRowView::paintEvent(QPaintEvent*)
{
    if (!accent_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 pixel inset keeps the highlights of touching rows apart. In a row 40 pixels high the
    // fill runs from y 1 to 39, and the bar below from y 5 to 35.
    const QRectF r = QRectF(rect()).adjusted(0, 1, 0, -1);
    QLinearGradient fill(r.topLeft(), r.topRight());
    fill.setColorAt(0, withOpacity(*accent_, 0.22));
    fill.setColorAt(1, withOpacity(*accent_, 0.04));
    p.fillPath(roundedRectPath(r, 8), fill);
    const QRectF bar(r.left(), r.top() + 4, 3, r.height() - 8);
    // The glow goes down before the bar, so the solid bar covers its middle and only the halo
    // shows around it.
    paintGlow(p, capsulePath(bar), *accent_, 5);
    p.fillPath(capsulePath(bar), *accent_);
}

} // namespace orvane
