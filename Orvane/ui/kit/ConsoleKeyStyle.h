#pragma once
// The look of a backlit console key: a rounded cap in a colour, glowing when lit, sinking by a
// point while pressed. ConsoleKeyStyle paints any push button or checkable button; ConsoleKey
// is a button that draws itself with it (a checkable key is lit while checked). Main thread.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMarginsF>

#include <optional>

namespace orvane {

struct ConsoleKeyStyle {
    QColor color;
    bool lit = false;
    bool wide = false;
    std::optional<QColor> textColor;
    bool compact = false;

    bool operator==(const ConsoleKeyStyle&) const = default;
    QFont labelFont() const;
    QColor labelColor() const;
    QMarginsF padding() const;
    // The key's ideal size for a label (wide keys stretch wider), room for its shadow included.
    QSize sizeFor(const QString& label) const;
    // Paints the key into bounds, cap pressed or not.
    void paint(QPainter& painter, const QRectF& bounds, const QString& label, bool pressed) const;
    // The cap's rectangle in bounds (1 point lower while pressed).
    static QRectF capRect(const QRectF& bounds, bool pressed);
    // The shadow: colour, radius and vertical offset.
    QColor shadowColor() const;
    double shadowRadius() const;
    static double shadowOffset(bool pressed) { return pressed ? 0 : 2; }
};

class ConsoleKey : public QAbstractButton {
    Q_OBJECT
public:
    ConsoleKey(const QString& label, ConsoleKeyStyle style, QWidget* parent = nullptr);
    void setKeyStyle(const ConsoleKeyStyle& style);
    const ConsoleKeyStyle& keyStyle() const { return style_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ConsoleKeyStyle style_;
};

} // namespace orvane
