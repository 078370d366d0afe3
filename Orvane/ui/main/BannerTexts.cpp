/*
 * Puts together the wording of the banners for missed announcements and for previews on this
 * computer.
 */
#include "Orvane/ui/main/BannerTexts.h"

#include <fmt/format.h>

namespace orvane {

std::string missedBannerTitle(std::size_t count)
{
    // Only a count of 1 drops the plural "s"; 0 keeps it.
    return fmt::format("Missed {} announcement{} (too late to play)", count, count == 1 ? "" : "s");
}

std::string missedBannerDetail(const std::vector<std::string>& titles)
{
    // Only the last four titles are shown: with 6 titles the loop starts at index 2. The size test
    // keeps the unsigned subtraction from wrapping.
    const std::size_t first = titles.size() > 4 ? titles.size() - 4 : 0;
    std::string text;
    for (std::size_t i = first; i < titles.size(); ++i) {
        if (i > first)
            text += " \u00B7 ";
        text += titles[i];
    }
    return text;
}

std::string previewBannerText(const std::optional<AuditionPlayer::SequencePosition>& sequence)
{
    if (!sequence)
        return "Previewing on this computer (not the PA)";
    return fmt::format("Previewing on this computer \u00B7 {} of {} \u00B7 {}", sequence->position, sequence->count,
                       sequence->title);
}

} // namespace orvane
