#include "Orvane/model/LocalizedCompare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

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
    if (U_FAILURE(status) || !c) {
        status = U_ZERO_ERROR;
        c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (!c)
        return nullptr;
    status = U_ZERO_ERROR;
    c->setStrength(icu::Collator::SECONDARY);
    c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return c;
}

} // namespace

int localizedStandardCompare(std::string_view a, std::string_view b)
{
    // One collator per thread: ICU collators are not safe to share while comparing.
    thread_local const std::unique_ptr<icu::Collator> collator = makeCollator();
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
