#pragma once
// Strict JSON reading and writing on top of nlohmann::ordered_json.
//
// The stored forms of the show follow a few rules everywhere:
//  - writers keep key order (ordered_json) and leave absent optionals out, never null;
//  - non-finite numbers cannot be written: the writer fails and the caller keeps what it had;
//  - readers treat a missing key and null alike, ignore unknown keys, refuse an integer with a
//    fraction, and read UUIDs in any case (they are written upper-case);
//  - an enumeration with values is an object with exactly one member named after its case.
// The member readers are StrictJSON's, shared with the remote protocol library; this header
// names them here and adds the writers, the text parser and the application's own forms.

#include "StrictJSON/JsonRead.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

using Json = nlohmann::ordered_json;

// The shared reader's failure: one message.
using JsonError = strictjson::ReadError;

template <typename T> using JsonResult = std::expected<T, JsonError>;

namespace json {

using strictjson::kOneKeyMessage;

// ---- writing ---------------------------------------------------------------------------

// Compact text, keys in insertion order. Fails when any number in the tree is not finite.
JsonResult<std::string> dumpCompact(const Json& value);
// Pretty printed (two-space indent) with object keys sorted, as preset files are written.
JsonResult<std::string> dumpPrettySorted(const Json& value);
// True when every number in the tree is finite.
using strictjson::allNumbersFinite;

// Parses text; a syntax error becomes a JsonError naming the position.
JsonResult<Json> parse(std::string_view text);

// ---- UUIDs -------------------------------------------------------------------------------

// The standard 36-character form in upper case, no braces.
using strictjson::uuidText;
// Accepts exactly 8-4-4-4-12 hexadecimal digits in any case.
using strictjson::parseUuid;

// ---- reading members (StrictJSON/JsonRead.h) ---------------------------------------------

// The member's value, or nullptr when it is missing or null.
using strictjson::member;

using strictjson::optionalBool;
using strictjson::optionalDouble;
using strictjson::optionalInt;
using strictjson::optionalString;
using strictjson::requireArray;
using strictjson::requireBool;
using strictjson::requireDouble;
using strictjson::requireInt;
using strictjson::requireObject;
using strictjson::requireString;
// A UUID that does not parse fails with `Invalid UUID string for key "k".`
JsonResult<QUuid> requireUuid(const Json& object, std::string_view key);
JsonResult<std::optional<QUuid>> optionalUuid(const Json& object, std::string_view key);

// Value-level readers, for array elements and already-found members.
using strictjson::asDouble;
using strictjson::asInt;

// The single case member of an enumeration object. Members that name no case in `cases` are
// ignored; zero or several known members fail with kOneKeyMessage.
struct CaseMember {
    std::string name;
    const Json* value;
};
JsonResult<CaseMember> oneCase(const Json& object, std::initializer_list<std::string_view> cases);

// Builds {"case": inner}.
using strictjson::caseObject;

// ---- dates -------------------------------------------------------------------------------

// Stored dates are seconds since 2001-01-01 00:00:00 UTC.
inline constexpr std::int64_t kReferenceDateUnixSeconds = 978307200;

} // namespace json
} // namespace orvane
