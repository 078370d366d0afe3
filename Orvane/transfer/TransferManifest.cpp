/*
 * Converts an export manifest to JSON text and back. Writing builds a JSON tree from the parts
 * upward, prints it and escapes the slashes; reading parses the text and decodes the same tree
 * from the top down. Each part has a writer and a reader that must agree on key names and on which
 * keys may be absent. Reading stops at the first error, which gathers the path to the bad value as
 * it passes back up, and a manifest is returned only when every part decoded.
 */
#include "Orvane/transfer/TransferManifest.h"

#include "Orvane/base/DateForm.h"

#include <fmt/format.h>

namespace orvane {

namespace {

// Reads one value into `var`, or returns its error (prefixed with where it was) from the
// enclosing function.
#define ORVANE_TAKE(var, expr, where)                                                                                  \
    auto var = (expr);                                                                                                 \
    if (!var)                                                                                                          \
        return std::unexpected(within(where, var.error()));

// Each level puts its own place in front, so the outermost comes first. A bad recipe in the third
// item gets "generation" from optionalObject and "items[2]" from arrayOf, giving "items[2]:
// generation: ...". An empty place adds nothing, for readers whose caller adds the position.
JsonError within(std::string_view where, const JsonError& error)
{
    if (where.empty())
        return error;
    return {fmt::format("{}: {}", where, error.message)};
}

std::string at(std::string_view list, std::size_t index)
{
    return fmt::format("{}[{}]", list, index);
}

// ---- writing helpers ----------------------------------------------------------------------

template <typename T> void putOptional(Json& out, std::string_view key, const std::optional<T>& value)
{
    // An unset value leaves its key out altogether instead of writing null.
    if (value)
        out[std::string(key)] = *value;
}

Json stringArray(const std::vector<std::string>& values)
{
    // Starting from an explicit array makes an empty list come out as [], which stringsFrom
    // accepts; a default Json value would be null and be refused there.
    Json out = Json::array();
    for (const auto& v : values)
        out.push_back(v);
    return out;
}

// ---- reading helpers ----------------------------------------------------------------------

JsonResult<std::vector<std::string>> stringsFrom(const Json& array, std::string_view key)
{
    if (!array.is_array())
        return std::unexpected(JsonError{fmt::format("Expected an array for key \"{}\".", key)});
    std::vector<std::string> out;
    for (const auto& element : array) {
        // One element of another type fails the whole list; nothing is converted or skipped.
        if (!element.is_string())
            return std::unexpected(JsonError{fmt::format("Expected strings in the array for key \"{}\".", key)});
        out.push_back(element.get<std::string>());
    }
    return out;
}

// Keeps "no list" apart from "empty list": a missing member gives an unset optional, [] gives a
// set optional holding no strings. A member of the wrong shape is an error, not treated as
// missing.
JsonResult<std::optional<std::vector<std::string>>> optionalStrings(const Json& object, std::string_view key)
{
    const Json* v = json::member(object, key);
    if (!v)
        return std::optional<std::vector<std::string>>{};
    auto list = stringsFrom(*v, key);
    if (!list)
        return std::unexpected(list.error());
    return std::optional<std::vector<std::string>>(std::move(*list));
}

// An optional member decoded by a model codec that takes the member's object.
template <typename T, typename Decode>
JsonResult<std::optional<T>> optionalObject(const Json& object, std::string_view key, Decode decode)
{
    const Json* v = json::member(object, key);
    if (!v)
        return std::optional<T>{};
    // Checked before decode runs, because the model codecs passed in take an object. This error
    // already names the key, so only errors from the codec itself get the key put in front.
    if (!v->is_object())
        return std::unexpected(JsonError{fmt::format("Expected an object for key \"{}\".", key)});
    auto value = decode(*v);
    if (!value)
        return std::unexpected(within(key, value.error()));
    return std::optional<T>(std::move(*value));
}

// Each element of the array member through `decode(element, where)`.
template <typename T, typename Decode>
JsonResult<std::vector<T>> arrayOf(const Json& object, std::string_view key, Decode decode)
{
    // A missing member is an error here, so callers with an optional list test for the member
    // first. The result holds a pointer to the array inside the document, hence the double
    // dereference in the loop.
    auto array = json::requireArray(object, key);
    if (!array)
        return std::unexpected(array.error());
    std::vector<T> out;
    out.reserve((*array)->size());
    std::size_t i = 0;
    for (const auto& element : **array) {
        // Built before the type check so that both errors below can name the element. The count
        // starts at 0, so the second entry of "steps" is "steps[1]".
        const std::string where = at(key, i++);
        if (!element.is_object())
            return std::unexpected(JsonError{fmt::format("{}: Expected an object.", where)});
        auto value = decode(element);
        if (!value)
            return std::unexpected(within(where, value.error()));
        out.push_back(std::move(*value));
    }
    return out;
}

JsonResult<TimePoint> requireDate(const Json& object, std::string_view key)
{
    ORVANE_TAKE(text, json::requireString(object, key), "");
    // A string that is present but does not parse as a date is an error of its own, separate from
    // the missing or non-string member caught above.
    auto t = parseIso8601(*text);
    if (!t)
        return std::unexpected(
            JsonError{fmt::format("Expected date string to be ISO8601-formatted for key \"{}\".", key)});
    return *t;
}

// ---- Item ---------------------------------------------------------------------------------

Json itemJson(const TransferManifest::Item& item)
{
    Json out = Json::object();
    out["id"] = json::uuidText(item.id);
    out["title"] = item.title;
    out["notes"] = item.notes;
    out["file"] = item.file;
    out["sourceKind"] = item.sourceKind;
    out["sourceDetail"] = item.sourceDetail;
    putOptional(out, "chimeOverride", item.chimeOverride);
    out["extraGainDB"] = item.extraGainDB;
    putOptional(out, "quickBoardSlot", item.quickBoardSlot);
    putOptional(out, "kind", item.kind);
    // The recipe has its own codec, so it is written through toJson and not through putOptional,
    // which assigns the plain value.
    if (item.generation)
        out["generation"] = item.generation->toJson();
    return out;
}

JsonResult<TransferManifest::Item> itemFrom(const Json& o)
{
    TransferManifest::Item item;
    // Each ORVANE_TAKE declares a local that holds a result, not the bare value, and leaves the
    // function if that result is an error. That is why the values are dereferenced when they are
    // moved into the item below, once all of them have been read.
    ORVANE_TAKE(id, json::requireUuid(o, "id"), "");
    ORVANE_TAKE(title, json::requireString(o, "title"), "");
    ORVANE_TAKE(notes, json::requireString(o, "notes"), "");
    ORVANE_TAKE(file, json::requireString(o, "file"), "");
    // Kept as text and not matched against the known source kinds, so an unfamiliar word does not
    // make decoding fail at this point.
    ORVANE_TAKE(sourceKind, json::requireString(o, "sourceKind"), "");
    ORVANE_TAKE(sourceDetail, json::requireString(o, "sourceDetail"), "");
    ORVANE_TAKE(chime, json::optionalString(o, "chimeOverride"), "");
    ORVANE_TAKE(gain, json::requireDouble(o, "extraGainDB"), "");
    ORVANE_TAKE(slot, json::optionalInt(o, "quickBoardSlot"), "");
    ORVANE_TAKE(kind, json::optionalString(o, "kind"), "");
    ORVANE_TAKE(generation, optionalObject<GenerationRecipe>(o, "generation", GenerationRecipe::fromJson), "");
    item.id = *id;
    item.title = std::move(*title);
    item.notes = std::move(*notes);
    item.file = std::move(*file);
    item.sourceKind = std::move(*sourceKind);
    item.sourceDetail = std::move(*sourceDetail);
    item.chimeOverride = std::move(*chime);
    item.extraGainDB = *gain;
    item.quickBoardSlot = *slot;
    item.kind = std::move(*kind);
    item.generation = std::move(*generation);
    return item;
}

// ---- SequenceEntry ------------------------------------------------------------------------

Json sequenceJson(const TransferManifest::SequenceEntry& entry)
{
    Json out = Json::object();
    out["id"] = json::uuidText(entry.id);
    out["title"] = entry.title;
    out["notes"] = entry.notes;
    putOptional(out, "chime", entry.chime);
    out["steps"] = SequenceStep::arrayToJson(entry.steps);
    putOptional(out, "quickBoardSlot", entry.quickBoardSlot);
    return out;
}

JsonResult<TransferManifest::SequenceEntry> sequenceFrom(const Json& o)
{
    TransferManifest::SequenceEntry entry;
    ORVANE_TAKE(id, json::requireUuid(o, "id"), "");
    ORVANE_TAKE(title, json::requireString(o, "title"), "");
    ORVANE_TAKE(notes, json::requireString(o, "notes"), "");
    ORVANE_TAKE(chime, json::optionalString(o, "chime"), "");
    // Steps must be present, though the list may be empty. A bad first step of the second sequence
    // is reported as "sequences[1]: steps[0]: ...".
    ORVANE_TAKE(steps, arrayOf<SequenceStep>(o, "steps", SequenceStep::fromJson), "");
    ORVANE_TAKE(slot, json::optionalInt(o, "quickBoardSlot"), "");
    entry.id = *id;
    entry.title = std::move(*title);
    entry.notes = std::move(*notes);
    entry.chime = std::move(*chime);
    entry.steps = std::move(*steps);
    entry.quickBoardSlot = *slot;
    return entry;
}

// ---- CueEntry -----------------------------------------------------------------------------

Json cueJson(const TransferManifest::CueEntry& cue)
{
    Json out = Json::object();
    out["announcementID"] = json::uuidText(cue.announcementID);
    putOptional(out, "label", cue.label);
    out["isEnabled"] = cue.isEnabled;
    // The date form has to be the same one cueFrom passes to Recurrence::fromJson, or the rule's
    // dates would not read back.
    out["recurrence"] = cue.recurrence.toJson(DateForm::iso8601);
    // An unset zone list leaves the key out, while an empty one writes []; optionalStrings brings
    // back the same difference.
    if (cue.zones)
        out["zones"] = stringArray(*cue.zones);
    return out;
}

JsonResult<TransferManifest::CueEntry> cueFrom(const Json& o)
{
    TransferManifest::CueEntry cue;
    ORVANE_TAKE(target, json::requireUuid(o, "announcementID"), "");
    ORVANE_TAKE(label, json::optionalString(o, "label"), "");
    ORVANE_TAKE(enabled, json::requireBool(o, "isEnabled"), "");
    ORVANE_TAKE(ruleObject, json::requireObject(o, "recurrence"), "");
    // The codec sees only the inner object, so the place is named here: a bad rule in the first
    // schedule reads "cues[0]: recurrence: ...".
    ORVANE_TAKE(rule, Recurrence::fromJson(**ruleObject, DateForm::iso8601), "recurrence");
    ORVANE_TAKE(zones, optionalStrings(o, "zones"), "");
    cue.announcementID = *target;
    cue.label = std::move(*label);
    cue.isEnabled = *enabled;
    cue.recurrence = std::move(*rule);
    cue.zones = std::move(*zones);
    return cue;
}

// ---- Profile and zones --------------------------------------------------------------------

Json zoneJson(const TransferManifest::ZoneEntry& zone)
{
    Json out = Json::object();
    out["name"] = zone.name;
    Json channels = Json::array();
    for (auto c : zone.channels)
        channels.push_back(c);
    out["channels"] = std::move(channels);
    putOptional(out, "deviceName", zone.deviceName);
    if (zone.sound)
        out["sound"] = zone.sound->toJson();
    return out;
}

JsonResult<TransferManifest::ZoneEntry> zoneFrom(const Json& o)
{
    TransferManifest::ZoneEntry zone;
    ORVANE_TAKE(name, json::requireString(o, "name"), "");
    ORVANE_TAKE(channelArray, json::requireArray(o, "channels"), "");
    for (const auto& element : **channelArray) {
        // The local belongs to the loop body, so each pass gets a fresh one. Channels are appended
        // in file order, repeats included, and the first element that is not an integer fails the
        // whole zone.
        ORVANE_TAKE(channel, json::asInt(element, "channels"), "");
        zone.channels.push_back(*channel);
    }
    ORVANE_TAKE(deviceName, json::optionalString(o, "deviceName"), "");
    ORVANE_TAKE(sound, optionalObject<ZoneSound>(o, "sound", ZoneSound::fromJson), "");
    zone.name = std::move(*name);
    zone.deviceName = std::move(*deviceName);
    zone.sound = std::move(*sound);
    return zone;
}

Json profileJson(const TransferManifest::Profile& profile)
{
    Json out = Json::object();
    out["name"] = profile.name;
    out["chime"] = profile.chime;
    out["preRollGapMS"] = profile.preRollGapMS;
    out["processing"] = profile.processing.toJson();
    putOptional(out, "presetName", profile.presetName);
    out["isolation"] = profile.isolation;
    out["lockdownHog"] = profile.lockdownHog;
    out["lockdownSilenceMac"] = profile.lockdownSilenceMac;
    out["lockdownFocus"] = profile.lockdownFocus;
    // A profile without a zone list and one with an empty list stay distinguishable: the first has
    // no "zones" key, the second has [].
    if (profile.zones) {
        Json zones = Json::array();
        for (const auto& z : *profile.zones)
            zones.push_back(zoneJson(z));
        out["zones"] = std::move(zones);
    }
    return out;
}

JsonResult<TransferManifest::Profile> profileFrom(const Json& o)
{
    TransferManifest::Profile profile;
    ORVANE_TAKE(name, json::requireString(o, "name"), "");
    ORVANE_TAKE(chime, json::requireString(o, "chime"), "");
    ORVANE_TAKE(gap, json::requireInt(o, "preRollGapMS"), "");
    ORVANE_TAKE(processingObject, json::requireObject(o, "processing"), "");
    ORVANE_TAKE(processing, ProcessingChain::fromJson(**processingObject), "processing");
    ORVANE_TAKE(presetName, json::optionalString(o, "presetName"), "");
    ORVANE_TAKE(isolation, json::requireString(o, "isolation"), "");
    ORVANE_TAKE(hog, json::requireBool(o, "lockdownHog"), "");
    ORVANE_TAKE(silence, json::requireBool(o, "lockdownSilenceMac"), "");
    ORVANE_TAKE(focus, json::requireBool(o, "lockdownFocus"), "");
    // The member is tested first because arrayOf insists on it. Once present it must be a valid
    // array of zones, and an error in the second one surfaces as "profile: zones[1]: ...".
    if (json::member(o, "zones")) {
        ORVANE_TAKE(zones, arrayOf<TransferManifest::ZoneEntry>(o, "zones", zoneFrom), "");
        profile.zones = std::move(*zones);
    }
    profile.name = std::move(*name);
    profile.chime = std::move(*chime);
    profile.preRollGapMS = *gap;
    profile.processing = std::move(*processing);
    profile.presetName = std::move(*presetName);
    profile.isolation = std::move(*isolation);
    profile.lockdownHog = *hog;
    profile.lockdownSilenceMac = *silence;
    profile.lockdownFocus = *focus;
    return profile;
}

// "/" as "\/": the escaping of the writer this format was first written with. A slash can
// only stand inside a string (keys included) in JSON text, so a plain replacement is exact.
std::string escapeSlashes(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '/')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

Json TransferManifest::toJson() const
{
    Json out = Json::object();
    out["formatVersion"] = formatVersion;
    out["exportedAt"] = iso8601Text(exportedAt);
    out["appVersion"] = appVersion;
    // Items and cues are written even when empty, because fromJson requires both arrays. Profile,
    // sequences and board zones appear only when set.
    Json itemArray = Json::array();
    for (const auto& item : items)
        itemArray.push_back(itemJson(item));
    out["items"] = std::move(itemArray);
    Json cueArray = Json::array();
    for (const auto& cue : cues)
        cueArray.push_back(cueJson(cue));
    out["cues"] = std::move(cueArray);
    if (profile)
        out["profile"] = profileJson(*profile);
    if (sequences) {
        Json sequenceArray = Json::array();
        for (const auto& s : *sequences)
            sequenceArray.push_back(sequenceJson(s));
        out["sequences"] = std::move(sequenceArray);
    }
    if (boardZones) {
        // Starting from an object lets a set but empty map come out as {}, which reads back as set
        // and empty, not as missing.
        Json board = Json::object();
        for (const auto& [slot, names] : *boardZones)
            board[slot] = stringArray(names);
        out["boardZones"] = std::move(board);
    }
    return out;
}

JsonResult<TransferManifest> TransferManifest::fromJson(const Json& o)
{
    if (!o.is_object())
        return std::unexpected(JsonError{"Expected the manifest to be an object."});
    TransferManifest m;
    // The number is only read and stored; no version is refused in this function.
    ORVANE_TAKE(version, json::requireInt(o, "formatVersion"), "");
    ORVANE_TAKE(exported, requireDate(o, "exportedAt"), "");
    ORVANE_TAKE(appVersion, json::requireString(o, "appVersion"), "");
    ORVANE_TAKE(items, arrayOf<Item>(o, "items", itemFrom), "");
    ORVANE_TAKE(cues, arrayOf<CueEntry>(o, "cues", cueFrom), "");
    ORVANE_TAKE(profile, optionalObject<Profile>(o, "profile", profileFrom), "");
    // Sequences may be absent, which leaves the optional unset. Present, they must form a valid
    // array, so a malformed list fails the manifest and is not dropped.
    if (json::member(o, "sequences")) {
        ORVANE_TAKE(sequences, arrayOf<SequenceEntry>(o, "sequences", sequenceFrom), "");
        m.sequences = std::move(*sequences);
    }
    if (const Json* board = json::member(o, "boardZones")) {
        if (!board->is_object())
            return std::unexpected(JsonError{"Expected an object for key \"boardZones\"."});
        std::map<std::string, std::vector<std::string>> map;
        for (auto it = board->begin(); it != board->end(); ++it) {
            // A null slot counts as not listed, whereas any other value that is not an array of
            // strings is an error. From {"3": null, "4": ["Hall"]} the map keeps only "4".
            if (it->is_null())
                continue;
            // The slot is passed as the key, so a bad entry under "4" reads: boardZones: Expected
            // an array for key "4".
            ORVANE_TAKE(names, stringsFrom(*it, it.key()), "boardZones");
            map[it.key()] = std::move(*names);
        }
        m.boardZones = std::move(map);
    }
    m.formatVersion = *version;
    m.exportedAt = *exported;
    m.appVersion = std::move(*appVersion);
    m.items = std::move(*items);
    m.cues = std::move(*cues);
    m.profile = std::move(*profile);
    return m;
}

JsonResult<std::string> TransferManifest::encode() const
{
    // Printing can fail as well as parsing, so the error is passed on and no partial text is
    // returned.
    auto text = json::dumpPrettySorted(toJson());
    if (!text)
        return std::unexpected(text.error());
    return escapeSlashes(*text);
}

JsonResult<TransferManifest> TransferManifest::decode(std::string_view bytes)
{
    // Errors come from two stages, text that is not JSON and JSON that is not a manifest, and both
    // reach the caller as the same JsonError type.
    auto document = json::parse(bytes);
    if (!document)
        return std::unexpected(document.error());
    return fromJson(*document);
}

#undef ORVANE_TAKE

} // namespace orvane
