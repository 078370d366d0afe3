#pragma once
// The strict reading of JSON members, shared by the application's codec (Orvane/base/Json.h)
// and the remote protocol library (CairnWire/WireJSON.h): one set of rules and one wording of
// every failure for both.
//
// A missing key and null both mean absent; unknown keys are ignored; an integer refuses a
// fraction and a value out of range (a float that holds a whole number counts); UUIDs read in
// either case and are written upper-case; an enumeration is an object with exactly one member
// that names a case.
// Pure functions: any thread.

#include <QUuid>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace strictjson {

using Json = nlohmann::ordered_json;

struct ReadError {
    std::string message;
    bool operator==(const ReadError&) const = default;
};

template <typename T> using ReadResult = std::expected<T, ReadError>;

inline constexpr std::string_view kOneKeyMessage = "Invalid number of keys found, expected one.";

// The failures in their shared wording: `Missing value for key "k".`, `Expected <what> for key "k".`
ReadError missing(std::string_view key);
ReadError wrongType(std::string_view key, std::string_view expected);

// True when every number in the tree is finite.
bool allNumbersFinite(const Json& value);

// The standard 36-character form in upper case, no braces.
std::string uuidText(const QUuid& id);
// Accepts exactly 8-4-4-4-12 hexadecimal digits in any case.
std::optional<QUuid> parseUuid(std::string_view text);

// ---- values ---------------------------------------------------------------------------------

// A whole number in [min, max]: an integer, or a float that holds a whole number.
std::optional<std::int64_t> integerIn(const Json& value, std::int64_t min, std::int64_t max);

// Any number (`what` names it in the failure).
ReadResult<double> asDouble(const Json& value, std::string_view what);
// A whole number in the signed 64-bit range.
ReadResult<std::int64_t> asInt(const Json& value, std::string_view what);

// ---- members --------------------------------------------------------------------------------

// The member's value, or nullptr when it is missing or null (or when `object` is not an object).
const Json* member(const Json& object, std::string_view key);

ReadResult<double> requireDouble(const Json& object, std::string_view key);
ReadResult<std::int64_t> requireInt(const Json& object, std::string_view key);
ReadResult<bool> requireBool(const Json& object, std::string_view key);
ReadResult<std::string> requireString(const Json& object, std::string_view key);
// The member's text in place, not copied.
ReadResult<const std::string*> requireText(const Json& object, std::string_view key);
// The member when it is an object / an array.
ReadResult<const Json*> requireObject(const Json& object, std::string_view key);
ReadResult<const Json*> requireArray(const Json& object, std::string_view key);

// The optional form of a required reader: none when the member is missing or null, else what
// `read(object, key)` gives (its failure included). Works for readers of any error type.
template <typename Read> auto optionalMember(const Json& object, std::string_view key, Read read)
{
    using Result = std::invoke_result_t<Read, const Json&, std::string_view>;
    using Value = std::optional<typename Result::value_type>;
    using Out = std::expected<Value, typename Result::error_type>;
    if (!member(object, key))
        return Out(Value{});
    Result value = read(object, key);
    if (!value)
        return Out(std::unexpect, std::move(value.error()));
    return Out(Value(std::move(*value)));
}

ReadResult<std::optional<double>> optionalDouble(const Json& object, std::string_view key);
ReadResult<std::optional<std::int64_t>> optionalInt(const Json& object, std::string_view key);
ReadResult<std::optional<bool>> optionalBool(const Json& object, std::string_view key);
ReadResult<std::optional<std::string>> optionalString(const Json& object, std::string_view key);

// ---- enumerations ---------------------------------------------------------------------------

// The member of `object` whose name is in `cases` (the name as it stands in `cases`), other
// members ignored; none when `object` is not an object or holds no case member or several.
struct FoundCase {
    std::string_view name;
    const Json* value;
};
std::optional<FoundCase> findOneCase(const Json& object, std::span<const std::string_view> cases);

// Builds {"name": inner}.
Json caseObject(std::string_view name, Json inner = Json::object());

} // namespace strictjson
