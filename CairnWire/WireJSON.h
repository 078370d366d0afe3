#pragma once
// The protocol's one JSON coding, shared by messages, frames and the pairing invite.
//
// Writing: compact UTF-8, keys in the order they were added, absent optionals left out,
// byte strings as padded standard Base64, points in time as milliseconds since 1970, and a
// number that is not finite makes the whole write fail.
// Reading: exactly one JSON value and nothing after it; keys found by exact name, unknown keys
// ignored, a missing key and null both mean absent; integers refuse fractions and values out of
// range; byte strings must be padded standard Base64; an enumeration is an object with exactly
// one member that names a case.

#include "CairnWire/WireTypes.h"
#include "StrictJSON/JsonRead.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cairnwire {

using Json = nlohmann::ordered_json;

namespace WireJSON {

using strictjson::kOneKeyMessage;

// ---- whole documents ------------------------------------------------------------------------

// Compact UTF-8 bytes. Fails (kind encoding) on a non-finite number or a string that is not UTF-8.
WireResult<Bytes> encode(const Json& value);
// Exactly one JSON value, surrounding white space allowed, nothing else.
WireResult<Json> decode(std::span<const std::uint8_t> bytes);

// A message type's value read from bytes: decode, then Message::fromJson.
template <typename Message> WireResult<Message> decodeMessage(std::span<const std::uint8_t> bytes)
{
    auto json = decode(bytes);
    if (!json)
        return std::unexpected(json.error());
    return Message::fromJson(*json);
}

// ---- value forms ----------------------------------------------------------------------------

std::string base64(std::span<const std::uint8_t> bytes);
// Standard alphabet, "=" padding required, no white space, unused bits zero.
std::optional<Bytes> fromBase64(std::string_view text);
// RFC 4648 section 5 without padding ("+" -> "-", "/" -> "_", "=" dropped).
std::string base64url(std::span<const std::uint8_t> bytes);

// 8-4-4-4-12 hexadecimal digits, upper case.
using strictjson::uuidText;
// Accepts exactly the 36-character form in either case.
using strictjson::parseUuid;

// A floating-point value as written: whole numbers up to 2^53 without a fraction ("3", not
// "3.0"), others in shortest round-trip form. A non-finite value is kept so that encode fails.
Json number(double value);
// Milliseconds since 1970 as a number.
Json date(WireDate value);

// ---- reading members ------------------------------------------------------------------------
// The shared strict reader (StrictJSON/JsonRead.h), its failures as decoding errors.

// The member, or nullptr when it is missing or null (or when `object` is not an object).
using strictjson::member;

WireResult<bool> requireBool(const Json& object, std::string_view key);
WireResult<std::int64_t> requireInt(const Json& object, std::string_view key);
WireResult<std::uint32_t> requireUInt32(const Json& object, std::string_view key);
WireResult<std::uint16_t> requireUInt16(const Json& object, std::string_view key);
WireResult<double> requireDouble(const Json& object, std::string_view key);
WireResult<std::optional<double>> optionalDouble(const Json& object, std::string_view key);
WireResult<std::string> requireString(const Json& object, std::string_view key);
WireResult<std::optional<std::string>> optionalString(const Json& object, std::string_view key);
WireResult<Bytes> requireBytes(const Json& object, std::string_view key);
WireResult<std::optional<Bytes>> optionalBytes(const Json& object, std::string_view key);
WireResult<QUuid> requireUuid(const Json& object, std::string_view key);
WireResult<WireDate> requireDate(const Json& object, std::string_view key);
WireResult<std::optional<WireDate>> optionalDate(const Json& object, std::string_view key);
// The member when it is an object (required) / an array (required).
WireResult<const Json*> requireObject(const Json& object, std::string_view key);
WireResult<const Json*> optionalObject(const Json& object, std::string_view key);
WireResult<const Json*> requireArray(const Json& object, std::string_view key);

// The case of an enumeration object: the one member whose name is in `cases`. Other members
// are ignored; none or several case members fail with kOneKeyMessage, a top level that is not
// an object fails too. The case's value must be an object.
struct CaseMember {
    std::string_view name;
    const Json* value;
};
WireResult<CaseMember> oneCase(const Json& value, std::span<const std::string_view> cases, std::string_view typeName);

// Builds {"name": inner}.
using strictjson::caseObject;

// A decoding error naming what was being read.
WireError decodingError(std::string_view typeName, std::string_view detail);

// Reads an enumeration object: finds its one case member (as oneCase) and hands the case's
// index and value to `readCase`, which returns the case; a failure names the case read.
template <typename Case, typename ReadCase>
WireResult<Case> readEnumeration(const Json& value, std::span<const std::string_view> cases, std::string_view typeName,
                                 ReadCase readCase)
{
    auto found = oneCase(value, cases, typeName);
    if (!found)
        return std::unexpected(found.error());
    std::size_t index = 0;
    while (cases[index] != found->name)
        ++index;
    WireResult<Case> read = readCase(index, *found->value);
    if (!read) {
        return std::unexpected(
            decodingError(std::string(typeName) + "." + std::string(found->name), read.error().message));
    }
    return read;
}

} // namespace WireJSON
} // namespace cairnwire
