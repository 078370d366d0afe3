/*
 * Converts a step's start to and from a JSON object whose single key names the case, and hashes
 * it. The case names in toJson and fromJson must stay the same, since the name alone decides which
 * alternative is built. The hash follows operator==: the case first, then its value.
 */
#include "Orvane/model/values/StepStart.h"

#include "Orvane/model/schedule/RuleHash.h"

namespace orvane {

Json StepStart::toJson() const
{
    Json inner = Json::object();
    if (const auto* a = std::get_if<AfterPrevious>(&value)) {
        inner["gap"] = a->gap;
        return json::caseObject("afterPrevious", std::move(inner));
    }
    if (const auto* c = std::get_if<Crossfade>(&value)) {
        inner["seconds"] = c->seconds;
        return json::caseObject("crossfade", std::move(inner));
    }
    // The only alternative left after the two checks above.
    const auto& w = std::get<WaitForGo>(value);
    // With no minutes the inner object stays empty, giving {"waitForGo":{}}.
    if (w.autoContinueMinutes)
        inner["autoContinueMinutes"] = *w.autoContinueMinutes;
    return json::caseObject("waitForGo", std::move(inner));
}

JsonResult<StepStart> StepStart::fromJson(const Json& object)
{
    auto found = json::oneCase(object, {"afterPrevious", "crossfade", "waitForGo"});
    if (!found)
        return std::unexpected(found.error());
    const Json& inner = *found->value;
    // The case's value must itself be an object, even for waitForGo, where it may be empty.
    if (!inner.is_object())
        return std::unexpected(JsonError{"Expected an object for key \"" + found->name + "\"."});
    if (found->name == "afterPrevious") {
        auto gap = json::requireDouble(inner, "gap");
        if (!gap)
            return std::unexpected(gap.error());
        return afterPrevious(*gap);
    }
    if (found->name == "crossfade") {
        auto seconds = json::requireDouble(inner, "seconds");
        if (!seconds)
            return std::unexpected(seconds.error());
        return crossfade(*seconds);
    }
    // Only waitForGo remains of the three names offered to oneCase, so a fourth name there needs
    // its own branch above this line.
    auto minutes = json::optionalInt(inner, "autoContinueMinutes");
    if (!minutes)
        return std::unexpected(minutes.error());
    return waitForGo(*minutes);
}

std::size_t StepStart::hashValue() const
{
    // 0.0 and -0.0 are equal, so they must hash alike.
    auto mixDouble = [](std::size_t& seed, double v) { rulehash::mix(seed, std::hash<double>{}(v == 0 ? 0.0 : v)); };
    std::size_t seed = 0;
    // Mixing the index first lets a gap of 2 and a crossfade of 2 feed different input to the
    // hash.
    rulehash::mix(seed, value.index());
    if (const auto* a = std::get_if<AfterPrevious>(&value)) {
        mixDouble(seed, a->gap);
    } else if (const auto* c = std::get_if<Crossfade>(&value)) {
        mixDouble(seed, c->seconds);
    } else {
        const auto& w = std::get<WaitForGo>(value);
        // The marker keeps waiting without a limit apart from a limit of 0 minutes.
        rulehash::mix(seed, w.autoContinueMinutes ? 1 : 0);
        if (w.autoContinueMinutes)
            rulehash::mixInt(seed, *w.autoContinueMinutes);
    }
    return seed;
}

} // namespace orvane
