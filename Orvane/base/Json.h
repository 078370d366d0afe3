#pragma once
// Strict JSON reading and writing on top of nlohmann::ordered_json.
//
// The stored forms of the show follow a few rules everywhere:
//  - writers keep key order (ordered_json) and leave absent optionals out, never null;
//  - non-finite numbers cannot be written: the writer fails and the caller keeps what it had;
//  - readers treat a missing key and null alike, ignore unknown keys, refuse an integer with a
//    fraction, and read UUIDs in any case (they are written upper-case);
//  - an enumeration with values is an object with exactly one member named after its case.

#include <QUuid>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvane {

using Json = nlohmann::ordered_json;

struct JsonError {
    std::string message;
    bool operator==(const JsonError&) const = default;
};

template <typename T> using JsonResult = std::expected<T, JsonError>;

namespace json {

inline constexpr std::string_view kOneKeyMessage = "Invalid number of keys found, expected one.";

// ---- writing ---------------------------------------------------------------------------

// Compact text, keys in insertion order. Fails when any number in the tree is not finite.
JsonResult<std::string> dumpCompact(const Json& value);
// Pretty printed (two-space indent) with object keys sorted, as preset files are written.
JsonResult<std::string> dumpPrettySorted(const Json& value);
// True when every number in the tree is finite.
bool allNumbersFinite(const Json& value);

// Parses text; a syntax error becomes a JsonError naming the position.
JsonResult<Json> parse(std::string_view text);

// ---- UUIDs -------------------------------------------------------------------------------

// The standard 36-character form in upper case, no braces.
std::string uuidText(const QUuid& id);
// Accepts exactly 8-4-4-4-12 hexadecimal digits in any case.
std::optional<QUuid> parseUuid(std::string_view text);

// ---- reading members ---------------------------------------------------------------------

// The member's value, or nullptr when it is missing or null.
const Json* member(const Json& object, std::string_view key);

JsonResult<double> requireDouble(const Json& object, std::string_view key);
JsonResult<std::optional<double>> optionalDouble(const Json& object, std::string_view key);
JsonResult<std::int64_t> requireInt(const Json& object, std::string_view key);
JsonResult<std::optional<std::int64_t>> optionalInt(const Json& object, std::string_view key);
JsonResult<bool> requireBool(const Json& object, std::string_view key);
JsonResult<std::optional<bool>> optionalBool(const Json& object, std::string_view key);
JsonResult<std::string> requireString(const Json& object, std::string_view key);
JsonResult<std::optional<std::string>> optionalString(const Json& object, std::string_view key);
JsonResult<QUuid> requireUuid(const Json& object, std::string_view key);
JsonResult<std::optional<QUuid>> optionalUuid(const Json& object, std::string_view key);
JsonResult<const Json*> requireObject(const Json& object, std::string_view key);
JsonResult<const Json*> requireArray(const Json& object, std::string_view key);

// Value-level readers, for array elements and already-found members.
JsonResult<double> asDouble(const Json& value, std::string_view what);
JsonResult<std::int64_t> asInt(const Json& value, std::string_view what);

// The single case member of an enumeration object. Members that name no case in `cases` are
// ignored; zero or several known members fail with kOneKeyMessage.
struct CaseMember {
    std::string name;
    const Json* value;
};
JsonResult<CaseMember> oneCase(const Json& object, std::initializer_list<std::string_view> cases);

// Builds {"case": inner}.
Json caseObject(std::string_view name, Json inner = Json::object());

// ---- dates -------------------------------------------------------------------------------

// Stored dates are seconds since 2001-01-01 00:00:00 UTC.
inline constexpr std::int64_t kReferenceDateUnixSeconds = 978307200;

} // namespace json
} // namespace orvane
