/*
 * Reads typed values out of a parsed JSON tree and reports a failure as a value instead of
 * throwing. The member readers go through one lookup that treats null as absent, then check the
 * type, so a missing key and a wrong type get different messages. The optional readers wrap the
 * required ones and turn absence alone into an empty result. Nothing is shared between calls, but
 * several results point into the tree that was passed in, which must outlive them unchanged.
 */
#include "StrictJSON/JsonRead.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <limits>

namespace strictjson {

ReadError missing(std::string_view key)
{
    return {fmt::format("Missing value for key \"{}\".", key)};
}

ReadError wrongType(std::string_view key, std::string_view expected)
{
    return {fmt::format("Expected {} for key \"{}\".", expected, key)};
}

bool allNumbersFinite(const Json& value)
{
    // Only the float kind can hold infinity or NaN; integers, strings, Booleans and null reach the
    // final true. Arrays and objects recurse, so the call depth follows the nesting of the
    // document.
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

std::string uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::optional<QUuid> parseUuid(std::string_view text)
{
    // Fixes the length first, which also refuses the 38-character form with braces.
    if (text.size() != 36)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 8+5=13, 18 and 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast is needed because isxdigit is undefined for negative values, which a plain char
        // can have for non-ASCII bytes.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QUuid::fromString(QAnyStringView(QByteArrayView(text.data(), qsizetype(text.size()))));
}

std::optional<std::int64_t> integerIn(const Json& value, std::int64_t min, std::int64_t max)
{
    std::int64_t result = 0;
    // Must come before the is_number_integer test, which is true for unsigned numbers as well.
    // Without the range check, 2^63 would turn negative in the conversion.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        result = std::int64_t(u);
    } else if (value.is_number_integer()) {
        result = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        // 3.0 is an integer written as a float; 1.5 is not. 9.2e18 stays inside the signed
        // 64-bit range after conversion.
        const double d = value.get<double>();
        // The finite and size tests keep the cast below defined. The limit holds for floats only:
        // 9.21e18 written as a float is refused, while the same number written as an integer
        // passes.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        result = std::int64_t(d);
    } else {
        return std::nullopt;
    }
    // Both ends are included: with a range of 1 to 5, 5.0 passes and 6 does not.
    if (result < min || result > max)
        return std::nullopt;
    return result;
}

ReadResult<double> asDouble(const Json& value, std::string_view what)
{
    if (!value.is_number())
        return std::unexpected(wrongType(what, "a number"));
    // Integers are accepted too and converted, so those beyond 2^53 may be rounded.
    return value.get<double>();
}

ReadResult<std::int64_t> asInt(const Json& value, std::string_view what)
{
    // The full range leaves only the kind, a fraction or 64-bit overflow to fail, all with the
    // same message.
    auto i = integerIn(value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    if (!i)
        return std::unexpected(wrongType(what, "an integer"));
    return *i;
}

const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    // Points into `object`; changing or destroying it invalidates the pointer.
    return &*it;
}

namespace {

// The member when `accepts` takes it; else the failure naming `expected`.
template <typename Accepts>
ReadResult<const Json*> memberOf(const Json& object, std::string_view key, std::string_view expected, Accepts accepts)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    if (!accepts(*v))
        return std::unexpected(wrongType(key, expected));
    return v;
}

} // namespace

ReadResult<double> requireDouble(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    return asDouble(*v, key);
}

ReadResult<std::int64_t> requireInt(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    return asInt(*v, key);
}

ReadResult<bool> requireBool(const Json& object, std::string_view key)
{
    auto v = memberOf(object, key, "a Boolean", [](const Json& j) { return j.is_boolean(); });
    if (!v)
        return std::unexpected(std::move(v.error()));
    return (*v)->get<bool>();
}

ReadResult<const std::string*> requireText(const Json& object, std::string_view key)
{
    auto v = memberOf(object, key, "a string", [](const Json& j) { return j.is_string(); });
    if (!v)
        return std::unexpected(std::move(v.error()));
    // A reference into the tree, so the pointer lasts only as long as `object` does.
    return &(*v)->get_ref<const std::string&>();
}

ReadResult<std::string> requireString(const Json& object, std::string_view key)
{
    auto text = requireText(object, key);
    if (!text)
        return std::unexpected(std::move(text.error()));
    return **text;
}

ReadResult<const Json*> requireObject(const Json& object, std::string_view key)
{
    return memberOf(object, key, "an object", [](const Json& v) { return v.is_object(); });
}

ReadResult<const Json*> requireArray(const Json& object, std::string_view key)
{
    return memberOf(object, key, "an array", [](const Json& v) { return v.is_array(); });
}

ReadResult<std::optional<double>> optionalDouble(const Json& object, std::string_view key)
{
    // Absence is settled before requireDouble runs; a member of the wrong type is still a failure,
    // not an empty result.
    return optionalMember(object, key, requireDouble);
}

ReadResult<std::optional<std::int64_t>> optionalInt(const Json& object, std::string_view key)
{
    return optionalMember(object, key, requireInt);
}

ReadResult<std::optional<bool>> optionalBool(const Json& object, std::string_view key)
{
    return optionalMember(object, key, requireBool);
}

ReadResult<std::optional<std::string>> optionalString(const Json& object, std::string_view key)
{
    return optionalMember(object, key, requireString);
}

std::optional<FoundCase> findOneCase(const Json& object, std::span<const std::string_view> cases)
{
    if (!object.is_object())
        return std::nullopt;
    std::optional<FoundCase> found;
    // Walks all members so that a second match is noticed. With cases "a" and "b", {"a":1,"x":2}
    // gives "a" and {"a":1,"b":2} gives none. A name listed twice in `cases` would also count as
    // two matches. Unlike in member, a null value counts as present.
    for (auto it = object.begin(); it != object.end(); ++it) {
        for (std::string_view name : cases) {
            if (it.key() != name)
                continue;
            if (found)
                return std::nullopt;
            // The name is a view of the entry in `cases` and the value points into `object`, so
            // both must outlive the result.
            found = FoundCase{name, &it.value()};
        }
    }
    return found;
}

Json caseObject(std::string_view name, Json inner)
{
    Json out = Json::object();
    out[std::string(name)] = std::move(inner);
    return out;
}

} // namespace strictjson
