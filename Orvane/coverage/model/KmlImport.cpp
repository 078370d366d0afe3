/*
 * Rebuilds the head-end, poles, horns and wire runs of a site from parsed placemarks. apply picks
 * one of two ways: applyOwn takes labels and data as written, while applyForeign works out zones,
 * speaker counts and aims from names and descriptions. For that it needs readLayout first, whose
 * pole points let isAimLine tell aim lines from wires. Both ways write through Maker, which
 * inserts new records and doesn't look for existing ones, so each run adds another set of poles,
 * horns and wires.
 */
#include "Orvane/coverage/model/KmlImport.h"

#include "Orvane/coverage/model/AimLine.h"
#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/IcuText.h"
#include "Orvane/coverage/model/TextRules.h"
#include "Orvane/model/text/LocalizedCompare.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

namespace orvane::CoverageKML {
namespace {

constexpr double kNearPoleMeters = 3;
constexpr double kRunZoneMeters = 25;
constexpr std::int64_t kNoZoneOrder = 999;
// A name that claims more speakers than any pole carries is read as this many, so a typing
// slip in a foreign file cannot flood the map with horns.
constexpr std::int64_t kMostSpeakers = 1000;

// A missing key reads as an empty string, so callers can compare a type without checking that it
// is there.
QString data(const QMap<QString, QString>& map, const char* key)
{
    return map.value(QString::fromLatin1(key));
}

// Only the exact text "true" counts, as the export writes it; "True" or "1" reads as false.
bool isTrue(const QMap<QString, QString>& map, const char* key)
{
    return map.value(QString::fromLatin1(key)) == QStringLiteral("true");
}

double distance(const GeoPoint& a, const GeoPoint& b)
{
    return distanceMeters(a.lat, a.lon, b.lat, b.lon);
}

QString zoneNameOf(std::int64_t zone)
{
    return QStringLiteral("Zone %1").arg(zone);
}

// a, b, ... z, then aa, ab, ...: a suffix for every position.
QString letters(std::size_t index)
{
    QString out;
    // Counting from 1 and taking 1 off before each digit gives a numbering without a zero digit.
    // Index 25 gives "z"; index 26 starts as 27, yields "a" and leaves 1, which yields another
    // "a", so "aa".
    std::size_t n = index + 1;
    while (n > 0) {
        --n;
        out.prepend(QChar(u'a' + char16_t(n % 26)));
        n /= 26;
    }
    return out;
}

// Puts records into the store for one site. Poles, horns and runs are inserted without their
// parent and linked to it in a modify on the live object. It keeps a reference to the context, so
// it must not outlive it; of the horn model it keeps only the id, and without a model the horns
// get none.
class Maker {
public:
    Maker(const Live<Site>& site, ModelContext& context, const Live<HornModel>& model) : site_(site), context_(context)
    {
        if (model)
            modelID_ = model->id;
    }

    Live<Pole> pole(const QString& label, const GeoPoint& at, double heightFt, bool future)
    {
        const Live<Pole> made = context_.insert(
            Pole{QUuid::createUuid(), std::nullopt, label.toStdString(), at.lat, at.lon, heightFt, false, future});
        context_.modify(made, [&](Pole& p) { p.site = site_->id; });
        return made;
    }

    void horn(const Live<Pole>& pole, const QString& label, const std::optional<QString>& zone, double aim, double tilt,
              double tap, bool on)
    {
        std::optional<std::string> zoneLabel;
        if (zone)
            zoneLabel = zone->toStdString();
        const Live<Horn> made = context_.insert(Horn{QUuid::createUuid(), std::nullopt, modelID_, label.toStdString(),
                                                     std::move(zoneLabel), aim, tilt, tap, on});
        context_.modify(made, [&](Horn& h) { h.pole = pole->id; });
    }

    void run(const QString& zoneLabel, const RunRecord& record, bool future)
    {
        WireRun made =
            makeWireRun(QUuid::createUuid(), zoneLabel.toStdString(), record.path, record.gaugeAWG.value_or(14), 25);
        made.isFuture = future;
        const Live<WireRun> live = context_.insert(std::move(made));
        context_.modify(live, [&](WireRun& r) { r.site = site_->id; });
    }

    void headEnd(const GeoPoint& at)
    {
        context_.modify(site_, [&](Site& s) {
            s.headEndLat = at.lat;
            s.headEndLon = at.lon;
        });
    }

    std::size_t hornCount(const Live<Pole>& pole)
    {
        // Counts what the store holds, horns made a moment ago included, and takes a failed read
        // as 0.
        auto horns = hornsOf(context_, pole->id);
        return horns ? horns->size() : 0;
    }

private:
    Live<Site> site_;
    ModelContext& context_;
    std::optional<QUuid> modelID_;
};

std::optional<QString> aimZone(const AimLine& a)
{
    // No key stays apart from an empty one, which lets applyForeign fall back to the pole's zone.
    if (!a.zoneKey)
        return std::nullopt;
    return normalizedZoneLabel(*a.zoneKey);
}

void applyOwn(const ParseResult& parsed, Maker& make)
{
    std::vector<const RunRecord*> hornLines;
    for (const RunRecord& run : parsed.runs)
        if (data(run.data, "type") == u"horn")
            hornLines.push_back(&run);

    for (const PoleRecord& record : parsed.poles) {
        // A rack sets the head-end and makes no pole; with several, the last one stands.
        if (data(record.data, "type") == u"ampRack") {
            make.headEnd(record.point);
            continue;
        }
        const Live<Pole> pole =
            make.pole(record.label, record.point, record.heightFt.value_or(20), isTrue(record.data, "future"));
        for (const HornRecord& h : record.horns)
            make.horn(pole, h.label, h.zoneLabel, h.aimDeg, h.tiltDeg, h.tapW, h.isOn);
        for (const RunRecord* line : hornLines) {
            // The explicit check for the key keeps a line without pole data from matching a pole
            // whose label is empty.
            if (!line->data.contains(QStringLiteral("pole")) || data(line->data, "pole") != record.label)
                continue;
            const AimLine a = readAimLine(line->name, line->path, line->data);
            // The number follows the horns already on the pole: with two on "Z1a", a line without
            // an id becomes "Z1a-3". That is why the pole's own horn records are made first.
            const QString label = a.id ? *a.id : record.label + QStringLiteral("-%1").arg(make.hornCount(pole) + 1);
            make.horn(pole, label, aimZone(a), a.aimDeg, 10, a.tapW, a.isOn);
        }
    }
    for (const RunRecord& run : parsed.runs)
        if (data(run.data, "type") != u"horn")
            make.run(run.name, run, isTrue(run.data, "future"));
}

void applyForeign(const ParseResult& parsed, Maker& make)
{
    const LayoutReading reading = readLayout(parsed.poles);
    std::vector<GeoPoint> polePoints;
    // The head-end placemark is not among these points, so an untyped line that merely starts at
    // the rack isn't taken for an aim line.
    for (const auto& group : reading.polesByZone)
        for (const auto& p : group.second)
            polePoints.push_back(p.record.point);

    std::vector<AimLine> aimLines;
    std::vector<const RunRecord*> wireRuns;
    for (const RunRecord& run : parsed.runs) {
        if (isAimLine(run, polePoints))
            aimLines.push_back(readAimLine(run.name, run.path, run.data));
        else
            wireRuns.push_back(&run);
    }

    // Without a head-end placemark, the start of the first wire run serves. Paths of wire runs
    // must hold at least one point, here and at the search for the nearest pole.
    if (reading.headEnd)
        make.headEnd(*reading.headEnd);
    else if (!wireRuns.empty())
        make.headEnd(wireRuns.front()->path.front());

    struct Made {
        Live<Pole> pole;
        std::optional<std::int64_t> zone;
    };
    std::vector<Made> made;
    for (const auto& [zone, group] : reading.polesByZone) {
        if (group.empty())
            continue;
        // Poles are lettered outwards from the head-end placemark. Without one, the group's first
        // pole in file order is the reference and sorts first at distance 0.
        const GeoPoint ref = reading.headEnd ? *reading.headEnd : group.front().record.point;
        std::vector<const LayoutReading::PolePoint*> sorted;
        for (const auto& p : group)
            sorted.push_back(&p);
        std::stable_sort(sorted.begin(), sorted.end(), [&](const auto* a, const auto* b) {
            return distance(a->record.point, ref) < distance(b->record.point, ref);
        });
        // Future poles take no letter, so only current ones are counted: one in zone 2 is "Z2",
        // three are "Z2a", "Z2b" and "Z2c" by distance.
        std::vector<const PoleRecord*> current;
        for (const auto* p : sorted)
            if (!p->future)
                current.push_back(&p->record);

        // Runs on through the whole group instead of restarting at each pole: two horns on Z1a and
        // one on Z1b become Z1a-1, Z1a-2 and Z1b-3.
        std::int64_t counter = 0;
        for (const auto* p : sorted) {
            const QString base = zone ? QStringLiteral("Z%1").arg(*zone) : p->record.label;
            QString label = base;
            if (p->future) {
                label = base + QStringLiteral(" future");
            } else if (current.size() >= 2) {
                std::size_t index = 0;
                while (index < current.size() && !(*current[index] == p->record))
                    ++index;
                label = base + letters(index);
            }
            const Live<Pole> pole = make.pole(label, p->record.point, 20, p->future);
            const std::optional<QString> groupZone = zone ? std::optional<QString>(zoneNameOf(*zone)) : std::nullopt;

            std::vector<const AimLine*> matches;
            for (const AimLine& a : aimLines)
                if (distance(a.start, p->record.point) < kNearPoleMeters)
                    matches.push_back(&a);
            // Sorted by id before numbering, so that the numbers don't depend on the order of
            // lines in the file.
            std::stable_sort(matches.begin(), matches.end(), [](const AimLine* a, const AimLine* b) {
                return localizedStandardCompare(a->id.value_or(QString()).toStdString(),
                                                b->id.value_or(QString()).toStdString()) < 0;
            });

            // Drawn aim lines take the place of the speaker count and direction words; those are
            // used only when no line starts at the pole.
            if (!matches.empty()) {
                for (const AimLine* a : matches) {
                    ++counter;
                    const QString hornLabel = a->id ? *a->id : label + QStringLiteral("-%1").arg(counter);
                    const std::optional<QString> hornZone = a->zoneKey ? aimZone(*a) : groupZone;
                    // Horns on a future pole are made switched off, whatever the line says.
                    make.horn(pole, hornLabel, hornZone, a->aimDeg, 10, a->tapW, a->isOn && !p->future);
                }
            } else {
                for (std::size_t j = 0; j < p->aims.size(); ++j) {
                    std::int64_t number = 0;
                    if (p->future) {
                        // These horns count from 1 on their own pole and leave the shared counter
                        // alone, so they open no gaps in the numbers of current horns.
                        number = std::int64_t(j) + 1;
                    } else {
                        ++counter;
                        number = counter;
                    }
                    make.horn(pole, label + QStringLiteral("-%1").arg(number), groupZone, p->aims[j], 10, 15,
                              !p->future);
                }
            }
            made.push_back({pole, zone});
        }
    }

    // Runs come last because they take their zone from the poles just made. The last point of the
    // path is the one measured; on a tie the earlier pole stays.
    for (const RunRecord* run : wireRuns) {
        const Made* nearest = nullptr;
        double best = 0;
        const GeoPoint end = run->path.back();
        for (const Made& m : made) {
            const double d = distance(GeoPoint{m.pole->lat, m.pole->lon}, end);
            if (!nearest || d < best) {
                nearest = &m;
                best = d;
            }
        }
        // `best` means something only once a pole was found, hence the test of `nearest` first. At
        // 25 m or more, or beside a pole without a zone, the run keeps its own name as zone label.
        const bool near = nearest && best < kRunZoneMeters;
        const QString zoneLabel = near && nearest->zone ? zoneNameOf(*nearest->zone) : run->name;
        make.run(zoneLabel, *run, (near && nearest->pole->isFuture) || isTrue(run->data, "future"));
    }
}

} // namespace

// Expects lower-case text, since the pattern is case-sensitive. Takes the largest number in the
// first match, so "3-4 speakers" gives 4 and "2 horns" gives 2; text without a match counts as one
// speaker.
std::int64_t speakerCount(const QString& lowerText)
{
    const auto found = firstMatch(u"(\\d+)(-(\\d+))?\\s*(speaker|spkr|horn)", lowerText);
    if (!found)
        return 1;
    std::optional<std::int64_t> largest;
    QString piece;
    auto finish = [&] {
        if (piece.isEmpty())
            return;
        // Only ASCII digits read; a run of other numeric characters is skipped.
        if (const auto n = parseDecimalInteger(piece))
            largest = std::max(largest.value_or(*n), *n);
        piece.clear();
    };
    for (const char32_t c : found->toUcs4()) {
        if (isNumericCharacter(c))
            piece += QString::fromUcs4(&c, 1);
        else
            finish();
    }
    finish();
    return largest.value_or(1);
}

// Finds compass words and returns their bearings in text order. The compound words are searched
// first and claim their letters, so the "south" and "west" inside "southwest" are not counted
// again: "Southwest and north" gives 225 and 0.
std::vector<double> directionAims(const QString& text)
{
    static const std::array<std::pair<const char16_t*, double>, 8> kWords{{{u"northeast", 45},
                                                                           {u"northwest", 315},
                                                                           {u"southeast", 135},
                                                                           {u"southwest", 225},
                                                                           {u"north", 0},
                                                                           {u"south", 180},
                                                                           {u"east", 90},
                                                                           {u"west", 270}}};
    const QString t = lowercased(text);
    std::vector<std::pair<qsizetype, qsizetype>> claimed; // [start, end)
    std::vector<std::pair<qsizetype, double>> yields;
    for (const auto& [word, bearing] : kWords) {
        const QString w = QString::fromUtf16(word);
        qsizetype from = 0;
        while (true) {
            const qsizetype at = t.indexOf(w, from);
            if (at < 0)
                break;
            const qsizetype end = at + w.size();
            // Moved on before the overlap test; otherwise a skipped word would be found at the
            // same place forever.
            from = end;
            const bool overlaps = std::any_of(claimed.begin(), claimed.end(),
                                              [&](const auto& c) { return at < c.second && c.first < end; });
            if (overlaps)
                continue;
            claimed.emplace_back(at, end);
            yields.emplace_back(at, bearing);
        }
    }
    // Hits were gathered word by word in table order, so they are put back in the order of the
    // text.
    std::stable_sort(yields.begin(), yields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> out;
    for (const auto& y : yields)
        out.push_back(y.second);
    return out;
}

// A stated type decides first: "horn" is accepted with any number of points, "run" is refused even
// when it starts at a pole. Other lines need exactly two points and a start less than 3 m from a
// pole; where they end plays no part.
bool isAimLine(const RunRecord& run, const std::vector<GeoPoint>& polePoints)
{
    const QString type = data(run.data, "type");
    if (type == u"horn")
        return true;
    if (run.path.size() != 2)
        return false;
    if (type == u"run")
        return false;
    return std::any_of(polePoints.begin(), polePoints.end(),
                       [&](const GeoPoint& p) { return distance(p, run.path.front()) < kNearPoleMeters; });
}

LayoutReading readLayout(const std::vector<PoleRecord>& poles)
{
    LayoutReading reading;
    std::vector<std::pair<std::optional<std::int64_t>, std::vector<LayoutReading::PolePoint>>> groups;
    for (const PoleRecord& record : poles) {
        const QString l = lowercased(record.label);
        // Only the first such placemark becomes the head-end; a later "Rack 2" goes on as a pole.
        if (!reading.headEnd &&
            (l.contains(QStringLiteral("head")) || l.contains(QStringLiteral("amp")) ||
             l.contains(QStringLiteral("mixer")) || l.contains(QStringLiteral("rack")))) {
            reading.headEnd = record.point;
            continue;
        }
        const std::optional<std::int64_t> zone = zoneNumber(record.label);
        const bool future = l.contains(QStringLiteral("future")) || l.contains(QStringLiteral("optional")) ||
            isTrue(record.data, "future");
        // "0 speakers" is raised to 1, so a pole yields at least one aim.
        const std::int64_t n = std::clamp<std::int64_t>(speakerCount(l), 1, kMostSpeakers);
        // The description comes first, so its directions go to the first horns. Resizing then fits
        // the list to the count: two speakers with "north, south, east" keep 0 and 180, while
        // three with only "east" get 90, 0 and 0.
        std::vector<double> aims =
            directionAims(record.description.value_or(QString()) + QStringLiteral(" ") + record.label);
        aims.resize(std::size_t(n), 0.0);

        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == zone; });
        if (group == groups.end()) {
            groups.emplace_back(zone, std::vector<LayoutReading::PolePoint>{});
            // Adding a group may move the vector's storage, so the iterator is fetched anew.
            group = groups.end() - 1;
        }
        group->second.push_back(LayoutReading::PolePoint{record, future, std::move(aims)});
    }
    // Numbered zones ascending; the no-zone group sits at 999, after a zone 999 of its own.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        const auto key = [](const auto& g) { return std::pair(g.first.value_or(kNoZoneOrder), g.first ? 0 : 1); };
        return key(a) < key(b);
    });
    reading.polesByZone = std::move(groups);
    return reading;
}

// Does nothing without a site. A single pole that carries horn records or the type "pole" makes
// the whole document count as our own; there is no mixing of the two readings within one document.
void apply(const ParseResult& parsed, const Live<Site>& site, ModelContext& context, const Live<HornModel>& model)
{
    if (!site)
        return;
    Maker make(site, context, model);
    const bool own = std::any_of(parsed.poles.begin(), parsed.poles.end(), [](const PoleRecord& p) {
        return !p.horns.empty() || data(p.data, "type") == u"pole";
    });
    if (own)
        applyOwn(parsed, make);
    else
        applyForeign(parsed, make);
}

} // namespace orvane::CoverageKML
