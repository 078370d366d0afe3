/*
 * Carries text between Qt and ICU, and builds firstMatch on that: the subject goes in through
 * toIcu and the match comes back through fromIcu.
 */
#include "Orvane/coverage/model/IcuText.h"

#include <unicode/regex.h>

#include <memory>

namespace orvane {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::optional<QString> firstMatch(const char16_t* pattern, const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, status));
    if (U_FAILURE(status))
        return std::nullopt;
    // The matcher refers to the pattern and the subject without copying them, so both must be
    // named locals that outlive it.
    const icu::UnicodeString subject = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
    // The search can fail by itself, so status is tested again after it.
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString found = matcher->group(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromIcu(found);
}

} // namespace orvane
