#include "Orvane/model/schedule/Calendar.h"

#include "Orvane/model/schedule/SystemTimeZone.h"

#include <unicode/basictz.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iterator>
#include <map>
#include <mutex>

namespace orvane {

namespace {

using namespace std::chrono;

// ICU counts milliseconds since 1970 in a double; TimePoint holds nanoseconds in 64 bits, so
// only about 1678–2262 can be represented.
constexpr double kMaxMillis = 9.2e12;

UDate toUDate(TimePoint t)
{
    // Floor to the millisecond so an instant a fraction before midnight stays on its day.
    return double(floor<milliseconds>(t.time_since_epoch()).count());
}

std::optional<TimePoint> fromUDate(UDate ms)
{
    if (!std::isfinite(ms) || std::fabs(ms) > kMaxMillis)
        return std::nullopt;
    return TimePoint(duration_cast<system_clock::duration>(milliseconds(std::int64_t(ms))));
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A time of day as text takes a plain space before AM and PM, as operators type it when they
// search a log; ICU writes a narrow no-break space (U+202F) there.
std::string plainSpacedUtf8(icu::UnicodeString text)
{
    text.findAndReplace(icu::UnicodeString(UChar(0x202F)), icu::UnicodeString(UChar(0x20)));
    return utf8(text);
}

std::vector<std::string> symbols(const icu::UnicodeString* list, int32_t count, int32_t first, int32_t wanted)
{
    std::vector<std::string> out;
    for (int32_t i = first; i < first + wanted; ++i)
        out.push_back(i < count ? utf8(list[i]) : std::string());
    return out;
}

} // namespace

struct Calendar::Impl {
    icu::Locale locale;
    std::unique_ptr<icu::Calendar> calendar;

    // Most days lie far from any change of the zone's offset; on such a day a wall time is
    // its midnight plus the time, with no calendar work. The search alternates between a day
    // and the next (slots past midnight), so two days are remembered.
    struct PlainDay {
        CalendarDay day;
        UDate midnight = 0;
        bool valid = false;
    };
    std::array<PlainDay, 2> plainDays{};
    std::size_t nextPlainDay = 0;
    // The formats of the skeletons this calendar has formatted, made on first use: a window
    // that shows a time every second formats with the same one each time. Not copied.
    std::vector<std::pair<std::string, std::unique_ptr<icu::SimpleDateFormat>>> formats;

    UDate wallTime(const CalendarDay& day, int hour, int minute, UErrorCode& status)
    {
        calendar->clear();
        calendar->set(day.year, day.month - 1, day.day, hour, minute, 0);
        return calendar->getTime(status);
    }

    // The day's midnight when no offset change lies within a day of it, else nothing.
    const PlainDay* plainDay(const CalendarDay& day)
    {
        for (const auto& known : plainDays) {
            if (known.valid && known.day == day)
                return &known;
        }
        const auto* zone = dynamic_cast<const icu::BasicTimeZone*>(&calendar->getTimeZone());
        if (!zone)
            return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        const UDate midnight = wallTime(day, 0, 0, status);
        if (U_FAILURE(status))
            return nullptr;
        constexpr UDate kDayMs = 86400000.0;
        icu::TimeZoneTransition transition;
        if (zone->getNextTransition(midnight - kDayMs, false, transition) &&
            transition.getTime() <= midnight + 2 * kDayMs)
            return nullptr;
        PlainDay& slot = plainDays[nextPlainDay];
        nextPlainDay = (nextPlainDay + 1) % plainDays.size();
        slot = PlainDay{day, midnight, true};
        return &slot;
    }

    Impl(icu::Locale loc, icu::TimeZone* zoneToAdopt) : locale(std::move(loc))
    {
        UErrorCode status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(zoneToAdopt, locale, status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), locale, status);
        }
        calendar->setLenient(true);
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    }
    Impl(const Impl& other) : locale(other.locale), calendar(other.calendar->clone()) { }
};

namespace {

// The zone's rules from the system's time-zone data; ICU's own copy only for a name the system
// has no file for (and GMT for a name neither knows).
icu::TimeZone* zoneNamed(std::string_view id)
{
    if (auto zone = systemTimeZone(id))
        return zone.release();
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), int32_t(id.size()))));
}

icu::TimeZone* defaultZone()
{
    std::unique_ptr<icu::TimeZone> named(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    named->getID(id);
    std::string text;
    id.toUTF8String(text);
    if (auto zone = systemTimeZone(text))
        return zone.release();
    return named.release();
}

} // namespace

Calendar::Calendar(std::string_view timeZoneId, std::string_view localeId)
    : impl_(std::make_unique<Impl>(icu::Locale(std::string(localeId).c_str()), zoneNamed(timeZoneId)))
{
}

Calendar::Calendar(std::unique_ptr<Impl> impl) : impl_(std::move(impl))
{
}

Calendar Calendar::current()
{
    return Calendar(std::make_unique<Impl>(icu::Locale::getDefault(), defaultZone()));
}

Calendar::Calendar(const Calendar& other) : impl_(std::make_unique<Impl>(*other.impl_))
{
}
Calendar& Calendar::operator=(const Calendar& other)
{
    if (this != &other)
        impl_ = std::make_unique<Impl>(*other.impl_);
    return *this;
}
Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

std::string Calendar::timeZoneId() const
{
    icu::UnicodeString id;
    impl_->calendar->getTimeZone().getID(id);
    return utf8(id);
}

std::string Calendar::localeId() const
{
    return impl_->locale.getName();
}

std::optional<CalendarDay> Calendar::dayOf(TimePoint instant) const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Calendar& cal = *impl_->calendar;
    cal.setTime(toUDate(instant), status);
    CalendarDay day;
    day.year = cal.get(UCAL_EXTENDED_YEAR, status);
    day.month = cal.get(UCAL_MONTH, status) + 1;
    day.day = cal.get(UCAL_DATE, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return day;
}

std::optional<TimePoint> Calendar::instantOf(const CalendarDay& day, int hour, int minute) const
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    if (day.year < 1600 || day.year > 2300)
        return std::nullopt; // beyond what TimePoint holds
    if (const auto* plain = impl_->plainDay(day))
        return fromUDate(plain->midnight + (hour * 60.0 + minute) * 60000.0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate ms = impl_->wallTime(day, hour, minute, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(ms);
}

CalendarDay Calendar::addingDays(const CalendarDay& day, std::int64_t days)
{
    const sys_days base{year{day.year} / month{unsigned(day.month)} / std::chrono::day{unsigned(day.day)}};
    const year_month_day moved{base + std::chrono::days{days}};
    return {int(moved.year()), int(unsigned(moved.month())), int(unsigned(moved.day()))};
}

std::optional<TimePoint> Calendar::movedByDays(TimePoint instant, std::int64_t days) const
{
    if (days < -1000000 || days > 1000000)
        return std::nullopt;
    const UDate start = toUDate(instant);
    if (std::fabs(start) > kMaxMillis)
        return std::nullopt;
    // ICU works in milliseconds; the part below a millisecond rides along unchanged.
    const auto belowMillis = instant.time_since_epoch() - floor<milliseconds>(instant.time_since_epoch());
    UErrorCode status = U_ZERO_ERROR;
    icu::Calendar& cal = *impl_->calendar;
    cal.setTime(start, status);
    cal.add(UCAL_DATE, int32_t(days), status);
    const UDate moved = cal.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    auto out = fromUDate(moved);
    if (!out)
        return std::nullopt;
    return *out + belowMillis;
}

int Calendar::weekday(const CalendarDay& day)
{
    const sys_days date{year{day.year} / month{unsigned(day.month)} / std::chrono::day{unsigned(day.day)}};
    return int(std::chrono::weekday{date}.c_encoding()) + 1;
}

std::vector<std::string> Calendar::weekdaySymbols() const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbolsOfLocale(impl_->locale, status);
    int32_t count = 0;
    const auto* list = symbolsOfLocale.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    return symbols(list, count, UCAL_SUNDAY, 7);
}

std::vector<std::string> Calendar::shortWeekdaySymbols() const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbolsOfLocale(impl_->locale, status);
    int32_t count = 0;
    const auto* list =
        symbolsOfLocale.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    return symbols(list, count, UCAL_SUNDAY, 7);
}

std::vector<std::string> Calendar::shortMonthSymbols() const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbolsOfLocale(impl_->locale, status);
    int32_t count = 0;
    const auto* list =
        symbolsOfLocale.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    return symbols(list, count, 0, 12);
}

namespace {

std::optional<icu::UnicodeString> makeBestPattern(const icu::Locale& locale, std::string_view skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString pattern = generator->getBestPattern(
        icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(), int32_t(skeleton.size()))), status);
    if (U_FAILURE(status))
        return std::nullopt;
    return pattern;
}

// The locale's pattern for a skeleton. A pattern generator loads much of the locale's data, so
// each pattern is worked out once for the process (any thread).
std::optional<icu::UnicodeString> bestPattern(const icu::Locale& locale, std::string_view skeleton)
{
    static std::mutex lock;
    static std::map<std::string, std::optional<icu::UnicodeString>, std::less<>> known;
    std::string key = std::string(locale.getName()) + '\n' + std::string(skeleton);
    std::lock_guard guard(lock);
    if (const auto found = known.find(key); found != known.end())
        return found->second;
    auto pattern = makeBestPattern(locale, skeleton);
    known.emplace(std::move(key), pattern);
    return pattern;
}

} // namespace

std::string Calendar::skeletonPattern(std::string_view skeleton) const
{
    const auto pattern = bestPattern(impl_->locale, skeleton);
    std::string out;
    if (pattern)
        pattern->toUTF8String(out);
    return out;
}

std::string Calendar::formatSkeleton(TimePoint instant, std::string_view skeleton) const
{
    auto& formats = impl_->formats;
    auto known = std::ranges::find_if(formats, [&](const auto& entry) { return entry.first == skeleton; });
    if (known == formats.end()) {
        const auto pattern = bestPattern(impl_->locale, skeleton);
        if (!pattern)
            return {};
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(*pattern, impl_->locale, status);
        if (U_FAILURE(status))
            return {};
        format->setTimeZone(impl_->calendar->getTimeZone());
        formats.emplace_back(std::string(skeleton), std::move(format));
        known = std::prev(formats.end());
    }
    icu::UnicodeString text;
    known->second->format(toUDate(instant), text);
    return plainSpacedUtf8(text);
}

std::string Calendar::shortTimeText(TimePoint instant) const
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, impl_->locale));
    if (!format)
        return {};
    format->setTimeZone(impl_->calendar->getTimeZone());
    icu::UnicodeString text;
    format->format(toUDate(instant), text);
    return plainSpacedUtf8(text);
}

} // namespace orvane
