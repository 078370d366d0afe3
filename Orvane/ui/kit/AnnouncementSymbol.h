#pragma once
// The symbol of an announcement, picked from keywords in its title. Pure; any thread.

#include <string>
#include <string_view>

namespace orvane {

// The first rule (in table order) with a keyword that occurs anywhere in the lower-cased title
// gives the symbol name; "megaphone.fill" when none does. Substrings count ("tow" in "town").
std::string announcementSymbol(std::string_view title);

} // namespace orvane
