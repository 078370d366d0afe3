/*
 * Compares UTF-8 texts with an ICU collator, or turns them into byte keys that sort the same way.
 * Both functions use the calling thread's collator, so keys and direct comparisons follow the same
 * rules. Without a collator both fall back to plain byte order.
 */
#include "Orvane/model/text/LocalizedCompare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <string_view>

namespace orvane {
namespace {

std::unique_ptr<icu::Collator> makeCollator()
{
    // The "C"/POSIX locale (no LANG set) maps to a byte-order tailoring; the root order is
    // what a list needs there.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX" || std::string_view(locale.getLanguage()).empty())
        locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
    // A locale that fails gets a second try with the root rules; only if that fails too is there
    // no collator.
    if (U_FAILURE(status) || !c) {
        status = U_ZERO_ERROR;
        c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (!c)
        return nullptr;
    status = U_ZERO_ERROR;
    // Secondary strength stops before the level that holds letter case: "a" equals "A", but "e"
    // and "é" differ.
    c->setStrength(icu::Collator::SECONDARY);
    c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return c;
}

} // namespace

// One collator per thread: ICU collators are not safe to share while comparing.
static icu::Collator* collator()
{
    // Built on the thread's first use and then kept, so a later change of the default locale has
    // no effect on that thread.
    thread_local const std::unique_ptr<icu::Collator> c = makeCollator();
    return c.get();
}

std::string localizedSortKey(std::string_view text)
{
    icu::Collator* c = collator();
    if (!c)
        return std::string(text);
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    std::string key(64, '\0');
    int32_t length = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    // ICU returns the full length needed even when the buffer is too small, so one retry is
    // enough.
    if (length > int32_t(key.size())) {
        key.resize(std::size_t(length));
        length = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    key.resize(length > 0 ? std::size_t(length - 1) : 0); // without the terminating zero
    return key;
}

int localizedStandardCompare(std::string_view a, std::string_view b)
{
    icu::Collator* collator = orvane::collator();
    if (!collator)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator->compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                                                     icu::StringPiece(b.data(), int32_t(b.size())), status);
    if (U_FAILURE(status))
        return a.compare(b);
    if (r != UCOL_EQUAL)
        return r == UCOL_LESS ? -1 : 1;
    return 0;
}

} // namespace orvane
