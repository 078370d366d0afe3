/*
 * Converts schedule rules to and from JSON, hashes them, and rounds their instants to what storage
 * can hold. Writing visits the variant, fills an inner object and wraps it under the name of the
 * rule's type. Reading finds that name, reads each member through helpers that return the first
 * error, and hands the values to the factories in the header. The factories pass instants through
 * storedInstant, so a rule built in memory equals and hashes like the same rule read back. The
 * writer, the reader and the hash each list the fields by hand, so a new field has to be added to
 * all three.
 */
#include "Orvane/model/schedule/Recurrence.h"

#include "Orvane/model/schedule/RuleHash.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace orvane {

namespace {

// These names are the outer keys of the stored form. toJson and fromJson share them, so changing
// one makes rules already saved under the old name unreadable.
constexpr std::string_view kOnce = "once";
constexpr std::string_view kDaily = "daily";
constexpr std::string_view kWeekly = "weekly";
constexpr std::string_view kInterval = "interval";
constexpr std::string_view kMonthly = "monthly";

// ---- instants ----------------------------------------------------------------------------

// Stored form: a whole number of seconds is written as a JSON integer, any other instant as a
// fraction. Manifest form: ISO 8601 text in UTC, whole seconds.
Json instantJson(TimePoint t, DateForm form)
{
    if (form == DateForm::iso8601)
        return Json(iso8601Text(t));
    const double seconds = toReferenceSeconds(t);
    // 90.0 is written as 90 and 90.5 stays a fraction. The limit lies just under 2^53, up to which
    // a double holds every whole number exactly, and it keeps the cast below within the range of
    // int64.
    if (seconds == std::trunc(seconds) && std::fabs(seconds) < 9.0e15)
        return Json(std::int64_t(seconds));
    return Json(seconds);
}

// A stored instant is a double of seconds since 2001, held as the nearest nanosecond: a read
// rule writes the same number again, bit for bit, and compares equal to any other instant
// read from that number. An instant the clock type cannot hold (it spans about 1678-2262) is
// refused.
JsonResult<TimePoint> instantFromSeconds(double referenceSeconds, std::string_view key)
{
    // The range is tested before converting. storedInstant makes the same test but keeps the
    // instant as it is, while a read fails with an error that names the key.
    if (!canHoldReferenceSeconds(referenceSeconds))
        return std::unexpected(
            JsonError{fmt::format("The instant for key \"{}\" is outside the dates that can be held.", key)});
    return fromReferenceSeconds(referenceSeconds);
}

JsonResult<TimePoint> isoInstant(const Json& value, std::string_view key)
{
    if (!value.is_string())
        return std::unexpected(JsonError{"Expected a date string for key \"" + std::string(key) + "\"."});
    auto t = parseIso8601(value.get_ref<const std::string&>());
    if (!t)
        return std::unexpected(
            JsonError{"Expected date string to be ISO8601-formatted for key \"" + std::string(key) + "\"."});
    return *t;
}

// The form must be the one the document was written in, since the two forms store different JSON
// types: text for ISO 8601, a number for seconds.
JsonResult<TimePoint> requireInstant(const Json& object, std::string_view key, DateForm form)
{
    if (form == DateForm::iso8601) {
        const Json* v = json::member(object, key);
        if (!v)
            return std::unexpected(JsonError{"Missing value for key \"" + std::string(key) + "\"."});
        return isoInstant(*v, key);
    }
    auto seconds = json::requireDouble(object, key);
    if (!seconds)
        return std::unexpected(seconds.error());
    return instantFromSeconds(*seconds, key);
}

// There are three results: an error, a success holding no instant, and a success holding one. A
// member that is present but malformed is an error and not an absent end, because dropping it
// would turn a rule that stops into one that runs on without limit.
JsonResult<std::optional<TimePoint>> optionalInstant(const Json& object, std::string_view key, DateForm form)
{
    if (form == DateForm::iso8601) {
        const Json* v = json::member(object, key);
        if (!v)
            return std::optional<TimePoint>{};
        auto t = isoInstant(*v, key);
        if (!t)
            return std::unexpected(t.error());
        return std::optional<TimePoint>(*t);
    }
    auto seconds = json::optionalDouble(object, key);
    if (!seconds)
        return std::unexpected(seconds.error());
    // The test above was for failure; this one is for absence. The value sits under both layers,
    // hence the double dereference below.
    if (!*seconds)
        return std::optional<TimePoint>{};
    auto instant = instantFromSeconds(**seconds, key);
    if (!instant)
        return std::unexpected(instant.error());
    return std::optional<TimePoint>(*instant);
}

// ---- sets and times ----------------------------------------------------------------------

Json setJson(const std::set<std::int64_t>& values)
{
    // Starting from an explicit array makes an empty set come out as [] and not null. A null would
    // read back as absent, which for an interval's weekdays means every day instead of never.
    Json out = Json::array();
    for (auto v : values)
        out.push_back(v);
    return out;
}

JsonResult<std::set<std::int64_t>> setFromArray(const Json& array, std::string_view key)
{
    std::set<std::int64_t> out;
    for (const auto& element : array) {
        auto v = json::asInt(element, key);
        if (!v)
            return std::unexpected(v.error());
        // Duplicates collapse and the order of the array is lost: [3,1,3] is held as {1,3} and
        // written back as [1,3].
        out.insert(*v);
    }
    return out;
}

JsonResult<std::set<std::int64_t>> requireSet(const Json& object, std::string_view key)
{
    auto array = json::requireArray(object, key);
    if (!array)
        return std::unexpected(array.error());
    return setFromArray(**array, key);
}

JsonResult<std::optional<std::set<std::int64_t>>> optionalSet(const Json& object, std::string_view key)
{
    // Presence is tested first because requireSet treats a missing member as an error. A member
    // holding [] passes this test and gives an empty set, which is a different rule from no set.
    if (!json::member(object, key))
        return std::optional<std::set<std::int64_t>>{};
    auto set = requireSet(object, key);
    if (!set)
        return std::unexpected(set.error());
    return std::optional<std::set<std::int64_t>>(std::move(*set));
}

JsonResult<TimeOfDay> requireTime(const Json& object, std::string_view key)
{
    auto inner = json::requireObject(object, key);
    if (!inner)
        return std::unexpected(inner.error());
    return TimeOfDay::fromJson(**inner);
}

void putEnd(Json& inner, const std::optional<TimePoint>& end, DateForm form)
{
    // Without an end the key is not written at all, and optionalInstant reads that back as no end.
    if (end)
        inner["end"] = instantJson(*end, form);
}

// ---- hashing -----------------------------------------------------------------------------

void mixInstant(std::size_t& seed, TimePoint t)
{
    // The clock's full tick count goes in, so instants one nanosecond apart count as different,
    // just as they do in operator==.
    rulehash::mixInt(seed, t.time_since_epoch().count());
}

// The size goes in ahead of the members and marks where the set stops and the next field begins.
void mixSet(std::size_t& seed, const std::set<std::int64_t>& values)
{
    // std::set iterates in order, so the contribution does not depend on insertion order.
    rulehash::mix(seed, values.size());
    for (auto v : values)
        rulehash::mixInt(seed, v);
}

template <typename T, typename F> void mixOptional(std::size_t& seed, const std::optional<T>& value, F&& mixValue)
{
    // The flag separates an absent value from an empty one: no weekday set mixes in 0, while an
    // empty set mixes in 1 and then its size of 0.
    rulehash::mix(seed, value ? 1 : 0);
    if (value)
        mixValue(seed, *value);
}

} // namespace

// Goes to a double and back, which drops the digits a double cannot carry. About 25 years after
// 2001 the count is near 789 million seconds, where neighbouring doubles lie roughly 119 ns apart,
// so an instant can move by up to about 60 ns.
TimePoint Recurrence::storedInstant(TimePoint t)
{
    const double seconds = toReferenceSeconds(t);
    return canHoldReferenceSeconds(seconds) ? fromReferenceSeconds(seconds) : t;
}

Recurrence Recurrence::stored() const
{
    Recurrence out = *this;
    std::visit(
        [](auto& r) {
            // Once is the one type without start and end; the other four share the second branch.
            // A new type with a further instant would still compile there, but that instant would
            // stay unrounded.
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Once>) {
                r.at = storedInstant(r.at);
            } else {
                r.start = storedInstant(r.start);
                if (r.end)
                    r.end = storedInstant(*r.end);
            }
        },
        out.value);
    return out;
}

// ---- hashing -------------------------------------------------------------------------------

std::size_t Recurrence::hashValue() const
{
    std::size_t seed = 0;
    // The type's index goes in first, so that rules of different types do not hash alike merely
    // because their fields match. It also ties the hash to the order of the types in Value.
    rulehash::mix(seed, value.index());
    auto mixTime = [](std::size_t& s, const TimeOfDay& t) { rulehash::mix(s, t.hashValue()); };
    auto mixEnd = [&](const std::optional<TimePoint>& end) { mixOptional(seed, end, mixInstant); };
    std::visit(
        [&](const auto& rule) {
            using T = std::decay_t<decltype(rule)>;
            if constexpr (std::is_same_v<T, Once>) {
                mixInstant(seed, rule.at);
            } else if constexpr (std::is_same_v<T, Daily>) {
                mixTime(seed, rule.time);
                mixInstant(seed, rule.start);
                mixEnd(rule.end);
            } else if constexpr (std::is_same_v<T, Weekly>) {
                mixSet(seed, rule.weekdays);
                mixTime(seed, rule.time);
                mixInstant(seed, rule.start);
                mixEnd(rule.end);
            } else if constexpr (std::is_same_v<T, Interval>) {
                rulehash::mixInt(seed, rule.minutes);
                mixTime(seed, rule.windowStart);
                mixTime(seed, rule.windowEnd);
                mixOptional(seed, rule.weekdays, mixSet);
                mixInstant(seed, rule.start);
                mixEnd(rule.end);
            } else {
                // Monthly is what remains after the tests above. Another type added to Value needs
                // its own branch before this one, here and in toJson.
                rulehash::mixInt(seed, rule.week);
                rulehash::mixInt(seed, rule.weekday);
                mixOptional(seed, rule.months, mixSet);
                mixTime(seed, rule.time);
                mixInstant(seed, rule.start);
                mixEnd(rule.end);
            }
        },
        value);
    return seed;
}

// ---- JSON ----------------------------------------------------------------------------------

Json Recurrence::toJson(DateForm form) const
{
    return std::visit(
        [form](const auto& rule) -> Json {
            using T = std::decay_t<decltype(rule)>;
            Json inner = Json::object();
            if constexpr (std::is_same_v<T, Once>) {
                inner["_0"] = instantJson(rule.at, form);
                return json::caseObject(kOnce, std::move(inner));
            } else if constexpr (std::is_same_v<T, Daily>) {
                // The order of these assignments is the order of the members in the stored text,
                // so moving a line changes the text of every rule of this type.
                inner["time"] = rule.time.toJson();
                inner["start"] = instantJson(rule.start, form);
                putEnd(inner, rule.end, form);
                return json::caseObject(kDaily, std::move(inner));
            } else if constexpr (std::is_same_v<T, Weekly>) {
                inner["weekdays"] = setJson(rule.weekdays);
                inner["time"] = rule.time.toJson();
                inner["start"] = instantJson(rule.start, form);
                putEnd(inner, rule.end, form);
                return json::caseObject(kWeekly, std::move(inner));
            } else if constexpr (std::is_same_v<T, Interval>) {
                inner["minutes"] = rule.minutes;
                inner["windowStart"] = rule.windowStart.toJson();
                inner["windowEnd"] = rule.windowEnd.toJson();
                if (rule.weekdays)
                    inner["weekdays"] = setJson(*rule.weekdays);
                inner["start"] = instantJson(rule.start, form);
                putEnd(inner, rule.end, form);
                return json::caseObject(kInterval, std::move(inner));
            } else {
                inner["week"] = rule.week;
                inner["weekday"] = rule.weekday;
                if (rule.months)
                    inner["months"] = setJson(*rule.months);
                inner["time"] = rule.time.toJson();
                inner["start"] = instantJson(rule.start, form);
                putEnd(inner, rule.end, form);
                return json::caseObject(kMonthly, std::move(inner));
            }
        },
        value);
}

// Reads one member into `var`, or returns its error from the enclosing function.
#define ORVANE_READ(var, expr)                                                                                         \
    auto var = (expr);                                                                                                 \
    if (!var)                                                                                                          \
        return std::unexpected(var.error());

// Members are looked up by key, so their order in the document does not matter. When several are
// wrong, the error returned is for the first one in the order read below.
JsonResult<Recurrence> Recurrence::fromJson(const Json& document, DateForm form)
{
    if (!document.is_object())
        return std::unexpected(JsonError{"Expected to decode Recurrence but found no object."});
    auto found = json::oneCase(document, {kOnce, kDaily, kWeekly, kInterval, kMonthly});
    if (!found)
        return std::unexpected(found.error());
    const Json& inner = *found->value;
    if (!inner.is_object())
        return std::unexpected(JsonError{"Expected an object for key \"" + found->name + "\"."});

    const std::string& name = found->name;
    if (name == kOnce) {
        // The macro expands to a declaration and an if statement, so it cannot be the sole body of
        // an unbraced if. The variable it declares is a result, which is why each use dereferences
        // it.
        ORVANE_READ(at, requireInstant(inner, "_0", form));
        // The factory rounds the instant again. That changes nothing here, since the instant came
        // from a stored double or from whole seconds.
        return once(*at);
    }
    if (name == kDaily) {
        ORVANE_READ(time, requireTime(inner, "time"));
        ORVANE_READ(start, requireInstant(inner, "start", form));
        ORVANE_READ(end, optionalInstant(inner, "end", form));
        // Dereferencing end removes only the result layer; what is passed on is an optional that
        // may be empty.
        return daily(*time, *start, *end);
    }
    if (name == kWeekly) {
        ORVANE_READ(weekdays, requireSet(inner, "weekdays"));
        ORVANE_READ(time, requireTime(inner, "time"));
        ORVANE_READ(start, requireInstant(inner, "start", form));
        ORVANE_READ(end, optionalInstant(inner, "end", form));
        return weekly(std::move(*weekdays), *time, *start, *end);
    }
    if (name == kInterval) {
        // Zero or a negative number is accepted here. Such a rule loads and can be saved again,
        // but nextOccurrence gives no play for it.
        ORVANE_READ(minutes, json::requireInt(inner, "minutes"));
        ORVANE_READ(windowStart, requireTime(inner, "windowStart"));
        ORVANE_READ(windowEnd, requireTime(inner, "windowEnd"));
        ORVANE_READ(weekdays, optionalSet(inner, "weekdays"));
        ORVANE_READ(start, requireInstant(inner, "start", form));
        ORVANE_READ(end, optionalInstant(inner, "end", form));
        return interval(*minutes, *windowStart, *windowEnd, std::move(*weekdays), *start, *end);
    }
    // No name is tested here: whatever did not match above is read as monthly. This relies on
    // oneCase having accepted only the five listed names, so a name added to that list needs its
    // own block above.
    ORVANE_READ(week, json::requireInt(inner, "week"));
    ORVANE_READ(weekday, json::requireInt(inner, "weekday"));
    ORVANE_READ(months, optionalSet(inner, "months"));
    ORVANE_READ(time, requireTime(inner, "time"));
    ORVANE_READ(start, requireInstant(inner, "start", form));
    ORVANE_READ(end, optionalInstant(inner, "end", form));
    return monthly(*week, *weekday, std::move(*months), *time, *start, *end);
}

#undef ORVANE_READ

// Uses the default form, instants as seconds, and fromJsonText reads the same form. Text in the
// ISO 8601 form has to go through toJson and fromJson with that form given.
JsonResult<std::string> Recurrence::toJsonText() const
{
    return json::dumpCompact(toJson());
}

JsonResult<Recurrence> Recurrence::fromJsonText(std::string_view text)
{
    auto document = json::parse(text);
    // A syntax error ends here; an error in the rule's content comes from fromJson. Both reach the
    // caller as the same error type.
    if (!document)
        return std::unexpected(document.error());
    return fromJson(*document);
}

} // namespace orvane
