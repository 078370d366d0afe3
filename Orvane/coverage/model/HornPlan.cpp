/*
 * Turns a horn layout into JSON text and reads it back, with no store involved. Reading parses the
 * bytes, checks the root and the numbers, then fills a local plan through readSettings, readPoint
 * and readHorn; the first error ends the read and is returned in place of a plan, so a caller gets
 * a whole layout or none. Writing uses the same key names that the readers ask for, so a key
 * renamed on one side must be renamed on the other.
 */
#include "Orvane/coverage/model/HornPlan.h"

namespace orvane {
namespace {

template <typename T> using R = JsonResult<T>;

// Declares `var` in the surrounding scope as the result itself, not its value, so later uses need
// a `*`. It expands to two statements, one with an early return, so it can't be the unbraced body
// of an `if`.
#define HP_TRY(var, expr)                                                                                              \
    auto var = (expr);                                                                                                 \
    if (!var)                                                                                                          \
        return std::unexpected(var.error());

Json pointJson(const HornPlan::Point& p)
{
    Json out = Json::object();
    out["lat"] = p.lat;
    out["lon"] = p.lon;
    return out;
}

R<HornPlan::Settings> readSettings(const Json& object)
{
    HP_TRY(found, json::requireObject(object, "settings"));
    // The first `*` opens the result and the second follows a pointer into the parsed document, so
    // `s` is usable only while that document lives.
    const Json& s = **found;
    HornPlan::Settings out;
    HP_TRY(crowd, json::requireDouble(s, "crowdNoiseDB"));
    HP_TRY(sens, json::requireDouble(s, "sensitivityDB"));
    HP_TRY(mount, json::requireDouble(s, "mountHeightFt"));
    HP_TRY(tilt, json::requireDouble(s, "downtiltDeg"));
    HP_TRY(hcov, json::requireDouble(s, "hCoverageDeg"));
    HP_TRY(vcov, json::requireDouble(s, "vCoverageDeg"));
    HP_TRY(loss, json::requireDouble(s, "buildingLossDB"));
    out.crowdNoiseDB = *crowd;
    out.sensitivityDB = *sens;
    out.mountHeightFt = *mount;
    out.downtiltDeg = *tilt;
    out.hCoverageDeg = *hcov;
    out.vCoverageDeg = *vcov;
    out.buildingLossDB = *loss;
    return out;
}

R<HornPlan::Point> readPoint(const Json& p)
{
    HP_TRY(lat, json::requireDouble(p, "lat"));
    HP_TRY(lon, json::requireDouble(p, "lon"));
    return HornPlan::Point{*lat, *lon};
}

R<HornPlan::PlanHorn> readHorn(const Json& h)
{
    // An array element has no key of its own to name, so the message points at the list.
    if (!h.is_object())
        return std::unexpected(JsonError{"Expected an object for each element of \"horns\"."});
    HornPlan::PlanHorn out;
    HP_TRY(id, json::requireString(h, "id"));
    HP_TRY(pole, json::requireString(h, "pole"));
    HP_TRY(zone, json::requireString(h, "zone"));
    // jsonData leaves this key out when a horn has no location, so the read yields an optional,
    // unlike the required keys around it.
    HP_TRY(location, json::optionalString(h, "location"));
    HP_TRY(lat, json::requireDouble(h, "lat"));
    HP_TRY(lon, json::requireDouble(h, "lon"));
    HP_TRY(aim, json::requireDouble(h, "aimDeg"));
    HP_TRY(tap, json::requireDouble(h, "tapW"));
    HP_TRY(on, json::requireBool(h, "on"));
    out.id = std::move(*id);
    out.pole = std::move(*pole);
    out.zone = std::move(*zone);
    out.location = std::move(*location);
    out.lat = *lat;
    out.lon = *lon;
    out.aimDeg = *aim;
    out.tapW = *tap;
    out.on = *on;
    return out;
}

} // namespace

JsonResult<QByteArray> HornPlan::jsonData() const
{
    Json doc = Json::object();
    // An unset optional leaves its key out instead of writing null; location, savedAt and source
    // below do the same.
    if (ampRack)
        doc["ampRack"] = pointJson(*ampRack);
    doc["format"] = format;
    Json list = Json::array();
    for (const PlanHorn& h : horns) {
        Json o = Json::object();
        o["aimDeg"] = h.aimDeg;
        o["id"] = h.id;
        o["lat"] = h.lat;
        if (h.location)
            o["location"] = *h.location;
        o["lon"] = h.lon;
        o["on"] = h.on;
        // Written even when empty, because readHorn requires the key.
        o["pole"] = h.pole;
        o["tapW"] = h.tapW;
        o["zone"] = h.zone;
        list.push_back(std::move(o));
    }
    doc["horns"] = std::move(list);
    if (savedAt)
        doc["savedAt"] = *savedAt;
    Json s = Json::object();
    s["buildingLossDB"] = settings.buildingLossDB;
    s["crowdNoiseDB"] = settings.crowdNoiseDB;
    s["downtiltDeg"] = settings.downtiltDeg;
    s["hCoverageDeg"] = settings.hCoverageDeg;
    s["mountHeightFt"] = settings.mountHeightFt;
    s["sensitivityDB"] = settings.sensitivityDB;
    s["vCoverageDeg"] = settings.vCoverageDeg;
    doc["settings"] = std::move(s);
    doc["site"] = site;
    if (source)
        doc["source"] = *source;
    doc["version"] = version;

    auto text = json::dumpPrettySorted(doc);
    if (!text)
        return std::unexpected(text.error());
    return QByteArray::fromStdString(*text);
}

JsonResult<HornPlan> HornPlan::decode(const QByteArray& data)
{
    // The view borrows the bytes of `data` without a copy, and the explicit length means the text
    // needs no closing zero.
    auto parsed = json::parse(std::string_view(data.constData(), std::size_t(data.size())));
    if (!parsed)
        return std::unexpected(parsed.error());
    const Json& doc = *parsed;
    if (!doc.is_object())
        return std::unexpected(JsonError{"Expected an object at the top of the layout file."});
    // A number too large for a double reads as infinite; no field of the layout can hold one.
    if (!json::allNumbersFinite(doc))
        return std::unexpected(JsonError{"A number is out of range."});

    HornPlan plan;
    HP_TRY(format, json::requireString(doc, "format"));
    HP_TRY(version, json::requireInt(doc, "version"));
    HP_TRY(site, json::requireString(doc, "site"));
    HP_TRY(savedAt, json::optionalString(doc, "savedAt"));
    HP_TRY(source, json::optionalString(doc, "source"));
    HP_TRY(settings, readSettings(doc));
    plan.format = std::move(*format);
    plan.version = *version;
    plan.site = std::move(*site);
    plan.savedAt = std::move(*savedAt);
    plan.source = std::move(*source);
    plan.settings = *settings;
    // A layout without a rack is valid and leaves the optional empty, but a rack of another kind,
    // such as a string, fails the whole read.
    if (const Json* rack = json::member(doc, "ampRack")) {
        if (!rack->is_object())
            return std::unexpected(JsonError{"Expected an object for key \"ampRack\"."});
        HP_TRY(point, readPoint(*rack));
        plan.ampRack = *point;
    }
    HP_TRY(list, json::requireArray(doc, "horns"));
    // File order is kept, since apply works through the horns in turn and a later one can reuse
    // what an earlier one made. One unreadable horn rejects the whole file.
    for (const Json& h : **list) {
        HP_TRY(horn, readHorn(h));
        plan.horns.push_back(std::move(*horn));
    }
    return plan;
}

#undef HP_TRY

std::string layoutReadFailureText(const JsonError& error)
{
    return "That layout file couldn't be read: " + error.message;
}

} // namespace orvane
