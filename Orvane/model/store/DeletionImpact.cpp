/*
 * Works out what else a planned delete would take away and puts it into one sentence.
 * LibraryStore::deletionImpact only reads the store and fills the struct with raw counts, slot
 * numbers and titles. summary does the sorting, the plurals and the quoting, so it can run later
 * without the store.
 */
#include "Orvane/model/store/DeletionImpact.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/text/ListJoin.h"
#include "Orvane/model/values/SequenceStep.h"

#include <fmt/format.h>

#include <QList>
#include <QString>

#include <algorithm>

namespace orvane {

std::string DeletionImpact::summary(std::string_view locale) const
{
    std::vector<std::string> parts;
    if (schedules >= 1)
        parts.push_back(fmt::format("{} schedule{}", schedules, schedules == 1 ? "" : "s"));
    if (!slotNumbers.empty()) {
        // A copy is sorted because the method is const and slotNumbers keeps announcements before
        // sequences.
        auto sorted = slotNumbers;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::string> numbers;
        for (auto n : sorted)
            numbers.push_back(fmt::format("{}", n));
        parts.push_back(
            fmt::format("Quick Board button{} {}", sorted.size() == 1 ? "" : "s", listJoin(numbers, locale)));
    }
    std::string text = parts.empty() ? std::string() : "This also removes " + listJoin(parts, locale);
    if (!sequenceTitles.empty()) {
        // Plain order of code points after canonical composition, not the order of a list.
        std::vector<std::u32string> keys;
        for (const auto& t : sequenceTitles) {
            const auto ucs4 = QString::fromStdString(t).normalized(QString::NormalizationForm_C).toUcs4();
            keys.emplace_back(reinterpret_cast<const char32_t*>(ucs4.data()), std::size_t(ucs4.size()));
        }
        std::vector<std::size_t> order(sequenceTitles.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Indexes are sorted, not the keys, so that each key still belongs to the title at the
        // same place. The titles are then shown in their stored spelling, and equal keys keep
        // their given order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        std::vector<std::string> quoted;
        for (auto i : order)
            quoted.push_back("\u201C" + sequenceTitles[i] + "\u201D");
        // Two schedules and one sequence give "This also removes 2 schedules, and takes steps out
        // of “Morning”; the rest of each sequence stays." Without schedules or buttons the
        // sentence starts at "This takes".
        text += text.empty() ? "This takes" : ", and takes";
        text += " steps out of " + listJoin(quoted, locale) + "; the rest of each sequence stays";
    }
    return text.empty() ? std::string("Nothing else uses it.") : text + ".";
}

DeletionImpact LibraryStore::deletionImpact(const std::set<QUuid>& announcementIDs, const std::set<QUuid>& sequenceIDs)
{
    DeletionImpact impact;
    // Cues name announcements and sequences through the same id field, so one merged set serves
    // both, and an id given in both sets is counted once.
    std::set<QUuid> either = announcementIDs;
    either.insert(sequenceIDs.begin(), sequenceIDs.end());
    for (const auto& id : either)
        impact.schedules += std::int64_t(cuesForAnnouncement(id).size());

    for (const auto& a : allAnnouncements())
        if (announcementIDs.contains(a->id) && a->quickBoardSlot)
            impact.slotNumbers.push_back(*a->quickBoardSlot);
    for (const auto& s : allSequences())
        if (sequenceIDs.contains(s->id) && s->quickBoardSlot)
            impact.slotNumbers.push_back(*s->quickBoardSlot);

    for (const auto& s : allSequences()) {
        // A sequence that is itself deleted goes as a whole, so it must not be listed among those
        // that stay. deleteItems skips the same ones.
        if (sequenceIDs.contains(s->id))
            continue;
        const auto list = steps(*s);
        if (std::any_of(list.begin(), list.end(),
                        [&](const SequenceStep& st) { return announcementIDs.contains(st.announcementID); }))
            impact.sequenceTitles.push_back(s->title);
    }
    return impact;
}

} // namespace orvane
