#pragma once
// The error of the store: opening, migrating, fetching or saving. The message is the store
// engine's own description with a short context in front.

#include <string>

namespace orvane {

struct StoreError {
    std::string message;
    bool operator==(const StoreError&) const = default;
};

} // namespace orvane
