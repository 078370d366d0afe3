#pragma once
// The status lamp of a check line: the kit's LED at 16 points, white for ok, the console amber
// for warn, orange for fail, and unlit in the secondary colour for off. Used by the pre-show
// lines and the isolation pages. No input. Main thread.

#include "Orvane/base/IsolationCheck.h"

#include <QColor>
#include <QWidget>

namespace orvane {

class LED;

class CheckLight : public QWidget {
    Q_OBJECT
public:
    explicit CheckLight(IsolationCheck::Status status, QWidget* parent = nullptr);
    void setStatus(IsolationCheck::Status status);
    IsolationCheck::Status status() const { return status_; }
    static QColor color(IsolationCheck::Status status);
    // Lit for every status but off.
    static bool isLit(IsolationCheck::Status status) { return status != IsolationCheck::Status::off; }

private:
    IsolationCheck::Status status_;
    LED* led_ = nullptr;
};

} // namespace orvane
