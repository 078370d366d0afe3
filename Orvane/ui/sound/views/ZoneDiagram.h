#pragma once
// Draws the wiring diagram's rows: this computer, a bus, then per row the box, its jacks, the
// amplifier and the speakers, lit, dimmed or orange by the lighting rule, dashed where a box is
// missing. Read as one accessible element. Main thread.

#include "Orvane/ui/sound/ZoneDiagram.h"

#include <QWidget>

namespace orvane {

class ZoneDiagram : public QWidget {
    Q_OBJECT
public:
    explicit ZoneDiagram(QWidget* parent = nullptr);
    void setRows(std::vector<ZoneDiagramRow> rows, ZoneLight lit, bool compact);
    const std::vector<ZoneDiagramRow>& rows() const { return rows_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Metrics;
    Metrics metrics() const;
    std::vector<ZoneDiagramRow> rows_;
    ZoneLight lit_;
    bool compact_ = false;
};

} // namespace orvane
