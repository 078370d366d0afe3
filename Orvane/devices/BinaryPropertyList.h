#pragma once
// Writes the binary property list format ("bplist00"): integers, strings, arrays and
// dictionaries, which is all a shortcut file holds. Dictionary keys keep the order given.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvane {

struct PlistValue {
    using Array = std::vector<PlistValue>;
    using Dictionary = std::vector<std::pair<std::string, PlistValue>>;
    std::variant<std::int64_t, std::string, Array, Dictionary> value;

    PlistValue(std::int64_t v) : value(v) { }
    PlistValue(int v) : value(std::int64_t(v)) { }
    PlistValue(std::string v) : value(std::move(v)) { }
    PlistValue(const char* v) : value(std::string(v)) { }
    PlistValue(Array v) : value(std::move(v)) { }
    PlistValue(Dictionary v) : value(std::move(v)) { }

    bool operator==(const PlistValue&) const = default;
};

// Strings are UTF-8 in; ASCII ones are stored as ASCII, others as UTF-16.
std::string binaryPropertyList(const PlistValue& root);

} // namespace orvane
