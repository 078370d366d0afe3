/*
 * Replaces a whole column of widgets by running a builder into a fresh content widget. Requests
 * made in the same turn of the event loop fold into one rebuild through `scheduled_`, while
 * `stale_` remembers a rebuild skipped because the box was hidden.
 */
#include "Orvane/coverage/ui/views/RebuildingBox.h"

#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

RebuildingBox::RebuildingBox(std::function<void(QVBoxLayout&, QWidget&)> build, int spacing, QWidget* parent)
    : QWidget(parent), build_(std::move(build)), layout_(new QVBoxLayout(this)), spacing_(spacing)
{
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuildNow();
}

void RebuildingBox::scheduleRebuild()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the checks below, so a later request, or the release of a held slider,
        // can schedule again.
        scheduled_ = false;
        // A hidden box (the inspector while it is closed) catches up when it is shown.
        if (!isVisible()) {
            stale_ = true;
            return;
        }
        for (auto* slider : findChildren<QSlider*>())
            if (slider->isSliderDown()) {
                connect(slider, &QSlider::sliderReleased, this, &RebuildingBox::scheduleRebuild,
                        Qt::SingleShotConnection);
                return;
            }
        rebuildNow();
    });
}

void RebuildingBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (stale_)
        rebuildNow();
}

void RebuildingBox::rebuildNow()
{
    stale_ = false;
    // Deleted later, as the call may come from a signal of a widget inside the old content.
    if (content_)
        content_->deleteLater();
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing_);
    build_(*column, *content_);
    layout_->addWidget(content_);
}

} // namespace orvane
