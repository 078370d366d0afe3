#pragma once
// Sound presets: four built in, the operator's own as one JSON file each in the presets folder.

#include "Orvane/base/Json.h"
#include "Orvane/base/Paths.h"
#include "Orvane/model/sound/ProcessingChain.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct PresetStore {
    struct Preset {
        std::string name;
        ProcessingChain chain;
        bool isBuiltIn = false; // never written to a file

        // "builtin:<name>" or "user:<name>", so a user preset may share a built-in's name.
        std::string id() const;

        // {"chain": ..., "name": ...}; isBuiltIn is not part of the file.
        Json toJson() const;
        // Refuses a preset the PA cannot carry (an empty name, a number that is not finite,
        // more EQ bands or notches than the engine has) and holds every value to its control's
        // range, so that no file puts more on the PA than the controls can.
        static JsonResult<Preset> fromJson(const Json& object);

        // Pretty printed with sorted keys, written atomically. Fails when the chain holds a
        // non-finite number or the file cannot be written; the old file then stays.
        std::expected<void, std::string> write(const std::filesystem::path& destination) const;

        bool operator==(const Preset&) const = default;
    };

    std::filesystem::path directory;

    // What the engine carries: the master EQ's bands and the microphone's notches.
    static constexpr std::size_t kMaxEQBands = 8;
    static constexpr std::size_t kMaxNotches = 3;

    // Keeps the folder and creates it (with its parents); a failure is ignored.
    explicit PresetStore(std::filesystem::path directory);

    static std::vector<Preset> builtInPresets();

    // The readable ".json" files of the folder, sorted by name ignoring case. A file that
    // cannot be read or decoded is left on disk, logged and skipped.
    std::vector<Preset> userPresets() const;

    // The file of a user preset: "/", ":" and "\" in the name become "-", then ".json".
    // Fails only when the result would not stay inside the folder.
    std::expected<std::filesystem::path, PathError> fileURL(std::string_view name) const;

    // Removes the preset's file; a missing file or a failure is ignored.
    void deletePreset(std::string_view name) const;
};

} // namespace orvane
