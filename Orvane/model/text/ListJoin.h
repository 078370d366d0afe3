#pragma once
// Texts joined as a list the way a locale writes one ("A and B", "A, B, and C" in English).

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The ICU locale name ("en_US", "de"); empty is the process's default locale.
std::string listJoin(const std::vector<std::string>& items, std::string_view locale = {});

} // namespace orvane
