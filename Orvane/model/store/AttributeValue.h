#pragma once
// One stored attribute value, as the store and the model context move it between entity
// structs and SQL rows. Absent (an optional without a value) is std::monostate.

#include "Orvane/base/Clock.h"

#include <QByteArray>
#include <QUuid>

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvane {

enum class AttributeType { uuid, text, integer, real, boolean, date, data, integerList, realList, uuidList };

using AttributeValue = std::variant<std::monostate, QUuid, std::string, std::int64_t, double, bool, TimePoint,
                                    QByteArray, std::vector<std::int64_t>, std::vector<double>, std::vector<QUuid>>;

inline bool isAbsent(const AttributeValue& v)
{
    return std::holds_alternative<std::monostate>(v);
}

// ---- struct member <-> value -----------------------------------------------------------------

// A member kept in a typed form of its own over one of the plain kinds: it names that kind as
// `Stored`, gives it by stored() and is made from it (StoredSteps).
template <typename T>
concept StoredThrough = requires(const T& member)
{
    typename T::Stored;
    {
        member.stored()
        } -> std::convertible_to<const typename T::Stored&>;
};

template <typename T> struct AttributeTypeOf;
template <StoredThrough T> struct AttributeTypeOf<T> : AttributeTypeOf<typename T::Stored> {
};
template <> struct AttributeTypeOf<QUuid> {
    static constexpr AttributeType value = AttributeType::uuid;
};
template <> struct AttributeTypeOf<std::string> {
    static constexpr AttributeType value = AttributeType::text;
};
template <> struct AttributeTypeOf<std::int64_t> {
    static constexpr AttributeType value = AttributeType::integer;
};
template <> struct AttributeTypeOf<double> {
    static constexpr AttributeType value = AttributeType::real;
};
template <> struct AttributeTypeOf<bool> {
    static constexpr AttributeType value = AttributeType::boolean;
};
template <> struct AttributeTypeOf<TimePoint> {
    static constexpr AttributeType value = AttributeType::date;
};
template <> struct AttributeTypeOf<QByteArray> {
    static constexpr AttributeType value = AttributeType::data;
};
template <> struct AttributeTypeOf<std::vector<std::int64_t>> {
    static constexpr AttributeType value = AttributeType::integerList;
};
template <> struct AttributeTypeOf<std::vector<double>> {
    static constexpr AttributeType value = AttributeType::realList;
};
template <> struct AttributeTypeOf<std::vector<QUuid>> {
    static constexpr AttributeType value = AttributeType::uuidList;
};

template <typename T> struct IsOptional : std::false_type {
    using Inner = T;
};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};

template <typename T> AttributeValue toAttributeValue(const T& member)
{
    if constexpr (IsOptional<T>::value) {
        if (!member)
            return std::monostate{};
        return AttributeValue(*member);
    } else if constexpr (StoredThrough<T>) {
        return AttributeValue(member.stored());
    } else {
        return AttributeValue(member);
    }
}

// A value of the wrong kind (which the store never produces) leaves a plain member unchanged
// and an optional one absent.
template <typename T> void assignAttributeValue(T& member, const AttributeValue& value)
{
    if constexpr (IsOptional<T>::value) {
        using Inner = typename IsOptional<T>::Inner;
        if (const auto* v = std::get_if<Inner>(&value))
            member = *v;
        else
            member.reset();
    } else if constexpr (StoredThrough<T>) {
        if (const auto* v = std::get_if<typename T::Stored>(&value))
            member = T(*v);
    } else {
        if (const auto* v = std::get_if<T>(&value))
            member = *v;
    }
}

template <typename T> void assignAttributeValue(T& member, AttributeValue&& value)
{
    if constexpr (IsOptional<T>::value) {
        using Inner = typename IsOptional<T>::Inner;
        if (auto* v = std::get_if<Inner>(&value))
            member = std::move(*v);
        else
            member.reset();
    } else if constexpr (StoredThrough<T>) {
        if (auto* v = std::get_if<typename T::Stored>(&value))
            member = T(std::move(*v));
    } else {
        if (auto* v = std::get_if<T>(&value))
            member = std::move(*v);
    }
}

} // namespace orvane
