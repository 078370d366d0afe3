#include "Orvane/ui/kit/LCD.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/KitText.h"

#include <QPainter>

#include <cmath>

namespace orvane {

namespace {
constexpr double kPadX = 10;
constexpr double kPadY = 6;
constexpr double kLineGap = 3;
QFont firstFont()
{
    return kitFont(13, QFont::DemiBold, KitFontDesign::monospaced);
}
QFont secondFont()
{
    return kitFont(10, QFont::DemiBold, KitFontDesign::monospaced);
}
} // namespace

class LCDSecondLine : public QAbstractButton {
public:
    explicit LCDSecondLine(QWidget* parent) : QAbstractButton(parent)
    {
        setToolTip(QStringLiteral("The last announcement. Click to see it in the Log."));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return idealTextSize(text(), secondFont()).toSize(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(withOpacity(readoutAmber(), 0.7));
        paintFittedLine(p, rect(), text(), secondFont(), 1.0, Qt::AlignLeft | Qt::AlignVCenter);
    }
};

LCD::LCD(QString text, std::optional<QString> second, std::function<void()> onSecond, QWidget* parent)
    : QWidget(parent), onSecond_(std::move(onSecond))
{
    setLines(text, second);
}

void LCD::setLines(const QString& text, const std::optional<QString>& second)
{
    text_ = text;
    second_ = second;
    setAccessibleName(text_);
    if (second_ && !line_) {
        line_ = new LCDSecondLine(this);
        connect(line_, &QAbstractButton::clicked, this, [this] {
            if (onSecond_)
                onSecond_();
        });
        line_->show();
    } else if (!second_ && line_) {
        delete line_;
        line_ = nullptr;
    }
    if (line_) {
        line_->setText(*second_);
        line_->setAccessibleName(tr("Last: %1").arg(*second_));
    }
    // With a second line the LCD takes the full width offered.
    setSizePolicy(second_ ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

QAbstractButton* LCD::secondLine() const
{
    return line_;
}

QSize LCD::sizeHint() const
{
    const QSizeF first = idealTextSize(text_, firstFont());
    double w = first.width();
    double h = first.height();
    if (second_) {
        const QSizeF second = idealTextSize(*second_, secondFont());
        w = std::max(w, second.width());
        h += kLineGap + second.height();
    }
    return QSize(int(std::ceil(w + 2 * kPadX)), int(std::ceil(h + 2 * kPadY)));
}

void LCD::resizeEvent(QResizeEvent*)
{
    if (!line_)
        return;
    const double firstH = idealTextSize(text_, firstFont()).height();
    const double secondH = idealTextSize(line_->text(), secondFont()).height();
    line_->setGeometry(QRect(int(kPadX), int(kPadY + firstH + kLineGap), int(width() - 2 * kPadX), int(secondH)));
}

void LCD::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath plate = roundedRectPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5);
    p.fillPath(plate, plateDark());
    p.strokePath(plate, QPen(QColor::fromRgbF(0, 0, 0, 0.8f), 1));
    const double firstH = idealTextSize(text_, firstFont()).height();
    const QRectF first(kPadX, kPadY, width() - 2 * kPadX, firstH);
    paintGlowingLine(p, first, text_, firstFont(), 1.0, Qt::AlignLeft | Qt::AlignVCenter, readoutAmber(),
                     withOpacity(readoutAmber(), 0.6));
}

} // namespace orvane
