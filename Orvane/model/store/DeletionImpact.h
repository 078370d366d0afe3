#pragma once
// What a delete of library items also takes away: schedule entries, Quick Board buttons and
// steps of sequences that stay. Shown in the confirmation before the delete.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct DeletionImpact {
    std::int64_t schedules = 0; // cues that play a deleted item
    // Quick Board buttons of the deleted announcements, then sequences ("slots" is taken by Qt).
    std::vector<std::int64_t> slotNumbers;
    std::vector<std::string> sequenceTitles; // sequences that stay but lose steps, in title order

    // One sentence for the confirmation ("This also removes 2 schedules and Quick Board button
    // 3."), lists joined as the locale writes them (empty: the process's default locale).
    std::string summary(std::string_view locale = {}) const;

    bool operator==(const DeletionImpact&) const = default;
};

} // namespace orvane
