/*
 * Joins UTF-8 texts with ICU's list pattern for a locale, and with plain commas when ICU cannot do
 * it. The caller gets a string either way and is not told which was used.
 */
#include "Orvane/model/text/ListJoin.h"

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace orvane {

std::string listJoin(const std::vector<std::string>& items, std::string_view locale)
{
    const icu::Locale loc = locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
    std::vector<icu::UnicodeString> texts;
    texts.reserve(items.size());
    for (const auto& item : items)
        texts.push_back(icu::UnicodeString::fromUTF8(item));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(loc, status));
    icu::UnicodeString joined;
    if (formatter && U_SUCCESS(status))
        formatter->format(texts.data(), std::int32_t(texts.size()), joined, status);
    // One status covers both creating the formatter and formatting. Anything a failed format left
    // behind is removed first, then {"A", "B"} becomes "A, B".
    if (!formatter || U_FAILURE(status)) {
        joined.remove();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i > 0)
                joined += icu::UnicodeString(u", ");
            joined += texts[i];
        }
    }
    std::string out;
    joined.toUTF8String(out);
    return out;
}

} // namespace orvane
