#pragma once
// The status lamp of a check line: the kit's LED at 16 points, white for ok, the console amber
// for warn, and unlit in the secondary colour for off; fail is an orange warning triangle, so
// that it reads apart from the amber lamp by its shape as well. Used by the pre-show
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
    QWidget* led_ = nullptr;
};

} // namespace orvane
