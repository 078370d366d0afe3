/*
 * Writes a recipe as a flat JSON object and reads it back, with the rate passing through its
 * shortest decimal form on the way out.
 */
#include "Orvane/model/values/GenerationRecipe.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace orvane {

Json floatJsonNumber(float value)
{
    if (!std::isfinite(value))
        return static_cast<double>(value);
    const std::string text = fmt::format("{}", value); // shortest form that reads back as this float
    double d = 0;
    // Reads the short text as a double, so 0.1f gives 0.1 and not the widened 0.10000000149011612.
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
}

Json GenerationRecipe::toJson() const
{
    Json out = Json::object();
    out["text"] = text;
    out["engine"] = engine;
    out["voice"] = voice;
    out["voiceName"] = voiceName;
    out["rate"] = floatJsonNumber(rate);
    return out;
}

JsonResult<GenerationRecipe> GenerationRecipe::fromJson(const Json& object)
{
    GenerationRecipe r;
    // Each key is paired with the address of its field in r; the first error ends the read and r
    // is dropped.
    for (auto [key, field] : {std::pair{"text", &r.text}, std::pair{"engine", &r.engine}, std::pair{"voice", &r.voice},
                              std::pair{"voiceName", &r.voiceName}}) {
        auto value = json::requireString(object, key);
        if (!value)
            return std::unexpected(value.error());
        *field = std::move(*value);
    }
    auto rate = json::requireDouble(object, "rate");
    if (!rate)
        return std::unexpected(rate.error());
    r.rate = static_cast<float>(*rate);
    return r;
}

} // namespace orvane
