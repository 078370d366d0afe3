#pragma once
// One step of a sequence: the announcement it plays, how it starts, its own chime and trim.
// A sequence keeps its steps as one JSON array of these objects.

#include "Orvane/base/Json.h"
#include "Orvane/model/StepStart.h"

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
};

} // namespace orvane
