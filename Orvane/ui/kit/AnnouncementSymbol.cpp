/*
 * Lower-cases a title once and walks a fixed table of keyword groups, leaving at the first keyword
 * found; nothing is scored or compared, so row order alone decides between several hits.
 */
#include "Orvane/ui/kit/AnnouncementSymbol.h"

#include <QString>

#include <array>
#include <initializer_list>

namespace orvane {

namespace {

struct SymbolRule {
    std::initializer_list<const char*> keywords;
    const char* symbol;
};

const std::array<SymbolRule, 12>& symbolRules()
{
    // "lost child" has to stand before the bare "lost": "Lost child at gate" stops at the first
    // row, while "Lost keys" falls through to "magnifyingglass".
    static const std::array<SymbolRule, 12> rules{{
        {{"lost child", "missing child", "child"}, "figure.and.child.holdinghands"},
        {{"lost", "found"}, "magnifyingglass"},
        {{"weather", "storm", "shelter", "lightning", "rain"}, "cloud.bolt.rain.fill"},
        {{"vehicle", "car", "parking", "tow"}, "car.fill"},
        {{"parade", "band", "music", "concert", "stage"}, "music.note"},
        {{"welcome", "hello", "good morning"}, "hand.wave.fill"},
        {{"pancake", "breakfast", "food", "lunch", "dinner"}, "fork.knife"},
        {{"first aid", "medical", "emergency", "ems"}, "cross.case.fill"},
        {{"sponsor", "thank"}, "star.fill"},
        {{"fireworks"}, "sparkles"},
        {{"raffle", "prize", "winner"}, "ticket.fill"},
        {{"close", "closing", "ends"}, "clock.fill"},
    }};
    return rules;
}

} // namespace

std::string announcementSymbol(std::string_view title)
{
    // Locale-independent lower-casing of the whole Unicode text.
    const QString lowered = QString::fromUtf8(title.data(), qsizetype(title.size())).toLower();
    for (const SymbolRule& rule : symbolRules()) {
        for (const char* keyword : rule.keywords) {
            // Keywords must be lower-case ASCII, since the title has been lowered and this
            // comparison is case-sensitive: "EMS" in the table would never match.
            if (lowered.contains(QLatin1StringView(keyword)))
                return rule.symbol;
        }
    }
    return "megaphone.fill";
}

} // namespace orvane
