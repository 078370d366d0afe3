#pragma once
// One step of a sequence: the announcement it plays, how it starts, its own chime and trim.
// A sequence keeps its steps as one JSON array of these objects.

#include "Orvane/base/Json.h"
#include "Orvane/model/values/StepStart.h"

#include <QUuid>

#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct SequenceStep {
    QUuid id = QUuid::createUuid();
    QUuid announcementID;
    StepStart start;
    std::optional<std::string> chimeRaw; // absent: the step makes no chime choice of its own
    double gainDB = 0;

    Json toJson() const;
    static JsonResult<SequenceStep> fromJson(const Json& object);

    // The whole array: any step that cannot be read makes the array unreadable.
    static Json arrayToJson(const std::vector<SequenceStep>& steps);
    static JsonResult<std::vector<SequenceStep>> arrayFromJson(const Json& array);

    bool operator==(const SequenceStep&) const = default;
    // Every field in order; the chime adds a presence marker before its text.
    std::size_t hashValue() const;
};

} // namespace orvane

template <> struct std::hash<orvane::SequenceStep> {
    std::size_t operator()(const orvane::SequenceStep& s) const noexcept { return s.hashValue(); }
};
