#pragma once
// One line of a readiness check list: the routing checks of Go Live and the coverage checks
// both produce these, and the pre-show check page and the planner show them.

#include <QString>

namespace orvane {

struct IsolationCheck {
    enum class Status { ok, warn, fail, off };

    QString id; // unique within one list
    QString title;
    Status status = Status::off;
    QString detail;

    bool operator==(const IsolationCheck&) const = default;
};

} // namespace orvane
