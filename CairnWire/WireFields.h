#pragma once
// The protocol's records and enumerations described as tables, and the one writer and the one
// reader made from them, shared by the application messages (RemoteMessage) and the frames
// (WireFrame).
//
// A record's table lists its fields: the JSON key and the member it fills. Writing puts the
// fields in table order and leaves an absent optional out; reading takes them in table order
// and returns the first failure. An enumeration's table lists its cases in the order of its
// variant, each with its name (the JSON key) and its fields; it is written as {"name": {fields}}
// and read as WireJSON::readEnumeration reads it.
// Pure functions: any thread.

#include "CairnWire/WireJSON.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace cairnwire::WireFields {

template <typename Owner, typename T> struct Field {
    std::string_view key;
    T Owner::*member;
};

template <typename Owner, typename T> constexpr Field<Owner, T> field(std::string_view key, T Owner::*member)
{
    return {key, member};
}

// One case of an enumeration: its name and the fields of its payload.
template <typename Case, typename... Fields> struct CaseTable {
    std::string_view name;
    std::tuple<Fields...> fields;
};

template <typename Case, typename... Fields>
constexpr CaseTable<Case, Fields...> wireCase(std::string_view name, Fields... fields)
{
    return {name, std::tuple<Fields...>{fields...}};
}

namespace detail {

template <typename T> struct IsOptional : std::false_type {
};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {
};
template <typename T> struct IsList : std::false_type {
};
template <typename T> struct IsList<std::vector<T>> : std::true_type {
};

// A nested record: a type with its own toJson and fromJson.
template <typename T>
concept Record = requires(const T& value, const Json& json)
{
    {
        value.toJson()
        } -> std::same_as<Json>;
    {
        T::fromJson(json)
        } -> std::same_as<WireResult<T>>;
};

template <typename T> Json written(const T& value)
{
    if constexpr (std::is_same_v<T, double>)
        return WireJSON::number(value);
    else if constexpr (std::is_same_v<T, Bytes>)
        return WireJSON::base64(value);
    else if constexpr (std::is_same_v<T, QUuid>)
        return WireJSON::uuidText(value);
    else if constexpr (std::is_same_v<T, WireDate>)
        return WireJSON::date(value);
    else if constexpr (Record<T>)
        return value.toJson();
    else if constexpr (IsList<T>::value) {
        Json list = Json::array();
        for (const auto& item : value)
            list.push_back(written(item));
        return list;
    } else {
        return Json(value); // text, Booleans and integers as they are
    }
}

template <typename T> WireResult<T> readMember(const Json& object, std::string_view key)
{
    using namespace WireJSON;
    if constexpr (std::is_same_v<T, std::string>) {
        return requireString(object, key);
    } else if constexpr (std::is_same_v<T, bool>) {
        return requireBool(object, key);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return requireInt(object, key);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return requireUInt32(object, key);
    } else if constexpr (std::is_same_v<T, double>) {
        return requireDouble(object, key);
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return requireBytes(object, key);
    } else if constexpr (std::is_same_v<T, QUuid>) {
        return requireUuid(object, key);
    } else if constexpr (std::is_same_v<T, WireDate>) {
        return requireDate(object, key);
    } else if constexpr (IsOptional<T>::value) {
        using Inner = typename T::value_type;
        if constexpr (Record<Inner>) {
            // A present record reads as it stands; one that is not an object fails in its own words.
            const Json* found = member(object, key);
            if (!found)
                return T{};
            auto record = Inner::fromJson(*found);
            if (!record)
                return std::unexpected(record.error());
            return T(std::move(*record));
        } else {
            return strictjson::optionalMember(object, key, readMember<Inner>);
        }
    } else if constexpr (IsList<T>::value) {
        auto list = requireArray(object, key);
        if (!list)
            return std::unexpected(list.error());
        T out;
        out.reserve((*list)->size());
        for (const Json& item : **list) {
            auto read = T::value_type::fromJson(item);
            if (!read)
                return std::unexpected(read.error());
            out.push_back(std::move(*read));
        }
        return out;
    } else {
        static_assert(Record<T>, "a member kind the protocol does not write");
        auto found = requireObject(object, key);
        if (!found)
            return std::unexpected(found.error());
        return T::fromJson(**found);
    }
}

} // namespace detail

// ---- records ------------------------------------------------------------------------------------

template <typename Owner, typename... T> Json write(const Owner& value, const std::tuple<Field<Owner, T>...>& fields)
{
    Json out = Json::object();
    const auto put = [&]<typename M>(const Field<Owner, M>& f) {
        const M& member = value.*f.member;
        if constexpr (detail::IsOptional<M>::value) {
            if (member)
                out[std::string(f.key)] = detail::written(*member);
        } else {
            out[std::string(f.key)] = detail::written(member);
        }
    };
    std::apply([&](const auto&... f) { (put(f), ...); }, fields);
    return out;
}

// The fields of `object` into a default value of Owner; the first failure in table order.
template <typename Owner, typename... T>
WireResult<Owner> read(const Json& object, const std::tuple<Field<Owner, T>...>& fields)
{
    Owner out{};
    std::optional<WireError> failure;
    const auto take = [&]<typename M>(const Field<Owner, M>& f) {
        auto value = detail::readMember<M>(object, f.key);
        if (!value) {
            failure = std::move(value.error());
            return false;
        }
        out.*f.member = std::move(*value);
        return true;
    };
    std::apply([&](const auto&... f) { static_cast<void>((take(f) && ...)); }, fields);
    if (failure)
        return std::unexpected(std::move(*failure));
    return out;
}

// A record that must be an object: fails with "Expected an object." otherwise.
template <typename Owner, typename... T>
WireResult<Owner> readRecord(const Json& value, const std::tuple<Field<Owner, T>...>& fields)
{
    if (!value.is_object())
        return std::unexpected(WireError{WireError::Kind::decoding, "Expected an object."});
    return read(value, fields);
}

// ---- enumerations -------------------------------------------------------------------------------

// The case names of an enumeration table, in order.
template <typename... Cases> constexpr auto caseNames(const std::tuple<Cases...>& cases)
{
    return std::apply([](const auto&... c) { return std::array<std::string_view, sizeof...(Cases)>{c.name...}; },
                      cases);
}

// {"name": {fields}} for the value's case.
template <typename Variant, typename... Cases>
Json writeEnumeration(const Variant& value, const std::tuple<Cases...>& cases)
{
    static_assert(sizeof...(Cases) == std::variant_size_v<Variant>);
    Json out;
    std::size_t index = 0;
    const auto writeIf = [&]<typename Case, typename... F>(const CaseTable<Case, F...>& c) {
        if (index++ != value.index())
            return false;
        out = WireJSON::caseObject(c.name, write(std::get<Case>(value), c.fields));
        return true;
    };
    std::apply([&](const auto&... c) { (writeIf(c) || ...); }, cases);
    return out;
}

// Reads the enumeration (see WireJSON::readEnumeration); `typeName` names it in failures.
template <typename Variant, typename... Cases>
WireResult<Variant> readEnumeration(const Json& json, const std::tuple<Cases...>& cases, std::string_view typeName)
{
    static_assert(sizeof...(Cases) == std::variant_size_v<Variant>);
    const auto names = caseNames(cases);
    const auto readCase = [&](std::size_t wanted, const Json& payload) -> WireResult<Variant> {
        std::optional<WireResult<Variant>> out;
        std::size_t index = 0;
        const auto readIf = [&]<typename Case, typename... F>(const CaseTable<Case, F...>& c) {
            if (index++ != wanted)
                return false;
            auto read = WireFields::read<Case>(payload, c.fields);
            out = read ? WireResult<Variant>(std::move(*read)) : std::unexpected(std::move(read.error()));
            return true;
        };
        std::apply([&](const auto&... c) { (readIf(c) || ...); }, cases);
        return std::move(*out);
    };
    return WireJSON::readEnumeration<Variant>(json, names, typeName, readCase);
}

// A message type holding `Case value`, read from JSON through its enumeration table.
template <typename Message, typename... Cases>
WireResult<Message> readMessage(const Json& json, const std::tuple<Cases...>& cases, std::string_view typeName)
{
    auto read = readEnumeration<typename Message::Case>(json, cases, typeName);
    if (!read)
        return std::unexpected(read.error());
    return Message{std::move(*read)};
}

} // namespace cairnwire::WireFields
