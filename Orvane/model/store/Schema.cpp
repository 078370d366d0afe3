/*
 * Describes the stored entities to the rest of the store and derives the store's version history
 * from those descriptions. Each schemaMetadata() builds one description that ties attribute names
 * to members, and ModelContext reads, writes and compares objects through it. buildSchemas()
 * copies the shapes out of these descriptions, strips what came later to get the older versions,
 * and lists the versions in order. buildStages() compares neighbouring versions and records what
 * each one adds. All of these tables are built on first use and stay constant afterwards, so
 * references and pointers into them remain valid while the program runs.
 */
#include "Orvane/model/store/Schema.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/Horn.h"
#include "Orvane/model/entities/HornModel.h"
#include "Orvane/model/entities/LegacyZone.h"
#include "Orvane/model/entities/OutputProfile.h"
#include "Orvane/model/entities/PairedRemote.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/entities/Pole.h"
#include "Orvane/model/entities/Site.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/entities/WireRun.h"
#include "Orvane/model/entities/ZoneOutput.h"
#include "Orvane/model/store/StoreSql.h"
#include "Orvane/model/zones/ZoneTarget.h"

#include <algorithm>
#include <stdexcept>

namespace orvane {

// Linear search by exact name. The result points into this shape's own list, so it is valid only
// while the shape lives and its list is not changed. A name that is not there gives null, which
// buildStages() reads as "this attribute is new".
const AttributeDescription* EntityShape::attribute(std::string_view attributeName) const
{
    for (const auto& a : attributes)
        if (a.name == attributeName)
            return &a;
    return nullptr;
}

// Returns a copy that keeps the order of the remaining attributes and leaves this shape untouched.
// A name that matches nothing is skipped silently, so a misspelt name leaves its attribute in the
// older shape and the next migration stage does not list it.
EntityShape EntityShape::without(std::initializer_list<std::string_view> attributeNames) const
{
    EntityShape out{name, {}};
    for (const auto& a : attributes)
        if (std::find(attributeNames.begin(), attributeNames.end(), a.name) == attributeNames.end())
            out.attributes.push_back(a);
    return out;
}

// Needs both an attribute called exactly "id" and its unique flag. An entity whose id is
// registered without the flag, or that has no id, gives false.
bool EntityShape::hasUniqueID() const
{
    const auto* id = attribute("id");
    return id && id->unique;
}

std::string_view attributeTypeName(AttributeType type)
{
    // There is no default label, so a compiler that checks enum switches can point out an
    // attribute type added without a name here.
    switch (type) {
    case AttributeType::uuid:
        return "UUID";
    case AttributeType::text:
        return "String";
    case AttributeType::integer:
        return "Int";
    case AttributeType::real:
        return "Double";
    case AttributeType::boolean:
        return "Bool";
    case AttributeType::date:
        return "Date";
    case AttributeType::data:
        return "Data";
    case AttributeType::integerList:
        return "[Int]";
    case AttributeType::realList:
        return "[Double]";
    case AttributeType::uuidList:
        return "[UUID]";
    }
    // Reached only when the value is none of the enumerators above.
    return "";
}

namespace {
// Gives a readable name to the last argument of attribute(). The calls that use it pass {} for the
// argument in between.
constexpr bool kUnique = true;
// Starts a description with its entity name and no attributes. findShape() matches entities across
// versions by this name, so changing it would make the entity look new in a comparison with a
// version that has the old name.
template <typename E> EntityDescription<E> entity(std::string name)
{
    EntityDescription<E> d;
    d.shape.name = std::move(name);
    return d;
}
} // namespace

// ---- current shapes ----------------------------------------------------------------------------

const EntityDescription<Announcement>& Announcement::schemaMetadata()
{
    // The lambda runs once, on the first call, and its result becomes a constant with static
    // storage. That lifetime matters because erasedEntity() keeps a pointer to the shape inside
    // it.
    static const auto d = [] {
        using E = Announcement;
        auto d = entity<E>("Announcement");
        // The order of this chain is part of the contract: ModelContext takes attribute i from
        // column firstColumn + i of a row, and modify() uses the same index to find the name of a
        // changed attribute. kindRaw joins the stored shape in version 4 and generationData in
        // version 5; buildSchemas() removes them by name from the earlier versions.
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("title", &E::title)
            .attribute("notes", &E::notes)
            .attribute("sourceFile", &E::sourceFile)
            .attribute("cacheFile", &E::cacheFile)
            .attribute("duration", &E::duration)
            .attribute("loudnessLUFS", &E::loudnessLUFS)
            .attribute("peakDBFS", &E::peakDBFS)
            .attribute("chimeOverrideRaw", &E::chimeOverrideRaw)
            .attribute("createdAt", &E::createdAt)
            .attribute("lastPlayedAt", &E::lastPlayedAt)
            .attribute("contentHash", &E::contentHash)
            .attribute("sourceKindRaw", &E::sourceKindRaw)
            .attribute("sourceDetail", &E::sourceDetail)
            .attribute("waveform", &E::waveform)
            .attribute("quickBoardSlot", &E::quickBoardSlot)
            .attribute("extraGainDB", &E::extraGainDB)
            .attribute("kindRaw", &E::kindRaw, AttributeValue(std::string("speech")))
            .attribute("generationData", &E::generationData);
        return d;
    }();
    return d;
}

const EntityDescription<PlaySequence>& PlaySequence::schemaMetadata()
{
    static const auto d = [] {
        using E = PlaySequence;
        auto d = entity<E>("PlaySequence");
        // This shape is used unchanged from version 4 on, where the whole entity is new.
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("title", &E::title)
            .attribute("notes", &E::notes)
            .attribute("chimeRaw", &E::chimeRaw)
            .attribute("stepsData", &E::stepsData)
            .attribute("quickBoardSlot", &E::quickBoardSlot)
            .attribute("createdAt", &E::createdAt)
            .attribute("lastPlayedAt", &E::lastPlayedAt);
        return d;
    }();
    return d;
}

const EntityDescription<Cue>& Cue::schemaMetadata()
{
    static const auto d = [] {
        using E = Cue;
        auto d = entity<E>("Cue");
        // announcementID is also named as text in indexes(), so renaming it here means renaming it
        // there. The compiler does not connect the two.
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("announcementID", &E::announcementID)
            .attribute("isEnabled", &E::isEnabled)
            .attribute("label", &E::label)
            .attribute("recurrenceData", &E::recurrenceData)
            .attribute("lastFiredAt", &E::lastFiredAt)
            .attribute("createdAt", &E::createdAt);
        return d;
    }();
    return d;
}

const EntityDescription<OutputProfile>& OutputProfile::schemaMetadata()
{
    static const auto d = [] {
        using E = OutputProfile;
        auto d = entity<E>("OutputProfile");
        // This shape goes into all eleven versions as it stands. An attribute added here would
        // therefore show up in version 1 as well, and no stage would list it as new unless the
        // older versions take it out with without().
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("name", &E::name)
            .attribute("deviceUID", &E::deviceUID)
            .attribute("channelMap", &E::channelMap)
            .attribute("chimeRaw", &E::chimeRaw)
            .attribute("preRollGapMS", &E::preRollGapMS)
            .attribute("processingData", &E::processingData)
            .attribute("presetName", &E::presetName)
            .attribute("isolationRaw", &E::isolationRaw)
            .attribute("lockdownHog", &E::lockdownHog)
            .attribute("lockdownSilenceMac", &E::lockdownSilenceMac)
            .attribute("lockdownFocus", &E::lockdownFocus)
            .attribute("isCurrent", &E::isCurrent);
        return d;
    }();
    return d;
}

const EntityDescription<SystemEvent>& SystemEvent::schemaMetadata()
{
    static const auto d = [] {
        using E = SystemEvent;
        auto d = entity<E>("SystemEvent");
        // The id is registered without kUnique, unlike most entities here. The attribute "at" is
        // the one the SystemEvent_at index is built on.
        d.attribute("id", &E::id)
            .attribute("at", &E::at)
            .attribute("title", &E::title)
            .attribute("outcomeRaw", &E::outcomeRaw)
            .attribute("source", &E::source)
            .attribute("detail", &E::detail);
        return d;
    }();
    return d;
}

const EntityDescription<PlaybackEvent>& PlaybackEvent::schemaMetadata()
{
    static const auto d = [] {
        using E = PlaybackEvent;
        auto d = entity<E>("PlaybackEvent");
        // As with SystemEvent, the id is registered without kUnique. parentID is absent from
        // versions 1 to 3 and is added in version 4. Two indexes name attributes of this entity:
        // one uses "at" alone, the other parentID followed by "at".
        d.attribute("id", &E::id)
            .attribute("at", &E::at)
            .attribute("endedAt", &E::endedAt)
            .attribute("announcementTitle", &E::announcementTitle)
            .attribute("announcementID", &E::announcementID)
            .attribute("triggerRaw", &E::triggerRaw)
            .attribute("cueID", &E::cueID)
            .attribute("quickBoardSlot", &E::quickBoardSlot)
            .attribute("outcomeRaw", &E::outcomeRaw)
            .attribute("detail", &E::detail)
            .attribute("parentID", &E::parentID);
        return d;
    }();
    return d;
}

const EntityDescription<PairedRemote>& PairedRemote::schemaMetadata()
{
    static const auto d = [] {
        using E = PairedRemote;
        auto d = entity<E>("PairedRemote");
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("name", &E::name)
            .attribute("publicKey", &E::publicKey)
            .attribute("pairedAt", &E::pairedAt)
            .attribute("lastSeenAt", &E::lastSeenAt);
        return d;
    }();
    return d;
}

const EntityDescription<Site>& Site::schemaMetadata()
{
    static const auto d = [] {
        using E = Site;
        auto d = entity<E>("Site");
        // The entity arrives in version 6 without headEndLat, headEndLon and workOrderData, which
        // version 7 adds. The other attributes belong to it from the start, including the two
        // registered with 0.0.
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("name", &E::name)
            .attribute("profileID", &E::profileID)
            .attribute("centerLat", &E::centerLat)
            .attribute("centerLon", &E::centerLon)
            .attribute("spanMeters", &E::spanMeters)
            .attribute("spanNorthSouthMeters", &E::spanNorthSouthMeters, AttributeValue(0.0))
            .attribute("buildings", &E::buildings)
            .attribute("streets", &E::streets)
            .attribute("mapFetchedAt", &E::mapFetchedAt)
            .attribute("ambientDB", &E::ambientDB)
            .attribute("buildingLossDB", &E::buildingLossDB)
            .attribute("sensitivityOffsetDB", &E::sensitivityOffsetDB)
            .attribute("listenerHeightFt", &E::listenerHeightFt)
            .attribute("ampRatedW", &E::ampRatedW, AttributeValue(0.0))
            .attribute("headEndLat", &E::headEndLat)
            .attribute("headEndLon", &E::headEndLon)
            .attribute("workOrderData", &E::workOrderData);
        return d;
    }();
    return d;
}

const EntityDescription<HornModel>& HornModel::schemaMetadata()
{
    static const auto d = [] {
        using E = HornModel;
        auto d = entity<E>("HornModel");
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("name", &E::name)
            .attribute("sensitivityDB", &E::sensitivityDB)
            .attribute("taps", &E::taps)
            .attribute("hCoverageDeg", &E::hCoverageDeg)
            .attribute("vCoverageDeg", &E::vCoverageDeg);
        return d;
    }();
    return d;
}

const EntityDescription<Pole>& Pole::schemaMetadata()
{
    static const auto d = [] {
        using E = Pole;
        auto d = entity<E>("Pole");
        // isFuture is missing from the version 6 shape and is added in version 7, as it is for
        // WireRun. It is registered with an explicit false.
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("site", &E::site)
            .attribute("label", &E::label)
            .attribute("lat", &E::lat)
            .attribute("lon", &E::lon)
            .attribute("heightFt", &E::heightFt)
            .attribute("placedFromPhone", &E::placedFromPhone)
            .attribute("isFuture", &E::isFuture, AttributeValue(false));
        return d;
    }();
    return d;
}

const EntityDescription<Horn>& Horn::schemaMetadata()
{
    static const auto d = [] {
        using E = Horn;
        auto d = entity<E>("Horn");
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("pole", &E::pole)
            .attribute("model", &E::model)
            .attribute("label", &E::label)
            .attribute("zoneLabel", &E::zoneLabel)
            .attribute("aimDeg", &E::aimDeg)
            .attribute("tiltDeg", &E::tiltDeg)
            .attribute("tapW", &E::tapW)
            .attribute("isOn", &E::isOn);
        return d;
    }();
    return d;
}

const EntityDescription<WireRun>& WireRun::schemaMetadata()
{
    static const auto d = [] {
        using E = WireRun;
        auto d = entity<E>("WireRun");
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("site", &E::site)
            .attribute("zoneLabel", &E::zoneLabel)
            .attribute("pathData", &E::pathData)
            .attribute("gaugeAWG", &E::gaugeAWG)
            .attribute("dropAllowanceFt", &E::dropAllowanceFt)
            .attribute("isFuture", &E::isFuture, AttributeValue(false));
        return d;
    }();
    return d;
}

const EntityDescription<Zone>& Zone::schemaMetadata()
{
    static const auto d = [] {
        using E = Zone;
        auto d = entity<E>("Zone");
        // Zone enters in version 8 and stays in every later version, also beside ZoneOutput,
        // because each list is built on top of the one before it.
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("profileID", &E::profileID)
            .attribute("name", &E::name)
            .attribute("channels", &E::channels)
            .attribute("order", &E::order);
        return d;
    }();
    return d;
}

const EntityDescription<ZoneTarget>& ZoneTarget::schemaMetadata()
{
    static const auto d = [] {
        using E = ZoneTarget;
        auto d = entity<E>("ZoneTarget");
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("kindRaw", &E::kindRaw)
            .attribute("key", &E::key)
            .attribute("zoneIDs", &E::zoneIDs);
        return d;
    }();
    return d;
}

const EntityDescription<ZoneDevice>& ZoneDevice::schemaMetadata()
{
    static const auto d = [] {
        using E = ZoneDevice;
        auto d = entity<E>("ZoneDevice");
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("profileID", &E::profileID)
            .attribute("deviceUID", &E::deviceUID)
            .attribute("deviceName", &E::deviceName)
            .attribute("zoneName", &E::zoneName)
            .attribute("order", &E::order);
        return d;
    }();
    return d;
}

const EntityDescription<ZoneOutput>& ZoneOutput::schemaMetadata()
{
    static const auto d = [] {
        using E = ZoneOutput;
        auto d = entity<E>("ZoneOutput");
        // Version 10 introduces this entity without soundData and version 11 adds it. The
        // monostate passed here is the empty alternative of the value, so the attribute is
        // registered with no value rather than with empty data.
        d.attribute("id", &E::id, {}, kUnique)
            .attribute("profileID", &E::profileID)
            .attribute("name", &E::name)
            .attribute("deviceUID", &E::deviceUID)
            .attribute("deviceName", &E::deviceName)
            .attribute("channels", &E::channels)
            .attribute("order", &E::order)
            .attribute("soundData", &E::soundData, AttributeValue(std::monostate{}));
        return d;
    }();
    return d;
}

// Every kind other than cue becomes "slot", so a third enumerator would be written as "slot" until
// it gets a case of its own. The words must match those in zoneTargetKindFromRaw(), which turns
// them back.
std::string_view rawValue(ZoneTargetKind kind)
{
    return kind == ZoneTargetKind::cue ? "cue" : "slot";
}

// The match is exact and case-sensitive: "cue" gives the cue kind, while "Cue", an empty word or
// an unknown one gives nullopt, leaving the caller to decide what to do with it.
std::optional<ZoneTargetKind> zoneTargetKindFromRaw(std::string_view word)
{
    if (word == "cue")
        return ZoneTargetKind::cue;
    if (word == "slot")
        return ZoneTargetKind::slot;
    return std::nullopt;
}

// ---- versions ----------------------------------------------------------------------------------

namespace {

std::vector<SchemaVersion> buildSchemas()
{
    // These are copies of the current shapes, so the older versions can be cut down without
    // touching the descriptions that live objects use. Since history is derived from the present,
    // any change to a current shape reaches back into every version that uses it uncut.
    const EntityShape announcement = Announcement::schemaMetadata().shape;
    const EntityShape profile = OutputProfile::schemaMetadata().shape;
    const EntityShape playback = PlaybackEvent::schemaMetadata().shape;
    const EntityShape system = SystemEvent::schemaMetadata().shape;
    const EntityShape cue = Cue::schemaMetadata().shape;
    const EntityShape remote = PairedRemote::schemaMetadata().shape;
    const EntityShape sequence = PlaySequence::schemaMetadata().shape;
    const EntityShape site = Site::schemaMetadata().shape;
    const EntityShape hornModel = HornModel::schemaMetadata().shape;
    const EntityShape pole = Pole::schemaMetadata().shape;
    const EntityShape horn = Horn::schemaMetadata().shape;
    const EntityShape wireRun = WireRun::schemaMetadata().shape;
    const EntityShape zone = Zone::schemaMetadata().shape;
    const EntityShape zoneTarget = ZoneTarget::schemaMetadata().shape;
    const EntityShape zoneDevice = ZoneDevice::schemaMetadata().shape;
    const EntityShape zoneOutput = ZoneOutput::schemaMetadata().shape;

    // When an entity gains an attribute, the older versions need a cut-down shape like these. The
    // V1 shapes serve versions 1 to 3. announcementV4 has kindRaw but not yet generationData, and
    // serves version 4 only.
    const EntityShape announcementV1 = announcement.without({"kindRaw", "generationData"});
    const EntityShape announcementV4 = announcement.without({"generationData"});
    const EntityShape playbackV1 = playback.without({"parentID"});

    std::vector<SchemaVersion> v;
    // The number comes from the position: with three versions in the list, the next becomes number
    // 4 with the label "4.0.0". The order of the add() calls is thus the history itself. A new
    // version goes at the end, since a call put in between would renumber all that follow, and
    // schema() relies on number - 1 being the index.
    auto add = [&v](std::vector<EntityShape> models) {
        const int n = int(v.size()) + 1;
        v.push_back(SchemaVersion{n, std::to_string(n) + ".0.0", std::move(models)});
    };
    add({announcementV1, profile, playbackV1, system});
    add({announcementV1, profile, playbackV1, system, cue});
    add({announcementV1, profile, playbackV1, system, cue, remote});
    // Version 4 changes three things at once: Announcement gains kindRaw, PlaybackEvent gains
    // parentID, and PlaySequence is new.
    add({announcementV4, profile, playback, system, cue, remote, sequence});
    const std::vector<EntityShape> show{announcement, profile, playback, system, cue, remote, sequence};
    add(show);
    // Takes the first list by value, so show, v7 and v9 stay as they are and can be the base of
    // several versions.
    auto plus = [](std::vector<EntityShape> a, const std::vector<EntityShape>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Version 6 adds five entities to the seven of version 5. Three of them are trimmed of what
    // version 7 brings, so the stage from 6 to 7 holds five new attributes and no new entity.
    add(plus(show,
             {site.without({"headEndLat", "headEndLon", "workOrderData"}), hornModel, pole.without({"isFuture"}), horn,
              wireRun.without({"isFuture"})}));
    const auto v7 = plus(show, {site, hornModel, pole, horn, wireRun});
    add(v7);
    add(plus(v7, {zone, zoneTarget}));
    const auto v9 = plus(v7, {zone, zoneTarget, zoneDevice});
    add(v9);
    // Versions 10 and 11 both start from v9 and differ only in ZoneOutput's soundData. Building 11
    // on version 10's list would put ZoneOutput in twice.
    add(plus(v9, {zoneOutput.without({"soundData"})}));
    add(plus(v9, {zoneOutput}));
    return v;
}

// Finds an entity by exact name and returns a pointer into the given version, or null when that
// version does not have it yet.
const EntityShape* findShape(const SchemaVersion& version, std::string_view name)
{
    for (const auto& s : version.models)
        if (s.name == name)
            return &s;
    return nullptr;
}

// A stage is what the later version adds to the earlier one; the plan only ever adds.
std::vector<MigrationStage> buildStages(const std::vector<SchemaVersion>& schemas)
{
    // Starts at 1 because each stage needs a predecessor: eleven versions give ten stages, and a
    // list of one or none gives no stages. From 3 to 4, for example, the stage holds the new
    // entity PlaySequence and the new attributes Announcement.kindRaw and PlaybackEvent.parentID.
    std::vector<MigrationStage> stages;
    for (std::size_t i = 1; i < schemas.size(); ++i) {
        MigrationStage stage{schemas[i - 1].number, schemas[i].number, {}, {}};
        for (const auto& shape : schemas[i].models) {
            const EntityShape* before = findShape(schemas[i - 1], shape.name);
            if (!before) {
                stage.newEntities.push_back(shape);
                // A new entity already carries its full attribute list, so its attributes are not
                // listed a second time as additions.
                continue;
            }
            // Attributes are matched by name alone. A different type or unique flag under the same
            // name leaves no trace in the stage.
            for (const auto& a : shape.attributes)
                if (!before->attribute(a.name))
                    stage.newAttributes.push_back({shape.name, a});
        }
        stages.push_back(std::move(stage));
    }
    return stages;
}

} // namespace

const std::vector<SchemaVersion>& OrvaneMigrationPlan::schemas()
{
    static const std::vector<SchemaVersion> s = buildSchemas();
    return s;
}

// Entities and attributes are given as text and have to match the shapes. The list as a whole fits
// version 4 and later only, since Cue arrives in version 2 and parentID in version 4. In the
// two-column index parentID comes first, so SQLite can go to one parentID value and read its rows
// already ordered by "at".
const std::vector<StoreIndex>& OrvaneMigrationPlan::indexes()
{
    static const std::vector<StoreIndex> s{
        // The log of one day and log pruning.
        {"PlaybackEvent_at", "PlaybackEvent", {"at"}},
        {"SystemEvent_at", "SystemEvent", {"at"}},
        // The newest top-level play (the status header, after every save).
        {"PlaybackEvent_parentID_at", "PlaybackEvent", {"parentID", "at"}},
        // What uses an announcement; the importer's look-up of the same audio.
        {"Cue_announcementID", "Cue", {"announcementID"}},
        {"Announcement_contentHash", "Announcement", {"contentHash"}},
    };
    return s;
}

const std::vector<MigrationStage>& OrvaneMigrationPlan::stages()
{
    // Calling schemas() here makes sure the versions are built before they are compared, whichever
    // of the two functions is called first.
    static const std::vector<MigrationStage> s = buildStages(schemas());
    return s;
}

const SchemaVersion& OrvaneMigrationPlan::schema(int number)
{
    const auto& all = schemas();
    // Versions count from 1, so 0, negative numbers and anything above the newest version throw.
    // The check comes before the conversion to an unsigned index, where a negative number would
    // turn into a huge one. For version 11 the index is 10.
    if (number < 1 || number > int(all.size()))
        throw std::out_of_range("no such schema version");
    return all[std::size_t(number - 1)];
}

} // namespace orvane
