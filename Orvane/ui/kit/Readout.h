#pragma once
// A small digital readout: amber monospaced text on a dark rounded plate, dimmed without glow
// when asked; a text too long shrinks to 70 % and is then cut. Main thread.

#include <QWidget>

class QPainter;

namespace orvane {

QSize readoutSize(const QString& text);
void paintReadout(QPainter& painter, const QRectF& rect, const QString& text, bool dim);

class Readout : public QWidget {
    Q_OBJECT
public:
    Readout(QString text, bool dim, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    bool dim_;
};

} // namespace orvane
