#pragma once
// Columns of a list that line up under their titles: a header and every row place their cells in
// the same frames (minimum, ideal and maximum width), so one layout pass gives each column the
// same x in every line whatever the cells hold. ClippedText is the cell text that never widens
// its column: wrapped onto a few lines, cut after the last, the whole text in its tooltip when
// cut. Main thread.

#include <QColor>
#include <QFont>
#include <QWidget>

class QHBoxLayout;

namespace orvane {

struct ColumnFrame {
    int minimum = 0;
    int ideal = 0;
    int maximum = 0; // 0: the column takes the free width
    bool fills() const { return maximum == 0; }
};

// The content in the column's frame: its size hints are the frame's, never the content's.
QWidget* columnCell(QWidget* content, const ColumnFrame& frame);
// A line of cells, 16 points apart, vertically centred, without margins.
QHBoxLayout* columnLine(QWidget* owner, int spacing = 16);
// Adds the cell in its frame to the line (the filling column stretches).
void addColumn(QHBoxLayout* line, QWidget* content, const ColumnFrame& frame);

class ClippedText : public QWidget {
    Q_OBJECT
public:
    ClippedText(QString text, QFont font, QColor color, int maxLines = 1, QWidget* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    // True while the text does not fit and is cut.
    bool isCut() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void updateTip();

    QString text_;
    QFont font_;
    QColor color_;
    int maxLines_;
};

} // namespace orvane
