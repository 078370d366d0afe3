#pragma once
// The manifest of an export folder ("manifest.json"): everything of a show but its audio.
// A plain value with a strict reader and a writer:
//  - writer: pretty printed, keys sorted, "/" written as "\/", dates as ISO 8601 UTC whole
//    seconds with "Z", absent values left out (never null), UUIDs upper-case, finite numbers
//    only (a non-finite one makes the encoding fail);
//  - reader: a missing required key, a null in one, a wrong JSON type, an integer with a
//    fraction or a date in another form makes the whole manifest unreadable; unknown keys are
//    ignored; null reads as absent; UUIDs in either case.
// Embedded values use the model's own codecs (with the ISO date form for rules), so values
// are encoded again, never copied as stored bytes. Pure; any thread.

#include "Orvane/base/Clock.h"
#include "Orvane/base/Json.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/model/sound/ZoneSound.h"
#include "Orvane/model/values/GenerationRecipe.h"
#include "Orvane/model/values/SequenceStep.h"

#include <QUuid>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct TransferManifest {
    static constexpr std::int64_t kFormatVersion = 1;

    struct Item {
        QUuid id;
        std::string title;
        std::string notes;
        std::string file;       // "Audio/<name>", relative to the export folder
        std::string sourceKind; // as written; an unknown word imports as "imported"
        std::string sourceDetail;
        std::optional<std::string> chimeOverride;
        double extraGainDB = 0;
        std::optional<std::int64_t> quickBoardSlot;
        std::optional<std::string> kind;
        std::optional<GenerationRecipe> generation;
        bool operator==(const Item&) const = default;
    };

    struct SequenceEntry {
        QUuid id;
        std::string title;
        std::string notes;
        std::optional<std::string> chime;
        std::vector<SequenceStep> steps;
        std::optional<std::int64_t> quickBoardSlot;
        bool operator==(const SequenceEntry&) const = default;
    };

    struct CueEntry {
        QUuid announcementID; // an item's or a sequence's id of this manifest
        std::optional<std::string> label;
        bool isEnabled = true;
        Recurrence recurrence;
        std::optional<std::vector<std::string>> zones; // zone names
        bool operator==(const CueEntry&) const = default;
    };

    struct ZoneEntry {
        std::string name;
        std::vector<std::int64_t> channels;
        std::optional<std::string> deviceName;
        std::optional<ZoneSound> sound; // absent: the default zone sound
        bool operator==(const ZoneEntry&) const = default;
    };

    struct Profile {
        std::string name;
        std::string chime;
        std::int64_t preRollGapMS = 0;
        ProcessingChain processing;
        std::optional<std::string> presetName;
        std::string isolation;
        bool lockdownHog = false;
        bool lockdownSilenceMac = false;
        bool lockdownFocus = false;
        std::optional<std::vector<ZoneEntry>> zones;
        bool operator==(const Profile&) const = default;
    };

    std::int64_t formatVersion = kFormatVersion;
    TimePoint exportedAt;
    std::string appVersion;
    std::vector<Item> items;
    std::vector<CueEntry> cues;
    std::optional<Profile> profile;
    std::optional<std::vector<SequenceEntry>> sequences;
    std::optional<std::map<std::string, std::vector<std::string>>> boardZones; // slot "1"-"9" -> zone names

    Json toJson() const;
    static JsonResult<TransferManifest> fromJson(const Json& document);

    // The bytes of "manifest.json" as the writer above gives them.
    JsonResult<std::string> encode() const;
    // Parses and decodes; the version is not judged here (the folder reader does that).
    static JsonResult<TransferManifest> decode(std::string_view bytes);

    bool operator==(const TransferManifest&) const = default;
};

} // namespace orvane
