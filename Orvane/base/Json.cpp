#include "Orvane/base/Json.h"

#include <fmt/format.h>

#include <cmath>

namespace orvane::json {
namespace {

JsonError missing(std::string_view key)
{
    return {fmt::format("Missing value for key \"{}\".", key)};
}

JsonError wrongType(std::string_view key, std::string_view expected)
{
    return {fmt::format("Expected {} for key \"{}\".", expected, key)};
}

// Sorted-key copy: ordered_json keeps insertion order, so rebuild objects in key order.
Json sortedCopy(const Json& value)
{
    if (value.is_object()) {
        std::map<std::string, Json> sorted;
        for (auto it = value.begin(); it != value.end(); ++it)
            sorted.emplace(it.key(), sortedCopy(it.value()));
        Json out = Json::object();
        for (auto& [k, v] : sorted)
            out[k] = std::move(v);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& v : value)
            out.push_back(sortedCopy(v));
        return out;
    }
    return value;
}

} // namespace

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

JsonResult<std::string> dumpCompact(const Json& value)
{
    if (!allNumbersFinite(value))
        return std::unexpected(JsonError{"A number is not finite and cannot be written."});
    return value.dump();
}

JsonResult<std::string> dumpPrettySorted(const Json& value)
{
    if (!allNumbersFinite(value))
        return std::unexpected(JsonError{"A number is not finite and cannot be written."});
    return sortedCopy(value).dump(2);
}

JsonResult<Json> parse(std::string_view text)
{
    // The reader takes a NUL byte for the end of the input and would accept whatever follows it
    // unread; a NUL is never valid JSON (raw control characters are not allowed in strings).
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        return std::unexpected(JsonError{fmt::format("The data isn't valid JSON (byte {}).", nul + 1)});
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        return std::unexpected(JsonError{fmt::format("The data isn't valid JSON (byte {}).", e.byte)});
    } catch (const Json::exception&) {
        // A number beyond the range of a double (1e400) is valid syntax the reader refuses.
        return std::unexpected(JsonError{"The data holds a value that can't be read."});
    }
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
    QUuid id = QUuid::fromString(QAnyStringView(QByteArrayView(text.data(), qsizetype(text.size()))));
    return id;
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

JsonResult<double> asDouble(const Json& value, std::string_view what)
{
    if (!value.is_number())
        return std::unexpected(wrongType(what, "a number"));
    return value.get<double>();
}

JsonResult<std::int64_t> asInt(const Json& value, std::string_view what)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return std::unexpected(wrongType(what, "an integer"));
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // 3.0 is an integer written as a float; 1.5 is not an integer.
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return static_cast<std::int64_t>(d);
    }
    return std::unexpected(wrongType(what, "an integer"));
}

JsonResult<double> requireDouble(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    return asDouble(*v, key);
}

JsonResult<std::optional<double>> optionalDouble(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::optional<double>{};
    auto d = asDouble(*v, key);
    if (!d)
        return std::unexpected(d.error());
    return std::optional<double>(*d);
}

JsonResult<std::int64_t> requireInt(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    return asInt(*v, key);
}

JsonResult<std::optional<std::int64_t>> optionalInt(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::optional<std::int64_t>{};
    auto i = asInt(*v, key);
    if (!i)
        return std::unexpected(i.error());
    return std::optional<std::int64_t>(*i);
}

JsonResult<bool> requireBool(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    if (!v->is_boolean())
        return std::unexpected(wrongType(key, "a Boolean"));
    return v->get<bool>();
}

JsonResult<std::optional<bool>> optionalBool(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::optional<bool>{};
    if (!v->is_boolean())
        return std::unexpected(wrongType(key, "a Boolean"));
    return std::optional<bool>(v->get<bool>());
}

JsonResult<std::string> requireString(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    if (!v->is_string())
        return std::unexpected(wrongType(key, "a string"));
    return v->get<std::string>();
}

JsonResult<std::optional<std::string>> optionalString(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::optional<std::string>{};
    if (!v->is_string())
        return std::unexpected(wrongType(key, "a string"));
    return std::optional<std::string>(v->get<std::string>());
}

JsonResult<QUuid> requireUuid(const Json& object, std::string_view key)
{
    auto text = requireString(object, key);
    if (!text)
        return std::unexpected(text.error());
    auto id = parseUuid(*text);
    if (!id)
        return std::unexpected(JsonError{fmt::format("Invalid UUID string for key \"{}\".", key)});
    return *id;
}

JsonResult<std::optional<QUuid>> optionalUuid(const Json& object, std::string_view key)
{
    if (!member(object, key))
        return std::optional<QUuid>{};
    auto id = requireUuid(object, key);
    if (!id)
        return std::unexpected(id.error());
    return std::optional<QUuid>(*id);
}

JsonResult<const Json*> requireObject(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    if (!v->is_object())
        return std::unexpected(wrongType(key, "an object"));
    return v;
}

JsonResult<const Json*> requireArray(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(missing(key));
    if (!v->is_array())
        return std::unexpected(wrongType(key, "an array"));
    return v;
}

JsonResult<CaseMember> oneCase(const Json& object, std::initializer_list<std::string_view> cases)
{
    if (!object.is_object())
        return std::unexpected(JsonError{std::string(kOneKeyMessage)});
    std::optional<CaseMember> found;
    for (auto it = object.begin(); it != object.end(); ++it) {
        for (auto name : cases) {
            if (it.key() != name)
                continue;
            if (found)
                return std::unexpected(JsonError{std::string(kOneKeyMessage)});
            found = CaseMember{it.key(), &it.value()};
        }
    }
    if (!found)
        return std::unexpected(JsonError{std::string(kOneKeyMessage)});
    return *found;
}

Json caseObject(std::string_view name, Json inner)
{
    Json out = Json::object();
    out[std::string(name)] = std::move(inner);
    return out;
}

} // namespace orvane::json
