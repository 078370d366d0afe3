/*
 * Converts the record of changed sound settings to JSON text and back. encoded() goes through
 * toJson(), and decode() parses the bytes and passes the result to fromJson(), which fills a fresh
 * snapshot key by key and returns the first error it meets. The arming time and the PA device are
 * required, whereas missing lists or volumes read as empty. toJson() and fromJson() name the same
 * keys separately, so a change to one needs the same change in the other.
 */
#include "Orvane/devices/SystemStateSnapshot.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace orvane {
namespace {

// A 32-bit volume written with the digits that identify it as a float ("0.7", not
// "0.699999988079071"), then read back as the JSON number.
Json floatNumber(float value)
{
    // The text is the shortest that reads back as the same float. from_chars() ignores the locale,
    // so the point is understood whatever the user's language.
    const std::string text = fmt::format("{}", value);
    double d = 0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return Json(d);
}

JsonResult<std::vector<std::string>> stringList(const Json& object, std::string_view key)
{
    std::vector<std::string> out;
    const Json* value = json::member(object, key);
    // A missing key gives an empty list, not an error; a value of the wrong type does fail.
    if (!value)
        return out;
    if (!value->is_array())
        return std::unexpected(JsonError{fmt::format("Expected an array for key \"{}\".", key)});
    // One item that isn't a string fails the whole list, so no shortened list is returned.
    for (const auto& item : *value) {
        if (!item.is_string())
            return std::unexpected(JsonError{fmt::format("Expected strings in the array for key \"{}\".", key)});
        out.push_back(item.get<std::string>());
    }
    return out;
}

JsonResult<bool> flag(const Json& object, std::string_view key)
{
    auto value = json::optionalBool(object, key);
    if (!value)
        return std::unexpected(value.error());
    // No value reads as false, while an error from optionalBool() has already been passed on
    // above.
    return value->value_or(false);
}

} // namespace

bool SystemStateSnapshot::recordsNothing() const
{
    // A changed output counts only together with the UID it had before, as without it there is
    // nothing to go back to: changedDefaultOutput set with no previous UID, and all else empty,
    // still gives true. armedAt, paDeviceUID and previousDefaultInputUID have no say.
    return !(changedDefaultOutput && previousDefaultOutputUID) && !(changedSystemOutput && previousSystemOutputUID) &&
        mutedDeviceUIDs.empty() && previousVolumes.empty() && !hoggedDeviceUID && hoggedMemberUIDs.empty() &&
        !focusShortcutRan;
}

Json SystemStateSnapshot::toJson() const
{
    Json out = Json::object();
    out["armedAt"] = toReferenceSeconds(armedAt);
    out["paDeviceUID"] = paDeviceUID;
    // Optional UIDs are left out when unset, not written as null. Flags, lists and volumes are
    // written even when false or empty.
    if (previousDefaultOutputUID)
        out["previousDefaultOutputUID"] = *previousDefaultOutputUID;
    if (previousSystemOutputUID)
        out["previousSystemOutputUID"] = *previousSystemOutputUID;
    if (previousDefaultInputUID)
        out["previousDefaultInputUID"] = *previousDefaultInputUID;
    out["changedDefaultOutput"] = changedDefaultOutput;
    out["changedSystemOutput"] = changedSystemOutput;
    out["mutedDeviceUIDs"] = mutedDeviceUIDs;
    // Started as an object so that an empty map is written as {}, the shape fromJson() asks for.
    Json volumes = Json::object();
    for (const auto& [uid, volume] : previousVolumes)
        volumes[uid] = floatNumber(volume);
    out["previousVolumes"] = std::move(volumes);
    if (hoggedDeviceUID)
        out["hoggedDeviceUID"] = *hoggedDeviceUID;
    out["focusShortcutRan"] = focusShortcutRan;
    out["hoggedMemberUIDs"] = hoggedMemberUIDs;
    return out;
}

JsonResult<std::string> SystemStateSnapshot::encoded() const
{
    return json::dumpCompact(toJson());
}

JsonResult<SystemStateSnapshot> SystemStateSnapshot::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::unexpected(JsonError{"Expected an object."});
    SystemStateSnapshot s;

    const Json* armed = json::member(object, "armedAt");
    if (!armed)
        return std::unexpected(JsonError{"Missing value for key \"armedAt\"."});
    if (!armed->is_number())
        return std::unexpected(JsonError{"Expected a number for key \"armedAt\"."});
    const double seconds = armed->get<double>();
    if (!std::isfinite(seconds))
        return std::unexpected(JsonError{"Expected a finite number for key \"armedAt\"."});
    // Being finite is not enough: the value must also fit the time type, so both checks come
    // before the conversion.
    if (!canHoldReferenceSeconds(seconds))
        return std::unexpected(JsonError{"Date out of range for key \"armedAt\"."});
    s.armedAt = fromReferenceSeconds(seconds);

    auto pa = json::requireString(object, "paDeviceUID");
    if (!pa)
        return std::unexpected(pa.error());
    s.paDeviceUID = std::move(*pa);

    // Each pair ties a key to the member it fills, so the three loops share one error path per
    // kind of value. A new field needs an entry here and a line in toJson().
    for (auto [key, field] : {std::pair{"previousDefaultOutputUID", &s.previousDefaultOutputUID},
                              std::pair{"previousSystemOutputUID", &s.previousSystemOutputUID},
                              std::pair{"previousDefaultInputUID", &s.previousDefaultInputUID},
                              std::pair{"hoggedDeviceUID", &s.hoggedDeviceUID}}) {
        auto value = json::optionalString(object, key);
        if (!value)
            return std::unexpected(value.error());
        *field = std::move(*value);
    }
    for (auto [key, field] : {std::pair{"changedDefaultOutput", &s.changedDefaultOutput},
                              std::pair{"changedSystemOutput", &s.changedSystemOutput},
                              std::pair{"focusShortcutRan", &s.focusShortcutRan}}) {
        auto value = flag(object, key);
        if (!value)
            return std::unexpected(value.error());
        *field = *value;
    }
    for (auto [key, field] :
         {std::pair{"mutedDeviceUIDs", &s.mutedDeviceUIDs}, std::pair{"hoggedMemberUIDs", &s.hoggedMemberUIDs}}) {
        auto value = stringList(object, key);
        if (!value)
            return std::unexpected(value.error());
        *field = std::move(*value);
    }
    if (const Json* volumes = json::member(object, "previousVolumes")) {
        if (!volumes->is_object())
            return std::unexpected(JsonError{"Expected an object for key \"previousVolumes\"."});
        for (auto it = volumes->begin(); it != volumes->end(); ++it) {
            // The type is tested first because get<double>() throws on a value such as a string.
            if (!it.value().is_number() || !std::isfinite(it.value().get<double>()))
                return std::unexpected(JsonError{"Expected numbers in the object for key \"previousVolumes\"."});
            // Narrowing undoes the widening in floatNumber(): a stored 0.7 becomes the same float
            // 0.7 that was saved.
            s.previousVolumes[it.key()] = float(it.value().get<double>());
        }
    }
    // The snapshot is handed out only here, after every check has passed, so callers don't receive
    // a half-filled one.
    return s;
}

JsonResult<SystemStateSnapshot> SystemStateSnapshot::decode(std::string_view bytes)
{
    // Bytes that aren't JSON fail here, and JSON of the wrong shape fails in fromJson(); the
    // caller gets both as the same kind of error.
    auto parsed = json::parse(bytes);
    if (!parsed)
        return std::unexpected(parsed.error());
    return fromJson(*parsed);
}

} // namespace orvane
