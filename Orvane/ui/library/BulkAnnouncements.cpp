/*
 * Finds the announcements picked in a list, changes them together and writes the short texts shown
 * for them. Reading and changing both start from bulkSelection(), which turns ids into live rows
 * of the store. The changing functions modify the rows one by one through the store's context and
 * save once at the end, while the text functions only format what they are given.
 */
#include "Orvane/ui/library/BulkAnnouncements.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/library/CountText.h"

#include <fmt/format.h>

#include <cmath>

namespace orvane {

std::string chimeLabelText(const std::optional<ChimeChoice>& choice)
{
    if (!choice)
        return "Default";
    if (const auto* b = std::get_if<ChimeChoice::BuiltIn>(&choice->value)) {
        // A built-in value without a case here leaves the switch and ends at "None".
        switch (b->chime) {
        case BuiltInChime::twoTone:
            return "Two-tone";
        case BuiltInChime::threeToneRising:
            return "Three-tone rising";
        case BuiltInChime::singleBell:
            return "Single bell";
        case BuiltInChime::alertWhoop:
            return "Rising alert (whoop)";
        case BuiltInChime::attention3:
            return "Emergency (3 s)";
        case BuiltInChime::attention8:
            return "Emergency (8 s)";
        }
    }
    if (std::holds_alternative<ChimeChoice::Custom>(choice->value)) {
        std::string name = choice->displayName();
        const std::string prefix = "Your chime: ";
        // Searches from the start after each cut, so repeated prefixes go too; every pass shortens
        // the name, so the loop ends. "Your chime: bell" becomes "bell".
        for (auto at = name.find(prefix); at != std::string::npos; at = name.find(prefix))
            name.erase(at, prefix.size());
        return name;
    }
    return "None";
}

std::string chimeLabelHelp(const std::optional<ChimeChoice>& choice)
{
    if (!choice || !choice->isEmergencyTone())
        return {};
    return "Only for real emergencies. Don't use it if the PA also feeds a livestream, radio or TV broadcast: "
           "broadcasting this tone outside a real emergency or authorised test is against FCC rules.";
}

std::vector<Live<Announcement>> bulkSelection(LibraryStore& store, const std::set<QUuid>& ids)
{
    std::vector<Live<Announcement>> out;
    // The store is walked and not the set, whose order is that of the ids.
    for (const auto& a : store.allAnnouncements())
        if (a && ids.contains(a->id))
            out.push_back(a);
    return out;
}

std::string bulkRowValue(const Announcement& a)
{
    if (a.extraGainDB != 0)
        return fmt::format("{:+.0f} dB", a.extraGainDB);
    return a.kindRaw == "music" ? "\u221220 LUFS" : "\u221218 LUFS";
}

std::string bulkHeader(std::size_t count)
{
    return countText(count, "announcement") + " selected";
}

std::string bulkDeleteTitle(std::size_t count)
{
    return "Delete " + countText(count, "Announcement") + "\u2026";
}

std::string bulkSequenceHeader(int count)
{
    // A negative count is shown as 0; cast directly, it would become a huge unsigned number.
    return countText(static_cast<std::size_t>(count < 0 ? 0 : count), "sequence") + " selected";
}

std::string bulkSequenceDeleteTitle(int count)
{
    return "Delete " + countText(static_cast<std::size_t>(count < 0 ? 0 : count), "Sequence") + "\u2026";
}

std::string matchLoudness(LibraryStore& store, const std::set<QUuid>& ids)
{
    for (const auto& a : bulkSelection(store, ids))
        store.context().modify(a, [](Announcement& x) { x.extraGainDB = 0; });
    store.save();
    return "They now play at the same loudness: speech at \u221218 LUFS, music at \u221220.";
}

std::optional<ChimeChoice> commonChime(LibraryStore& store, const std::set<QUuid>& ids)
{
    const auto selected = bulkSelection(store, ids);
    if (selected.empty())
        return std::nullopt;
    // The stored texts are compared, not the parsed choices; one parse at the end is enough once
    // they all agree.
    const std::string first = selected.front()->chimeOverrideRaw.value_or("");
    for (const auto& a : selected)
        if (a->chimeOverrideRaw.value_or("") != first)
            return std::nullopt;
    // No override anywhere also returns nothing, so the caller can't tell it from differing chimes
    // or an empty selection.
    if (!selected.front()->chimeOverrideRaw)
        return std::nullopt;
    return ChimeChoice::parse(first);
}

void setCommonChime(LibraryStore& store, const std::set<QUuid>& ids, const std::optional<ChimeChoice>& choice)
{
    // Without a choice the override is removed, which chimeLabelText() then shows as "Default".
    for (const auto& a : bulkSelection(store, ids))
        store.context().modify(
            a, [&](Announcement& x) { x.chimeOverrideRaw = choice ? std::optional(choice->raw()) : std::nullopt; });
    store.save();
}

} // namespace orvane
