/*
 * Lays out one stop key for each zone job and picks between a long and a short caption by the room
 * there is. A change in the jobs runs rebuild(), which measures the long form and falls back to
 * the short one; a resize only compares the width with that stored measurement. With no jobs just
 * the heading remains, as the row does not hide itself.
 */
#include "Orvane/ui/main/views/ZoneStopRow.h"

#include "Orvane/ui/kit/ConsoleKeyStyle.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

ZoneStopRow::ZoneStopRow(PAEngine& engine, QWidget* parent) : QWidget(parent), engine_(engine)
{
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);
    connect(&engine_, &PAEngine::zoneJobsChanged, this, &ZoneStopRow::rebuild);
    rebuild();
}

QString ZoneStopRow::zoneNames(const PlayRequest& request)
{
    if (!request.route || request.route->names.empty())
        return "zones";
    QStringList names;
    for (const auto& name : request.route->names)
        names << QString::fromStdString(name);
    return names.join(", ");
}

void ZoneStopRow::build(bool wide)
{
    wide_ = wide;
    // takeAt() hands over the layout item but not its widget. The widget is deleted later, because
    // the rebuild may have been set off by the click of one of these very keys.
    while (auto* item = layout_->takeAt(0)) {
        if (auto* w = item->widget())
            w->deleteLater();
        delete item;
    }
    auto* heading = new QLabel("PLAYING IN ZONES");
    QFont font = heading->font();
    font.setPointSizeF(9);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    heading->setFont(font);
    heading->setStyleSheet("color: rgba(255,255,255,107);");
    layout_->addWidget(heading);
    for (const auto& job : engine_.zoneJobs()) {
        const QString zones = zoneNames(job.request);
        const QString title = QString::fromStdString(job.request.title);
        auto* key =
            new ConsoleKey(wide ? zones + ": " + title : zones,
                           ConsoleKeyStyle{QColor::fromRgbF(0.85, 0.12, 0.10), true, false, std::nullopt, true});
        key->setToolTip("Stop " + title + " in " + zones + "; the other zones carry on");
        // Copied for the handler, since `job` is gone once the loop ends.
        const QUuid id = job.request.id;
        connect(key, &QAbstractButton::clicked, this, [this, id] { engine_.stopRequest(id); });
        layout_->addWidget(key);
    }
    layout_->addStretch();
}

// The long form has to be built before it can be measured. If it needs 620 and the row has 500,
// the short form replaces it; a later resize to 640 brings the long one back. A width of zero
// skips the comparison.
void ZoneStopRow::rebuild()
{
    build(true);
    wideWidth_ = minimumSizeHint().width();
    if (width() > 0 && wideWidth_ > width())
        build(false);
}

void ZoneStopRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilt only when the form changes, so a resize never feeds back into another.
    const bool wantWide = wideWidth_ <= width();
    if (wantWide != wide_)
        build(wantWide);
}

} // namespace orvane
