/*
 * Converts a zone's sound settings to a JSON object and back, and wraps that in the optional text
 * kept with a zone. storedData goes through toJson and fromStoredData through fromJson, so both
 * must use the same keys and a new field has to be added to each. fromJson stops at the first bad
 * field and returns its error, while fromStoredData turns such an error into the default sound.
 */
#include "Orvane/model/sound/ZoneSound.h"

namespace orvane {

Json ZoneSound::toJson() const
{
    Json out = Json::object();
    out["levelDB"] = levelDB;
    out["eqOn"] = eqOn;
    Json gains = Json::array();
    for (double g : eqGains)
        gains.push_back(g);
    out["eqGains"] = std::move(gains);
    out["lowCut"] = lowCut;
    out["compressorOn"] = compressorOn;
    out["compressorThresholdDB"] = compressorThresholdDB;
    // An absent chime leaves the key out instead of writing a null; fromJson reads it back with
    // optionalString.
    if (chimeRaw)
        out["chimeRaw"] = *chimeRaw;
    return out;
}

JsonResult<ZoneSound> ZoneSound::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::unexpected(JsonError{"Expected an object for a zone sound."});
    ZoneSound s;
    auto level = json::requireDouble(object, "levelDB");
    if (!level)
        return std::unexpected(level.error());
    s.levelDB = *level;
    auto eqOn = json::requireBool(object, "eqOn");
    if (!eqOn)
        return std::unexpected(eqOn.error());
    s.eqOn = *eqOn;
    auto gains = json::requireArray(object, "eqGains");
    if (!gains)
        return std::unexpected(gains.error());
    // A new ZoneSound already holds seven zeros. Without the clear, seven gains read here would
    // follow them and make fourteen. The number of gains is not checked.
    s.eqGains.clear();
    for (const auto& g : **gains) {
        auto value = json::asDouble(g, "eqGains");
        if (!value)
            return std::unexpected(value.error());
        s.eqGains.push_back(*value);
    }
    auto lowCut = json::requireBool(object, "lowCut");
    if (!lowCut)
        return std::unexpected(lowCut.error());
    s.lowCut = *lowCut;
    auto compressorOn = json::requireBool(object, "compressorOn");
    if (!compressorOn)
        return std::unexpected(compressorOn.error());
    s.compressorOn = *compressorOn;
    auto threshold = json::requireDouble(object, "compressorThresholdDB");
    if (!threshold)
        return std::unexpected(threshold.error());
    s.compressorThresholdDB = *threshold;
    auto chime = json::optionalString(object, "chimeRaw");
    if (!chime)
        return std::unexpected(chime.error());
    s.chimeRaw = *chime;
    return s;
}

std::optional<std::string> ZoneSound::storedData(const ZoneSound& sound)
{
    // The comparison covers every field, so a single changed gain is enough to store data.
    // fromStoredData maps the missing text back to the same default.
    if (sound == ZoneSound{})
        return std::nullopt;
    auto text = json::dumpCompact(sound.toJson());
    if (!text)
        return std::nullopt;
    return *text;
}

ZoneSound ZoneSound::fromStoredData(const std::optional<std::string>& data)
{
    if (!data)
        return {};
    auto parsed = json::parse(*data);
    if (!parsed)
        return {};
    auto sound = fromJson(*parsed);
    return sound ? *sound : ZoneSound{};
}

} // namespace orvane
