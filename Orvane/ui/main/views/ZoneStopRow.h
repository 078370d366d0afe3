#pragma once
// The row of red stop keys above the Quick Board while two or more zone jobs play: one key per
// job, its zones and (when the row is wide enough) its title; a key ends that job only. Main
// thread.

#include "Orvane/engine/PAEngine.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace orvane {

class ZoneStopRow : public QWidget {
    Q_OBJECT
public:
    explicit ZoneStopRow(PAEngine& engine, QWidget* parent = nullptr);
    void rebuild();
    bool wide() const { return wide_; }
    // "HALL, PARK" or "zones" for a job without a route.
    static QString zoneNames(const PlayRequest& request);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void build(bool wide);

    PAEngine& engine_;
    QHBoxLayout* layout_ = nullptr;
    bool wide_ = true;
    int wideWidth_ = 0; // the wide form's minimum width
};

} // namespace orvane
