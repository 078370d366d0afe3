#pragma once
// Styles shared by the lists and side panes of several pages: the column-header caption (small
// bold capitals, wide letter spacing, a little space above and below), the transparent scroll
// pane and the dark inset panel behind a list. Main thread.

#include <QWidget>

class QLabel;
class QScrollArea;

namespace orvane::View {

// A caption in the column-header style; the text is shown in capitals.
QLabel* columnHeaderLabel(const QString& text, QWidget* parent = nullptr);
void columnHeaderStyle(QLabel& label);
// No frame and no background of its own: the page shows through.
void transparentScrollPane(QScrollArea& area);

// The content on a rounded black panel (38 %) with a 1-point outline shaded from black (80 %)
// at the top to white (7 %) at the bottom. The content is neither padded nor clipped.
class InsetPanel : public QWidget {
public:
    explicit InsetPanel(QWidget* content, double radius = 10, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double radius_;
};

} // namespace orvane::View
