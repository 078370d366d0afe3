#pragma once
// A container that draws a background behind its content and an overlay over it (a rim, a
// highlight) that takes no input; the content keeps its own size. The console well and the
// glass surface are built on it. Main thread.

#include <QWidget>

class QPainter;

namespace orvane {

class LayeredSurface : public QWidget {
    Q_OBJECT
public:
    QWidget* content() const { return content_; }

protected:
    LayeredSurface(QWidget* content, QWidget* parent);
    virtual void paintBackground(QPainter& painter, const QRectF& rect) = 0;
    virtual void paintOverlay(QPainter& painter, const QRectF& rect) = 0;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QWidget* content_;
    QWidget* overlay_;
};

} // namespace orvane
