#include "Orvane/base/Json.h"

#include <fmt/format.h>

#include <cmath>

namespace orvane::json {

using strictjson::requireText;

namespace {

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

JsonResult<QUuid> requireUuid(const Json& object, std::string_view key)
{
    auto text = requireText(object, key);
    if (!text)
        return std::unexpected(text.error());
    auto id = parseUuid(**text);
    if (!id)
        return std::unexpected(JsonError{fmt::format("Invalid UUID string for key \"{}\".", key)});
    return *id;
}

JsonResult<std::optional<QUuid>> optionalUuid(const Json& object, std::string_view key)
{
    return strictjson::optionalMember(object, key, requireUuid);
}

JsonResult<CaseMember> oneCase(const Json& object, std::initializer_list<std::string_view> cases)
{
    const auto found = strictjson::findOneCase(object, std::span(cases.begin(), cases.size()));
    if (!found)
        return std::unexpected(JsonError{std::string(kOneKeyMessage)});
    return CaseMember{std::string(found->name), found->value};
}

} // namespace orvane::json
