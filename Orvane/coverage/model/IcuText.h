#pragma once
// QString and ICU text side by side: both are UTF-16, so the conversions copy code units as
// they are.

#include <QString>

#include <unicode/unistr.h>

#include <optional>

namespace orvane {

icu::UnicodeString toIcu(const QString& text);
QString fromIcu(const icu::UnicodeString& text);

// The first match of an ICU regular expression in the text (case-sensitive), or nothing when
// there is none or the expression does not compile.
std::optional<QString> firstMatch(const char16_t* pattern, const QString& text);

} // namespace orvane
