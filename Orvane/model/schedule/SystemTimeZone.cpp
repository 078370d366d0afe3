#include "Orvane/model/schedule/SystemTimeZone.h"

#include <unicode/dtrule.h>
#include <unicode/rbtz.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orvane {
namespace {

constexpr std::string_view kSystemFolder = "/usr/share/zoneinfo";
constexpr std::size_t kMaxFileSize = 1 << 20;

// A zone name is a relative path of plain parts: no "..", no absolute path, nothing else.
bool plainZoneName(std::string_view id)
{
    if (id.empty() || id.size() > 128 || id.front() == '/' || id.back() == '/')
        return false;
    std::size_t start = 0;
    while (start <= id.size()) {
        const std::size_t slash = std::min(id.find('/', start), id.size());
        const std::string_view part = id.substr(start, slash - start);
        if (part.empty() || part.front() == '.')
            return false;
        for (const char c : part)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '+'))
                return false;
        start = slash + 1;
    }
    return true;
}

// ---- the TZif file (RFC 8536), version 2 or later: its 64-bit block and footer ------------

struct LocalType {
    std::int32_t utOffset = 0; // seconds east of UTC
    bool isDst = false;
    std::string abbreviation;
};

struct ZoneFile {
    std::vector<std::int64_t> times;  // transitions, seconds since 1970, ascending
    std::vector<std::uint8_t> typeOf; // the local type each transition starts
    std::vector<LocalType> types;
    std::string footer; // a POSIX TZ string for times after the last transition; may be empty
};

class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) { }
    bool has(std::size_t n) const { return data_.size() - pos_ >= n; }
    std::uint64_t unsignedBE(int width)
    {
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | static_cast<unsigned char>(data_[pos_++]);
        return v;
    }
    void skip(std::size_t n) { pos_ += n; }
    std::string_view take(std::size_t n)
    {
        auto out = data_.substr(pos_, n);
        pos_ += n;
        return out;
    }
    std::string_view rest() const { return data_.substr(pos_); }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

struct Counts {
    std::uint32_t isut, isstd, leap, time, type, chars;
};

std::optional<Counts> header(Bytes& in, char& version)
{
    if (!in.has(44) || in.take(4) != "TZif")
        return std::nullopt;
    version = in.take(1)[0];
    in.skip(15);
    Counts c{};
    for (std::uint32_t* field : {&c.isut, &c.isstd, &c.leap, &c.time, &c.type, &c.chars})
        *field = std::uint32_t(in.unsignedBE(4));
    if (c.type == 0 || c.type > 256 || c.time > 100000 || c.chars > 4096 || c.leap > 10000 ||
        (c.isut != 0 && c.isut != c.type) || (c.isstd != 0 && c.isstd != c.type))
        return std::nullopt;
    return c;
}

std::optional<ZoneFile> readZoneFile(std::string_view data)
{
    Bytes in(data);
    char version = 0;
    auto first = header(in, version);
    if (!first || version < '2')
        return std::nullopt;
    const std::size_t v1 = std::size_t(first->time) * 5 + std::size_t(first->type) * 6 + first->chars +
        std::size_t(first->leap) * 8 + first->isstd + first->isut;
    if (!in.has(v1))
        return std::nullopt;
    in.skip(v1);
    auto c = header(in, version);
    if (!c)
        return std::nullopt;
    const std::size_t v2 =
        std::size_t(c->time) * 9 + std::size_t(c->type) * 6 + c->chars + std::size_t(c->leap) * 12 + c->isstd + c->isut;
    if (!in.has(v2))
        return std::nullopt;
    ZoneFile zone;
    for (std::uint32_t i = 0; i < c->time; ++i)
        zone.times.push_back(std::int64_t(in.unsignedBE(8)));
    for (std::uint32_t i = 0; i < c->time; ++i) {
        zone.typeOf.push_back(std::uint8_t(in.unsignedBE(1)));
        if (zone.typeOf.back() >= c->type)
            return std::nullopt;
    }
    std::vector<std::uint8_t> abbreviationAt;
    for (std::uint32_t i = 0; i < c->type; ++i) {
        LocalType t;
        t.utOffset = std::int32_t(std::uint32_t(in.unsignedBE(4)));
        t.isDst = in.unsignedBE(1) != 0;
        abbreviationAt.push_back(std::uint8_t(in.unsignedBE(1)));
        if (t.utOffset < -25 * 3600 || t.utOffset > 26 * 3600)
            return std::nullopt;
        zone.types.push_back(t);
    }
    const std::string_view chars = in.take(c->chars);
    for (std::uint32_t i = 0; i < c->type; ++i) {
        if (abbreviationAt[i] >= chars.size())
            return std::nullopt;
        const auto name = chars.substr(abbreviationAt[i]);
        zone.types[i].abbreviation = std::string(name.substr(0, name.find('\0')));
    }
    in.skip(std::size_t(c->leap) * 12 + c->isstd + c->isut);
    if (!std::is_sorted(zone.times.begin(), zone.times.end()))
        return std::nullopt;
    const std::string_view rest = in.rest();
    if (rest.size() >= 2 && rest.front() == '\n') {
        const auto end = rest.find('\n', 1);
        if (end != std::string_view::npos)
            zone.footer = std::string(rest.substr(1, end - 1));
    }
    return zone;
}

// ---- the POSIX TZ string of the footer ------------------------------------------------------

struct PosixChange {
    int month = 1, week = 1, weekday = 0; // "Mm.w.d": week 5 = the last
    int seconds = 7200;                   // local time of the change, in the offset before it
};

struct PosixRule {
    std::string standardName, daylightName;
    int standardOffset = 0, daylightOffset = 0;                 // seconds east of UTC
    std::optional<std::pair<PosixChange, PosixChange>> changes; // to daylight, to standard
};

class PosixReader {
public:
    explicit PosixReader(std::string_view text) : s_(text) { }

    std::optional<PosixRule> rule()
    {
        PosixRule r;
        auto stdName = name();
        auto stdOffset = signedTime();
        if (!stdName || !stdOffset)
            return std::nullopt;
        r.standardName = *stdName;
        r.standardOffset = -*stdOffset;
        if (done())
            return r;
        auto dstName = name();
        if (!dstName)
            return std::nullopt;
        r.daylightName = *dstName;
        r.daylightOffset = r.standardOffset + 3600;
        if (!done() && peek() != ',') {
            auto dstOffset = signedTime();
            if (!dstOffset)
                return std::nullopt;
            r.daylightOffset = -*dstOffset;
        }
        if (!eat(','))
            return std::nullopt;
        auto start = change();
        if (!start || !eat(','))
            return std::nullopt;
        auto end = change();
        if (!end || !done())
            return std::nullopt;
        r.changes = std::make_pair(*start, *end);
        return r;
    }

private:
    bool done() const { return i_ >= s_.size(); }
    char peek() const { return done() ? '\0' : s_[i_]; }
    bool eat(char c)
    {
        if (peek() != c)
            return false;
        ++i_;
        return true;
    }
    std::optional<int> number(int max)
    {
        if (!std::isdigit(static_cast<unsigned char>(peek())))
            return std::nullopt;
        int v = 0;
        while (std::isdigit(static_cast<unsigned char>(peek()))) {
            v = v * 10 + (s_[i_++] - '0');
            if (v > max)
                return std::nullopt;
        }
        return v;
    }
    std::optional<std::string> name()
    {
        std::string out;
        if (eat('<')) {
            while (!done() && peek() != '>')
                out += s_[i_++];
            if (!eat('>'))
                return std::nullopt;
        } else {
            while (std::isalpha(static_cast<unsigned char>(peek())))
                out += s_[i_++];
        }
        if (out.size() < 3)
            return std::nullopt;
        return out;
    }
    // [+|-]hh[:mm[:ss]], in seconds.
    std::optional<int> signedTime()
    {
        int sign = 1;
        if (eat('-'))
            sign = -1;
        else
            eat('+');
        auto h = number(167);
        if (!h)
            return std::nullopt;
        int total = *h * 3600;
        if (eat(':')) {
            auto m = number(59);
            if (!m)
                return std::nullopt;
            total += *m * 60;
            if (eat(':')) {
                auto sec = number(59);
                if (!sec)
                    return std::nullopt;
                total += *sec;
            }
        }
        return sign * total;
    }
    // Only the "Mm.w.d[/time]" form: the only one the tz data writes for current rules.
    std::optional<PosixChange> change()
    {
        PosixChange c;
        if (!eat('M'))
            return std::nullopt;
        auto m = number(12);
        if (!m || *m < 1 || !eat('.'))
            return std::nullopt;
        auto w = number(5);
        if (!w || *w < 1 || !eat('.'))
            return std::nullopt;
        auto d = number(6);
        if (!d)
            return std::nullopt;
        c.month = *m;
        c.week = *w;
        c.weekday = *d;
        if (eat('/')) {
            auto t = signedTime();
            if (!t)
                return std::nullopt;
            c.seconds = *t;
        }
        return c;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// ---- building the ICU zone ------------------------------------------------------------------

icu::UnicodeString text(const std::string& s)
{
    return icu::UnicodeString::fromUTF8(s);
}

icu::DateTimeRule* dateTimeRule(const PosixChange& c)
{
    const int millis = c.seconds * 1000;
    if (c.week == 5)
        return new icu::DateTimeRule(c.month - 1, -1, c.weekday + 1, millis, icu::DateTimeRule::WALL_TIME);
    // The w-th given weekday: the first one on or after day 7w - 6.
    return new icu::DateTimeRule(c.month - 1, 7 * c.week - 6, c.weekday + 1, true, millis,
                                 icu::DateTimeRule::WALL_TIME);
}

int yearOf(std::int64_t seconds)
{
    // Days to civil year (Howard Hinnant's algorithm).
    std::int64_t z = (seconds >= 0 ? seconds : seconds - 86399) / 86400 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    return int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// One local-time state: its name, its standard offset and its daylight saving, in ms.
using OffsetState = std::tuple<std::string, std::int32_t, std::int32_t>;

// The footer's two yearly changes as ICU rules from `fromYear` on: to daylight, to standard.
// Each change leads to one of the two offsets; the smaller counts as standard, so that a rule
// with "negative" daylight saving (winter time as the daylight time) still reads.
std::array<std::unique_ptr<icu::AnnualTimeZoneRule>, 2> annualRules(const PosixRule& footer, int fromYear)
{
    const std::int32_t raw = std::min(footer.standardOffset, footer.daylightOffset) * 1000;
    const auto annual = [&](const std::string& name, int offset, const PosixChange& c) {
        return std::make_unique<icu::AnnualTimeZoneRule>(text(name), raw, offset * 1000 - raw, dateTimeRule(c),
                                                         fromYear, icu::AnnualTimeZoneRule::MAX_YEAR);
    };
    return {annual(footer.daylightName, footer.daylightOffset, footer.changes->first),
            annual(footer.standardName, footer.standardOffset, footer.changes->second)};
}

// How many of the file's transitions to keep as a list: a file written out to 2037 repeats the
// footer's yearly changes for its last years; those years are left to the yearly rules, which
// ICU evaluates far faster than a long list. Returns the count and the first year left to them.
std::pair<std::size_t, int> historyToKeep(const ZoneFile& file, const PosixRule& footer)
{
    const auto rules = annualRules(footer, 1);
    const int offsets[2] = {footer.daylightOffset, footer.standardOffset};
    const std::string* names[2] = {&footer.daylightName, &footer.standardName};
    std::size_t keep = file.times.size();
    int firstRuleYear = 0;
    while (keep >= 2) {
        // The last two kept transitions: one year's two changes, as the footer makes them?
        const int year = yearOf(file.times[keep - 1]);
        if (yearOf(file.times[keep - 2]) != year || (keep >= 3 && yearOf(file.times[keep - 3]) == year))
            break;
        // Only an unbroken run of such years up to the end: a year without changes between two
        // (standard time all year) belongs to the history, and the years before it with it.
        if (firstRuleYear != 0 && year != firstRuleYear - 1)
            break;
        bool both = true;
        for (std::size_t i = keep - 2; i < keep && both; ++i) {
            const LocalType& after = file.types[file.typeOf[i]];
            bool matched = false;
            for (int r = 0; r < 2 && !matched; ++r) {
                UDate when = 0;
                const int before = offsets[1 - r];
                const std::int32_t raw = rules[r]->getRawOffset();
                matched = after.utOffset == offsets[r] && after.abbreviation == *names[r] &&
                    rules[r]->getStartInYear(year, raw, before * 1000 - raw, when) &&
                    when == UDate(file.times[i]) * 1000.0;
            }
            both = matched;
        }
        if (!both)
            break;
        keep -= 2;
        firstRuleYear = year;
    }
    if (firstRuleYear == 0)
        return {file.times.size(), 0};
    return {keep, firstRuleYear};
}

std::unique_ptr<icu::TimeZone> buildZone(std::string_view id, const ZoneFile& file)
{
    std::optional<PosixRule> footer;
    if (!file.footer.empty()) {
        footer = PosixReader(file.footer).rule();
        if (!footer)
            return nullptr;
    }
    const bool yearly = footer && footer->changes;
    const auto [kept, firstRuleYear] = yearly ? historyToKeep(file, *footer) : std::pair<std::size_t, int>{0, 0};
    const std::size_t count = yearly ? kept : file.times.size();

    // ICU splits each offset into a standard part and a daylight saving: a daylight type takes
    // the standard offset in force before it (or after it, when none came before).
    std::optional<std::int32_t> lastStandard;
    for (const auto& t : file.types)
        if (!t.isDst) {
            lastStandard = t.utOffset;
            break;
        }
    auto stateFor = [&](const LocalType& t) {
        const std::int32_t total = t.utOffset * 1000;
        std::int32_t raw = total;
        if (t.isDst && lastStandard && *lastStandard * 1000 < total)
            raw = *lastStandard * 1000;
        else if (!t.isDst)
            lastStandard = t.utOffset;
        return OffsetState{t.abbreviation, raw, total - raw};
    };
    const OffsetState initial = stateFor(file.types[0]);
    std::map<OffsetState, std::vector<UDate>> starts;
    for (std::size_t i = 0; i < count; ++i)
        starts[stateFor(file.types[file.typeOf[i]])].push_back(UDate(file.times[i]) * 1000.0);

    std::array<std::unique_ptr<icu::AnnualTimeZoneRule>, 2> finals;
    if (yearly) {
        if (firstRuleYear != 0) {
            finals = annualRules(*footer, firstRuleYear);
        } else {
            // The yearly rules take over after the last transition: their changes later in that
            // year join the list, and from the next year on they stand alone.
            const std::int64_t lastTime = count ? file.times[count - 1] : 0;
            const int lastYear = count ? yearOf(lastTime) : 1970;
            const auto inYear = annualRules(*footer, lastYear);
            const int before[2] = {footer->standardOffset, footer->daylightOffset};
            for (int r = 0; r < 2 && count; ++r) {
                UDate when = 0;
                const std::int32_t raw = inYear[r]->getRawOffset();
                if (inYear[r]->getStartInYear(lastYear, raw, before[r] * 1000 - raw, when) &&
                    when > UDate(lastTime) * 1000.0) {
                    icu::UnicodeString name;
                    inYear[r]->getName(name);
                    std::string n;
                    name.toUTF8String(n);
                    starts[OffsetState{n, raw, inYear[r]->getDSTSavings()}].push_back(when);
                }
            }
            finals = annualRules(*footer, count ? lastYear + 1 : 1970);
        }
    }

    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString zoneId = icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), int32_t(id.size())));
    auto* first = new icu::InitialTimeZoneRule(text(std::get<0>(initial)), std::get<1>(initial), std::get<2>(initial));
    auto zone = std::make_unique<icu::RuleBasedTimeZone>(zoneId, first);
    for (auto& [state, times] : starts) {
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        zone->addTransitionRule(new icu::TimeArrayTimeZoneRule(text(std::get<0>(state)), std::get<1>(state),
                                                               std::get<2>(state), times.data(), int32_t(times.size()),
                                                               icu::DateTimeRule::UTC_TIME),
                                status);
    }
    for (auto& rule : finals)
        if (rule)
            zone->addTransitionRule(rule.release(), status);
    zone->complete(status);
    if (U_FAILURE(status))
        return nullptr;
    return zone;
}

std::unique_ptr<icu::TimeZone> load(std::string_view id, std::string_view folder)
{
    if (!plainZoneName(id))
        return nullptr;
    std::ifstream in(std::string(folder) + "/" + std::string(id), std::ios::binary);
    if (!in)
        return nullptr;
    // Read as far as the file goes (a few kilobytes), not into a buffer of the largest size.
    std::string data;
    char chunk[16384];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        data.append(chunk, std::size_t(in.gcount()));
        if (data.size() > kMaxFileSize)
            return nullptr;
    }
    auto file = readZoneFile(data);
    if (!file)
        return nullptr;
    return buildZone(id, *file);
}

} // namespace

std::unique_ptr<icu::TimeZone> systemTimeZone(std::string_view id, std::string_view folder)
{
    // Zones read once stay, keyed by folder and name; each caller gets its own copy.
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::TimeZone>> known;
    const std::lock_guard lock(mutex);
    auto key = std::make_pair(std::string(folder), std::string(id));
    auto it = known.find(key);
    if (it == known.end())
        it = known.emplace(std::move(key), load(id, folder)).first;
    if (!it->second)
        return nullptr;
    return std::unique_ptr<icu::TimeZone>(it->second->clone());
}

std::unique_ptr<icu::TimeZone> systemTimeZone(std::string_view id)
{
    return systemTimeZone(id, kSystemFolder);
}

} // namespace orvane
