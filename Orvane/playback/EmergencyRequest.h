#pragma once
// A guarded play held until the operator has entered the Emergency PIN, and a preview of an
// emergency-tone item held until the operator confirms it.

#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/model/values/PlayTrigger.h"

#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvane {

struct EmergencyRequest {
    QUuid id = QUuid::createUuid();
    LibraryItem item;
    PlayTrigger trigger = PlayTrigger::manual;
    std::optional<std::int64_t> slot;
};

struct PendingPreview {
    QUuid id = QUuid::createUuid();
    std::string title;
    std::function<void()> run;
};

} // namespace orvane
