#pragma once
// The texts of the main window's three banners. Pure functions.

#include "Orvane/engine/AuditionPlayer.h"

#include <optional>
#include <string>
#include <vector>

namespace orvane {

inline constexpr const char* kDemoBannerBadge = "DEMO";
inline constexpr const char* kDemoBannerText =
    "Rido Dodevo Vezizoze sample library. Your own library is safe and unchanged.";

// "Missed 3 announcements (too late to play)"; no plural s for one.
std::string missedBannerTitle(std::size_t count);
// The last four titles, in list order, joined by " · ".
std::string missedBannerDetail(const std::vector<std::string>& titles);
// "Previewing on this computer · 2 of 5 · Welcome" while a sequence previews, else
// "Previewing on this computer (not the PA)".
std::string previewBannerText(const std::optional<AuditionPlayer::SequencePosition>& sequence);

} // namespace orvane
