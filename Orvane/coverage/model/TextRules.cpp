/*
 * Finds numbers in labels, shortens street names, names compass points and orders texts.
 * zoneNumber lower-cases its input, tries numberAfterWord, then its own scan after a leading z;
 * both routes end in parseDecimalInteger. Digits are therefore found by Unicode rules but give a
 * number only when they are ASCII. Street names pass through shortStreetName before streetBaseName
 * cuts them, and the functions share no changing state.
 */
#include "Orvane/coverage/model/TextRules.h"

#include "Orvane/coverage/model/IcuText.h"

#include <QList>
#include <QStringList>

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace orvane {
bool isNumericCharacter(char32_t c)
{
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::optional<std::int64_t> parseDecimalInteger(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text and a lone sign both end here.
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the most negative value fits.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tests whether value * 10 - digit would fall below the minimum, without computing it.
        // Division truncates toward zero, which rounds this negative bound up as needed: at value
        // -922337203685477580 a digit 8 passes and lands exactly on the minimum, while a 9 is
        // refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // 9223372036854775808 without a minus has no positive counterpart in 64 bits, and negating it
    // would overflow.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

std::optional<std::int64_t> numberAfterWord(const QString& word, const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // The leading word boundary keeps "ozone 3" from matching "zone"; the optional space lets
    // "zone3" match. The word goes in unescaped, so regex characters in it would act as such.
    const icu::UnicodeString pattern = icu::UnicodeString(u"\\b") + toIcu(word) + icu::UnicodeString(u"\\s*(\\d+)");
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, 0, status));
    if (U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString subject = toIcu(text);
    // The matcher refers to the subject without copying it, so subject must stay a named variable
    // that outlives the matcher.
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status))
        return std::nullopt;
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString digits;
    // Scans the whole match and keeps its numeric characters, so "zone 12" leaves "12". Stepping
    // by the code point's length keeps surrogate pairs whole.
    for (int32_t i = start; i < end;) {
        const UChar32 c = subject.char32At(i);
        if (isNumericCharacter(char32_t(c)))
            digits.append(c);
        i += U16_LENGTH(c);
    }
    return parseDecimalInteger(fromIcu(digits));
}

QString lowercased(const QString& text)
{
    icu::UnicodeString value = toIcu(text);
    value.toLower(icu::Locale::getRoot());
    return fromIcu(value);
}

std::optional<std::int64_t> zoneNumber(const std::optional<QString>& label)
{
    if (!label)
        return std::nullopt;
    const QString t = lowercased(*label);
    // The word rule wins over the letter rule: "z3 zone 5" gives 5.
    if (const auto n = numberAfterWord(QStringLiteral("zone"), t))
        return n;
    if (!t.startsWith(u'z'))
        return std::nullopt;
    QString run;
    for (qsizetype i = 1; i < t.size();) {
        char32_t c = t[i].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(t[i], t[i + 1]);
            length = 2;
        }
        // Stops at the first other character, so "z12b" gives 12 and "z-5" gives none. A numeric
        // character that is not an ASCII digit stays in the run and makes the parse fail: "z2½"
        // gives none, not 2.
        if (!isNumericCharacter(c))
            break;
        run += t.mid(i, length);
        i += length;
    }
    if (run.isEmpty())
        return std::nullopt;
    return parseDecimalInteger(run);
}

QString normalizedZoneLabel(const QString& text)
{
    if (const auto n = zoneNumber(text))
        return QStringLiteral("Zone %1").arg(*n);
    return text;
}

QString compassPoint(double bearingDeg)
{
    static const std::array<const char*, 8> points{"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    if (!std::isfinite(bearingDeg))
        return QStringLiteral("N");
    // The inner remainder keeps the sign of the bearing, so 360 is added before the second one:
    // -90 becomes 270, index 6, "W". For 350 the rounding gives 8, which the modulo below turns
    // into 0, "N".
    const double a = std::fmod(std::fmod(bearingDeg, 360.0) + 360.0, 360.0);
    // a lies in [0, 360], so the rounded index is 0...8.
    const int index = int(std::round(a / 45.0)) % 8;
    return QString::fromLatin1(points[size_t(index)]);
}

QString shortStreetName(const QString& name)
{
    static const QStringList directions{"North", "South", "East", "West", "N", "S", "E", "W"};
    static const QList<std::pair<QString, QString>> abbreviations{
        {"Street", "St"}, {"Avenue", "Ave"},     {"Road", "Rd"},  {"Drive", "Dr"},
        {"Lane", "Ln"},   {"Boulevard", "Blvd"}, {"Pike", "Pike"}};
    QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    // The size test keeps a name that is just "North" from becoming empty. Matching is
    // case-sensitive.
    if (words.size() >= 2 && directions.contains(words.first()))
        words.removeFirst();
    if (!words.isEmpty()) {
        for (const auto& [word, abbreviation] : abbreviations) {
            // Only the last word is tested, so "Lane Avenue" becomes "Lane Ave".
            if (words.last() == word) {
                words.last() = abbreviation;
                break;
            }
        }
    }
    return words.join(u' ');
}

QString streetBaseName(const QString& name)
{
    QStringList words = shortStreetName(name).split(u' ', Qt::SkipEmptyParts);
    // The last word goes whether or not it is a street type; a single word such as "Broadway"
    // stays.
    if (words.size() >= 2)
        words.removeLast();
    return words.join(u' ');
}

int compareScalars(const QString& a, const QString& b)
{
    // Comparing UTF-16 units would put characters above U+FFFF, stored as surrogates, before those
    // from U+E000 to U+FFFF. Whole code points avoid that and match the byte order of UTF-8.
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    if (x.size() == y.size())
        return 0;
    return x.size() < y.size() ? -1 : 1;
}

} // namespace orvane
