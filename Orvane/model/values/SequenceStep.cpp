/*
 * Writes sequence steps to JSON, reads them back and hashes them. A step hands its start to
 * StepStart for all three jobs, and the array functions apply the single-step ones to each
 * element. Reading stops at the first error and passes it up, so a caller gets either a complete
 * step or list, or an error.
 */
#include "Orvane/model/values/SequenceStep.h"

#include "Orvane/model/schedule/RuleHash.h"

namespace orvane {

Json SequenceStep::toJson() const
{
    Json out = Json::object();
    out["id"] = json::uuidText(id);
    out["announcementID"] = json::uuidText(announcementID);
    out["start"] = start.toJson();
    // An absent chime writes no key, while an empty string is written as one, so the two stay
    // distinct.
    if (chimeRaw)
        out["chimeRaw"] = *chimeRaw;
    out["gainDB"] = gainDB;
    return out;
}

JsonResult<SequenceStep> SequenceStep::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::unexpected(JsonError{"Expected an object for a sequence step."});
    auto id = json::requireUuid(object, "id");
    if (!id)
        return std::unexpected(id.error());
    auto announcement = json::requireUuid(object, "announcementID");
    if (!announcement)
        return std::unexpected(announcement.error());
    auto startObject = json::requireObject(object, "start");
    if (!startObject)
        return std::unexpected(startObject.error());
    // The first star unwraps the result, the second follows the pointer to the inner object.
    auto start = StepStart::fromJson(**startObject);
    if (!start)
        return std::unexpected(start.error());
    auto chime = json::optionalString(object, "chimeRaw");
    // Tests for a read error only; a missing chime is a success holding an empty optional.
    if (!chime)
        return std::unexpected(chime.error());
    auto gain = json::requireDouble(object, "gainDB");
    if (!gain)
        return std::unexpected(gain.error());
    // Filled by position, so the order must match the field order in the struct.
    return SequenceStep{*id, *announcement, *start, *chime, *gain};
}

Json SequenceStep::arrayToJson(const std::vector<SequenceStep>& steps)
{
    Json out = Json::array();
    for (const auto& step : steps)
        out.push_back(step.toJson());
    return out;
}

JsonResult<std::vector<SequenceStep>> SequenceStep::arrayFromJson(const Json& array)
{
    if (!array.is_array())
        return std::unexpected(JsonError{"Expected an array of sequence steps."});
    std::vector<SequenceStep> steps;
    steps.reserve(array.size());
    for (const auto& element : array) {
        auto step = fromJson(element);
        if (!step)
            return std::unexpected(step.error());
        steps.push_back(std::move(*step));
    }
    return steps;
}

std::size_t SequenceStep::hashValue() const
{
    std::size_t seed = 0;
    rulehash::mix(seed, qHash(id));
    rulehash::mix(seed, qHash(announcementID));
    rulehash::mix(seed, start.hashValue());
    // Without the marker, no chime and an empty chime text would differ only by one mixing step.
    rulehash::mix(seed, chimeRaw ? 1 : 0);
    if (chimeRaw)
        rulehash::mix(seed, std::hash<std::string>{}(*chimeRaw));
    // -0.0 equals 0.0 under operator==, so both are hashed as 0.0 to keep equal steps hashing
    // alike.
    rulehash::mix(seed, std::hash<double>{}(gainDB == 0 ? 0.0 : gainDB));
    return seed;
}

} // namespace orvane
