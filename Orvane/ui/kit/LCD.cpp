/*
 * Draws a glowing first line on a dark plate and hosts the optional second line as a child button.
 * Changes come in through setLines, which stores the texts, creates or deletes the button, then
 * asks for only the layout and repainting that the change needs. The first line is painted by the
 * LCD itself, and which text it gets is decided by shownText from the current width. sizeHint,
 * firstLineRect, placeSecondLine and paintEvent each work from the same paddings and fonts, so a
 * change to the line arrangement has to reach all four.
 */
#include "Orvane/ui/kit/LCD.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/KitText.h"

#include <QFontMetricsF>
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

// Replaces the button's whole painting with one fitted line, so no frame or pressed look appears.
// LCD::placeSecondLine sets its geometry; there is no layout. Without a focus policy, a click
// leaves the keyboard focus where it was.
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
    // Set before setLines, which then finds the first line unchanged and acts only on a second
    // line. Without one it returns at once, so the name and the Fixed policy have to be set here.
    text_ = text;
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLines(text, second);
}

void LCD::setLines(const QString& text, const std::optional<QString>& second)
{
    const bool firstChanged = text != text_;
    // True when the second line appears or disappears, not when only its words change.
    const bool secondShown = second.has_value() != second_.has_value();
    if (!firstChanged && !secondShown && second == second_)
        return;
    text_ = text;
    second_ = second;
    setAccessibleName(text_);
    // From here on line_ exists exactly when second_ has a value.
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
    if (line_ && line_->text() != *second_) {
        line_->setText(*second_);
        line_->setAccessibleName(tr("Last: %1").arg(*second_));
    }
    if (secondShown) {
        // With a second line the LCD takes the full width offered.
        setSizePolicy(second_ || keepRoom_ ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
        updateGeometry();
        // Placed here as well as in resizeEvent: with room kept, the LCD may keep its size, and
        // then no resize would come to place a new button.
        placeSecondLine();
    } else if (firstChanged && sizePolicy().horizontalPolicy() == QSizePolicy::Fixed) {
        updateGeometry();
    }
    if (firstChanged)
        update(firstLineRect().adjusted(-2, -2, 2, 2));
}

void LCD::setWhenCut(const std::optional<QString>& text)
{
    if (text == whenCut_)
        return;
    // Compares what is shown before and after, so a new short text costs no repaint while the full
    // one fits.
    const QString before = shownText();
    whenCut_ = text;
    if (shownText() != before)
        update(firstLineRect().adjusted(-2, -2, 2, 2));
}

void LCD::setSecondLineRoom(bool keep)
{
    if (keep == keepRoom_)
        return;
    keepRoom_ = keep;
    setSizePolicy(second_ || keepRoom_ ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QString LCD::shownText() const
{
    // At a width of 120 the room is 100: a text 100 wide stays, one of 101 gives way to whenCut_.
    // The replacement is not measured.
    const double room = width() - 2 * kPadX;
    if (!whenCut_ || QFontMetricsF(firstFont()).horizontalAdvance(text_) <= room)
        return text_;
    return *whenCut_;
}

QAbstractButton* LCD::secondLine() const
{
    return line_;
}

QSize LCD::sizeHint() const
{
    // Measures text_, not the shown text, so the hint asks for the room that the full text needs.
    const QSizeF first = idealTextSize(text_, firstFont());
    double w = first.width();
    double h = first.height();
    if (second_ || keepRoom_) {
        // A space stands in for an absent second line to give its height; its width is not
        // counted. With line heights of 16 and 12 the hint is 16 + 3 + 12 + 2 * 6 = 43 high.
        const QSizeF second = idealTextSize(second_.value_or(QStringLiteral(" ")), secondFont());
        if (second_)
            w = std::max(w, second.width());
        h += kLineGap + second.height();
    }
    return QSize(int(std::ceil(w + 2 * kPadX)), int(std::ceil(h + 2 * kPadY)));
}

QRect LCD::firstLineRect() const
{
    const double firstH = lineHeight(firstFont());
    return QRectF(kPadX, kPadY, width() - 2 * kPadX, firstH).toAlignedRect();
}

void LCD::placeSecondLine()
{
    if (!line_)
        return;
    const double firstH = lineHeight(firstFont());
    const double secondH = lineHeight(secondFont());
    line_->setGeometry(QRect(int(kPadX), int(kPadY + firstH + kLineGap), int(width() - 2 * kPadX), int(secondH)));
}

void LCD::resizeEvent(QResizeEvent*)
{
    placeSecondLine();
}

void LCD::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset centres the 1-wide rim on the outermost pixels, so that none of it is
    // clipped.
    const QPainterPath plate = roundedRectPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5);
    p.fillPath(plate, plateDark());
    p.strokePath(plate, QPen(QColor::fromRgbF(0, 0, 0, 0.8f), 1));
    const double firstH = lineHeight(firstFont());
    const QRectF first(kPadX, kPadY, width() - 2 * kPadX, firstH);
    paintGlowingLine(p, first, shownText(), firstFont(), 1.0, Qt::AlignLeft | Qt::AlignVCenter, readoutAmber(),
                     withOpacity(readoutAmber(), 0.6));
}

} // namespace orvane
