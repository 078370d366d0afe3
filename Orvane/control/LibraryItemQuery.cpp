/*
 * Builds flat lists of announcements and sequences from the store and narrows them by identifier
 * or by title text. Both searches start from the full listing and erase what does not match, so
 * results keep the listing's order, with announcements before sequences.
 */
#include "Orvane/control/LibraryItemQuery.h"

#include "Orvane/model/store/LibraryStore.h"

#include <QString>

#include <algorithm>

namespace orvane {

LibraryItemEntity LibraryItemEntity::of(const LibraryItem& item)
{
    return {item.id(), item.title(), !item.isAnnouncement()};
}

std::vector<LibraryItemEntity> LibraryItemQuery::suggestedEntities(LibraryStore& store)
{
    std::vector<LibraryItemEntity> out;
    for (const auto& a : store.allAnnouncements())
        out.push_back({a->id, a->title, false});
    for (const auto& s : store.allSequences())
        out.push_back({s->id, s->title, true});
    return out;
}

std::vector<LibraryItemEntity> LibraryItemQuery::entities(LibraryStore& store, const std::vector<QUuid>& identifiers)
{
    auto all = suggestedEntities(store);
    // Identifiers that match nothing are ignored, and a repeated one still yields its item once,
    // because the items are walked and not the identifiers.
    std::erase_if(all, [&](const LibraryItemEntity& e) {
        return std::find(identifiers.begin(), identifiers.end(), e.id) == identifiers.end();
    });
    return all;
}

std::vector<LibraryItemEntity> LibraryItemQuery::entities(LibraryStore& store, std::string_view matching)
{
    // The length is passed along because a string_view need not end in a null byte.
    const QString text = QString::fromUtf8(matching.data(), static_cast<qsizetype>(matching.size()));
    auto all = suggestedEntities(store);
    std::erase_if(all, [&](const LibraryItemEntity& e) {
        return !QString::fromStdString(e.title).contains(text, Qt::CaseInsensitive);
    });
    return all;
}

} // namespace orvane
