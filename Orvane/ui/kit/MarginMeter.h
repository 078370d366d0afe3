#pragma once
// The feedback margin of the live microphone: LED segments over 0 to 20 dB and a readout, one
// accessibility element labelled with the whole decibels. Main thread.

#include <QWidget>

#include <cstdint>

namespace orvane {

class MarginMeter : public QWidget {
    Q_OBJECT
public:
    MarginMeter(double db, std::int64_t segments, QWidget* parent = nullptr);
    void setMargin(double db);
    double margin() const { return db_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QSize plateSize() const;
    double db_;
    std::int64_t segments_;
};

} // namespace orvane
