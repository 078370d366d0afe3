#pragma once
// One row of the Schedule page's day timeline: time readout, title, rule, chime and the status
// lamp with its text. Main thread.

#include "Orvane/ui/schedule/ScheduleTimeline.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace orvane {

class Calendar;
class Readout;

// One timeline row: time readout, title, rule, chime and the status lamp with its text; the
// next row and the playing row are highlighted, settled and off rows faded.
class TimelineRowView : public QWidget {
    Q_OBJECT
public:
    TimelineRowView(const ScheduleTimeline::Row& row, TimePoint now, const Calendar& calendar,
                    QWidget* parent = nullptr);
    QString badgeText() const;
    QString titleText() const;
    Readout* timeReadout() const { return time_; }
    // The highlight's accent (red playing, amber next); none for other rows.
    std::optional<QColor> accent() const { return accent_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Readout* time_ = nullptr;
    QString badge_;
    QString title_;
    std::optional<QColor> accent_;
};

} // namespace orvane
