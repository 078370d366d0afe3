#pragma once
// What an announcement's speech was generated from, so it can be made again the same way.

#include "Orvane/base/Json.h"

#include <string>

namespace orvane {

struct GenerationRecipe {
    std::string text;
    std::string engine;    // "external" selects the external engine; anything else the system voices
    std::string voice;     // the engine's voice identifier or text; may be empty
    std::string voiceName; // the voice's name as shown when the speech was made
    float rate = 0.5f;     // speaking rate of the system voices

    Json toJson() const;
    static JsonResult<GenerationRecipe> fromJson(const Json& object);

    bool operator==(const GenerationRecipe&) const = default;
};

// A 32-bit value as the JSON number of its shortest decimal form (0.55f is written 0.55,
// not 0.550000011920929). Non-finite values stay non-finite so the writer refuses them.
Json floatJsonNumber(float value);

} // namespace orvane
