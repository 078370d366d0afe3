#pragma once
// Whether a device can be, or is, held exclusively.

#include <cstdint>
#include <variant>
#include <vector>

namespace orvane {

struct HogStatus {
    struct HeldBy {
        std::int32_t pid = -1;
        bool operator==(const HeldBy&) const = default;
    };
    struct Unsupported {
        bool operator==(const Unsupported&) const = default;
    };
    struct Free {
        bool operator==(const Free&) const = default;
    };
    struct Ours {
        bool operator==(const Ours&) const = default;
    };
    std::variant<HeldBy, Unsupported, Free, Ours> value;

    bool operator==(const HogStatus&) const = default;

    // The first held-by-another in list order; else unsupported when any is; else free when
    // any is; else ours (also for an empty list).
    static HogStatus overall(const std::vector<HogStatus>& statuses)
    {
        for (const auto& s : statuses)
            if (std::holds_alternative<HeldBy>(s.value))
                return s;
        for (const auto& s : statuses)
            if (std::holds_alternative<Unsupported>(s.value))
                return s;
        for (const auto& s : statuses)
            if (std::holds_alternative<Free>(s.value))
                return s;
        return {Ours{}};
    }
};

} // namespace orvane
