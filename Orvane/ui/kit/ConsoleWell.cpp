#include "Orvane/ui/kit/ConsoleWell.h"

#include "Orvane/ui/kit/KitPainting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

void paintConsoleWellFill(QPainter& p, const QRectF& rect, double radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(roundedRectPath(rect, radius), QColor::fromRgbF(0, 0, 0, 0.38f));
    p.restore();
}

void paintConsoleWellRim(QPainter& p, const QRectF& rect, double radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient rim(rect.topLeft(), rect.bottomLeft());
    rim.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.8f));
    rim.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.07f));
    p.strokePath(roundedRectPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius), QPen(QBrush(rim), 1));
    p.restore();
}

namespace {
// The rim drawn over the content; it takes no input.
class WellRim : public QWidget {
public:
    WellRim(double radius, QWidget* parent) : QWidget(parent), radius_(radius)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintConsoleWellRim(p, rect(), radius_);
    }

private:
    double radius_;
};
} // namespace

ConsoleWell::ConsoleWell(QWidget* content, double radius, QWidget* parent)
    : QWidget(parent), content_(content), radius_(radius)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content_)
        layout->addWidget(content_);
    rim_ = new WellRim(radius, this);
    rim_->raise();
}

void ConsoleWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintConsoleWellFill(p, rect(), radius_);
}

void ConsoleWell::resizeEvent(QResizeEvent*)
{
    rim_->setGeometry(rect());
    rim_->raise();
}

ConsoleWell* consoleWell(QWidget* content, double radius)
{
    return new ConsoleWell(content, radius);
}

ConsoleWell* consoleWellBranch(QWidget* content, double radius)
{
    return consoleWell(content, radius);
}

} // namespace orvane
