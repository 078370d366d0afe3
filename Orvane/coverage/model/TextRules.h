#pragma once
// Text rules of the coverage planner: zone numbers in free text, compass points, street
// names, and the canonical text order by Unicode scalar values. (The order shown to people is
// the store's localizedStandardCompare.)

#include <QString>

#include <cstdint>
#include <optional>

namespace orvane {

// True for a character with the Unicode numeric property: decimal digits of any script,
// fractions, Roman numerals and the like.
bool isNumericCharacter(char32_t c);

// Reads an optional '+' or '-' followed by ASCII digits only, fitting a signed 64-bit integer.
std::optional<std::int64_t> parseDecimalInteger(const QString& text);

// The integer written after `word` in `text`: the first match of \b<word>\s*(\d+), whose
// numeric characters (the word's included) are read as a decimal integer. The word is used as
// given; callers pass a plain lower-case word and lower-cased text.
std::optional<std::int64_t> numberAfterWord(const QString& word, const QString& text);

// The zone number of a zone label: "zone" followed by a number anywhere (word rule), else a
// leading "z" directly followed by numeric characters (letter rule); case-insensitive.
std::optional<std::int64_t> zoneNumber(const std::optional<QString>& label);

// "Zone <n>" when the text carries a zone number, else the text unchanged.
QString normalizedZoneLabel(const QString& text);

// Full Unicode lower-casing, independent of the user's locale.
QString lowercased(const QString& text);

// The nearest of the eight compass points ("N", "NE", ... "NW"); halves go clockwise. A bearing
// that is not finite gives "N".
QString compassPoint(double bearingDeg);

// 'North Main Street' -> 'Main St': a leading direction word dropped (when more words follow)
// and the street type abbreviated.
QString shortStreetName(const QString& name);
// The short name without its last word when it has two or more ('Main St' -> 'Main').
QString streetBaseName(const QString& name);

// The canonical internal order: texts compared by Unicode scalar values.
int compareScalars(const QString& a, const QString& b);

} // namespace orvane
