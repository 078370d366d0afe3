#include "CairnWire/WireJSON.h"

#include <algorithm>
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>

namespace cairnwire::WireJSON {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeDecodeTable()
{
    std::array<std::int8_t, 256> table{};
    for (auto& v : table)
        v = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = std::int8_t(i);
    return table;
}
constexpr auto kDecodeTable = makeDecodeTable();

bool allNumbersFinite(const Json& value)
{
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& v : value) {
            if (!allNumbersFinite(v))
                return false;
        }
    }
    return true;
}

WireError missing(std::string_view key)
{
    return {WireError::Kind::decoding, fmt::format("Missing value for key \"{}\".", key)};
}

WireError wrongType(std::string_view key, std::string_view expected)
{
    return {WireError::Kind::decoding, fmt::format("Expected {} for key \"{}\".", expected, key)};
}

// An integral JSON number in [min, max]; a float counts when it holds a whole number.
std::optional<std::int64_t> integerIn(const Json& v, std::int64_t min, std::int64_t max)
{
    std::int64_t result = 0;
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        result = std::int64_t(u);
    } else if (v.is_number_integer()) {
        result = v.get<std::int64_t>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // 9.2e18 stays inside the signed 64-bit range after conversion.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        result = std::int64_t(d);
    } else {
        return std::nullopt;
    }
    if (result < min || result > max)
        return std::nullopt;
    return result;
}

std::optional<double> finiteNumber(const Json& v)
{
    if (!v.is_number())
        return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

WireResult<Bytes> encode(const Json& value)
{
    if (!allNumbersFinite(value))
        return std::unexpected(WireError{WireError::Kind::encoding, "A number is not finite and cannot be written."});
    try {
        const std::string text = value.dump();
        return Bytes(text.begin(), text.end());
    } catch (const Json::exception&) {
        return std::unexpected(
            WireError{WireError::Kind::encoding, "A text is not valid UTF-8 and cannot be written."});
    }
}

WireResult<Json> decode(std::span<const std::uint8_t> bytes)
{
    // The reader takes a NUL byte for the end of the input and would leave what follows unread:
    // refuse it (it is never valid JSON). Without exceptions: a syntax error, a second value or
    // trailing text gives a discarded value.
    if (std::ranges::find(bytes, std::uint8_t{0}) != bytes.end())
        return std::unexpected(WireError{WireError::Kind::decoding, "The data isn't one valid JSON value."});
    Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::unexpected(WireError{WireError::Kind::decoding, "The data isn't one valid JSON value."});
    return value;
}

std::string base64(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t n = std::uint32_t(bytes[i]) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<Bytes> fromBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t digits = last ? 4 - padding : 4;
        std::uint32_t n = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint32_t sextet = 0;
            if (k < digits) {
                const auto v = kDecodeTable[static_cast<unsigned char>(text[i + k])];
                if (v < 0)
                    return std::nullopt; // also catches "=" before the end
                sextet = std::uint32_t(v);
            }
            n = (n << 6) | sextet;
        }
        out.push_back(std::uint8_t(n >> 16));
        if (digits >= 3)
            out.push_back(std::uint8_t(n >> 8));
        if (digits == 4)
            out.push_back(std::uint8_t(n));
        // The bits below the last whole byte must be zero, so every byte string has one form.
        if (digits == 2 && (n & 0xFFFF) != 0)
            return std::nullopt;
        if (digits == 3 && (n & 0xFF) != 0)
            return std::nullopt;
    }
    return out;
}

std::string base64url(std::span<const std::uint8_t> bytes)
{
    std::string text = base64(bytes);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '+')
            out += '-';
        else if (c == '/')
            out += '_';
        else if (c != '=')
            out += c;
    }
    return out;
}

std::string uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::optional<QUuid> parseUuid(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QUuid::fromString(QAnyStringView(QByteArrayView(text.data(), qsizetype(text.size()))));
}

Json number(double value)
{
    constexpr double kExactIntegers = 9007199254740992.0; // 2^53
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= kExactIntegers &&
        !(value == 0 && std::signbit(value)))
        return Json(std::int64_t(value));
    return Json(value);
}

Json date(WireDate value)
{
    return number(millisecondsOf(value));
}

const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

WireResult<bool> requireBool(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    if (!v->is_boolean())
        return std::unexpected(wrongType(key, "a Boolean"));
    return v->get<bool>();
}

WireResult<std::int64_t> requireInt(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    auto i = integerIn(*v, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    if (!i)
        return std::unexpected(wrongType(key, "an integer"));
    return *i;
}

WireResult<std::uint32_t> requireUInt32(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    auto i = integerIn(*v, 0, std::numeric_limits<std::uint32_t>::max());
    if (!i)
        return std::unexpected(wrongType(key, "an integer from 0 to 4294967295"));
    return std::uint32_t(*i);
}

WireResult<std::uint16_t> requireUInt16(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    auto i = integerIn(*v, 0, std::numeric_limits<std::uint16_t>::max());
    if (!i)
        return std::unexpected(wrongType(key, "an integer from 0 to 65535"));
    return std::uint16_t(*i);
}

WireResult<double> requireDouble(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    auto d = finiteNumber(*v);
    if (!d)
        return std::unexpected(wrongType(key, "a number"));
    return *d;
}

WireResult<std::optional<double>> optionalDouble(const Json& object, std::string_view key)
{
    if (!member(object, key))
        return std::optional<double>{};
    auto d = requireDouble(object, key);
    if (!d)
        return std::unexpected(d.error());
    return std::optional<double>(*d);
}

WireResult<std::string> requireString(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    if (!v->is_string())
        return std::unexpected(wrongType(key, "a string"));
    return v->get<std::string>();
}

WireResult<std::optional<std::string>> optionalString(const Json& object, std::string_view key)
{
    if (!member(object, key))
        return std::optional<std::string>{};
    auto s = requireString(object, key);
    if (!s)
        return std::unexpected(s.error());
    return std::optional<std::string>(std::move(*s));
}

WireResult<Bytes> requireBytes(const Json& object, std::string_view key)
{
    auto text = requireString(object, key);
    if (!text)
        return std::unexpected(text.error());
    auto bytes = fromBase64(*text);
    if (!bytes)
        return std::unexpected(wrongType(key, "padded Base64 text"));
    return std::move(*bytes);
}

WireResult<std::optional<Bytes>> optionalBytes(const Json& object, std::string_view key)
{
    if (!member(object, key))
        return std::optional<Bytes>{};
    auto b = requireBytes(object, key);
    if (!b)
        return std::unexpected(b.error());
    return std::optional<Bytes>(std::move(*b));
}

WireResult<QUuid> requireUuid(const Json& object, std::string_view key)
{
    auto text = requireString(object, key);
    if (!text)
        return std::unexpected(text.error());
    auto id = parseUuid(*text);
    if (!id)
        return std::unexpected(wrongType(key, "a UUID"));
    return *id;
}

WireResult<WireDate> requireDate(const Json& object, std::string_view key)
{
    auto ms = requireDouble(object, key);
    if (!ms)
        return std::unexpected(ms.error());
    return wireDateFromMilliseconds(*ms);
}

WireResult<std::optional<WireDate>> optionalDate(const Json& object, std::string_view key)
{
    if (!member(object, key))
        return std::optional<WireDate>{};
    auto d = requireDate(object, key);
    if (!d)
        return std::unexpected(d.error());
    return std::optional<WireDate>(*d);
}

WireResult<const Json*> requireObject(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    if (!v->is_object())
        return std::unexpected(wrongType(key, "an object"));
    return v;
}

WireResult<const Json*> optionalObject(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return static_cast<const Json*>(nullptr);
    if (!v->is_object())
        return std::unexpected(wrongType(key, "an object"));
    return v;
}

WireResult<const Json*> requireArray(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    if (!v->is_array())
        return std::unexpected(wrongType(key, "an array"));
    return v;
}

WireResult<CaseMember> oneCase(const Json& value, std::span<const std::string_view> cases, std::string_view typeName)
{
    if (!value.is_object())
        return std::unexpected(decodingError(typeName, "Expected an object."));
    std::optional<CaseMember> found;
    for (auto it = value.begin(); it != value.end(); ++it) {
        for (std::string_view name : cases) {
            if (it.key() != name)
                continue;
            if (found)
                return std::unexpected(decodingError(typeName, kOneKeyMessage));
            found = CaseMember{name, &it.value()};
        }
    }
    if (!found)
        return std::unexpected(decodingError(typeName, kOneKeyMessage));
    if (!found->value->is_object())
        return std::unexpected(
            decodingError(typeName, fmt::format("Expected an object for case \"{}\".", found->name)));
    return *found;
}

Json caseObject(std::string_view name, Json inner)
{
    Json out = Json::object();
    out[std::string(name)] = std::move(inner);
    return out;
}

WireError decodingError(std::string_view typeName, std::string_view detail)
{
    // The one-key failure keeps its exact wording; other details name the type read.
    if (detail == kOneKeyMessage)
        return {WireError::Kind::decoding, std::string(kOneKeyMessage)};
    return {WireError::Kind::decoding, fmt::format("{}: {}", typeName, detail)};
}

} // namespace cairnwire::WireJSON
