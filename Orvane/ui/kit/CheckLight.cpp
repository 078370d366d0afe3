/*
 * Shows one status by building a fresh child widget for it: an LED, or for fail a label with a
 * painted triangle. The constructor installs the layout first and then goes through setStatus,
 * which replaces the child and renews the accessible name, so the first display and later changes
 * share one path.
 */
#include "Orvane/ui/kit/CheckLight.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/Lamps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvane {

QColor CheckLight::color(IsolationCheck::Status status)
{
    switch (status) {
    case IsolationCheck::Status::ok:
        return Qt::white;
    case IsolationCheck::Status::warn:
        return consoleAmber();
    case IsolationCheck::Status::fail:
        return systemOrange();
    case IsolationCheck::Status::off:
        return labelDim();
    }
    return Qt::white;
}

CheckLight::CheckLight(IsolationCheck::Status status, QWidget* parent) : QWidget(parent), status_(status)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedSize(16, 16);
    setStatus(status);
}

void CheckLight::setStatus(IsolationCheck::Status status)
{
    status_ = status;
    // The LED takes its colour when made: a new status is a new LED.
    delete led_;
    if (status == IsolationCheck::Status::fail) {
        auto* triangle = new QLabel(this);
        // 32 pixels at a ratio of 2 give 16 points; the ratio is set after painting, so the
        // painter works in plain pixels.
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        {
            QPainter p(&pixmap);
            paintSymbol(p, QRectF(0, 0, 32, 32), QStringLiteral("exclamationmark.triangle.fill"), color(status));
        }
        pixmap.setDevicePixelRatio(2);
        triangle->setPixmap(pixmap);
        led_ = triangle;
    } else {
        led_ = new LED(color(status), isLit(status));
    }
    led_->setFixedSize(16, 16);
    layout()->addWidget(led_);
    // Indexed by the status value, so the order must match the enum's.
    static const char* const words[] = {"OK", "Check", "Problem", "Not in use"};
    setAccessibleName(QString::fromLatin1(words[static_cast<int>(status)]));
}

} // namespace orvane
