#pragma once
// Which chime sounds before an announcement. Stored everywhere as its chime string:
// "builtin:<raw>", "custom:<path below the Audio folder>" or "none".

#include "Orvane/model/values/BuiltInChime.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace orvane {

struct ChimeChoice {
    struct BuiltIn {
        BuiltInChime chime;
        bool operator==(const BuiltIn&) const = default;
    };
    struct Custom {
        std::string path; // relative to the library's Audio folder, kept verbatim
        bool operator==(const Custom&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };

    std::variant<BuiltIn, Custom, None> value = None{};

    static ChimeChoice builtIn(BuiltInChime chime) { return {BuiltIn{chime}}; }
    static ChimeChoice custom(std::string path) { return {Custom{std::move(path)}}; }
    static ChimeChoice none() { return {None{}}; }

    // Never fails: an unknown built-in name or any other text is no chime.
    static ChimeChoice parse(std::string_view chimeString);

    std::string raw() const;
    std::string displayName() const;
    bool isEmergencyTone() const;

    bool operator==(const ChimeChoice&) const = default;
};

} // namespace orvane

// Hashes the chime string, which tells every two unequal choices apart.
template <> struct std::hash<orvane::ChimeChoice> {
    std::size_t operator()(const orvane::ChimeChoice& c) const { return std::hash<std::string>{}(c.raw()); }
};
