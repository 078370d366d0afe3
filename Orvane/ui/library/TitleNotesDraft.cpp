#include "Orvane/ui/library/TitleNotesDraft.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/store/LibraryStore.h"

#include <QString>

namespace orvane {

TitleNotesDraft draftOf(const Announcement& announcement)
{
    return {announcement.title, announcement.notes};
}

TitleNotesDraft draftOf(const PlaySequence& sequence)
{
    return {sequence.title, sequence.notes};
}

std::string trimmedTitle(const std::string& title)
{
    return QString::fromStdString(title).trimmed().toStdString();
}

template <typename E> DraftEditor<E>::DraftEditor(LibraryStore& store, QUuid id) : store_(store), id_(id)
{
    if (const auto item = fetch())
        draft_ = draftOf(*item);
}

template <typename E> Live<E> DraftEditor<E>::fetch()
{
    if constexpr (std::is_same_v<E, Announcement>)
        return store_.announcementWithID(id_);
    else
        return store_.sequenceWithID(id_);
}

template <typename E> bool DraftEditor<E>::hasUnsavedChanges()
{
    const auto item = fetch();
    return item && !(draftOf(*item) == draft_);
}

template <typename E> std::optional<std::string> DraftEditor<E>::caption()
{
    if (!hasUnsavedChanges())
        return std::nullopt;
    if (trimmedTitle(draft_.title).empty())
        return "A title can't be empty.";
    return "Unsaved changes to the title or notes.";
}

template <typename E> bool DraftEditor<E>::write()
{
    const auto item = fetch();
    if (!item || draftOf(*item) == draft_)
        return false;
    const std::string title = trimmedTitle(draft_.title);
    if (title.empty())
        return false;
    store_.context().modify(item, [&](E& e) {
        e.title = title;
        e.notes = draft_.notes;
    });
    store_.save();
    return true;
}

template <typename E> bool DraftEditor<E>::keep()
{
    if (!write())
        return false;
    putBack();
    return true;
}

template <typename E> void DraftEditor<E>::putBack()
{
    if (const auto item = fetch())
        draft_ = draftOf(*item);
}

template <typename E> void DraftEditor<E>::leave()
{
    write();
}

template class DraftEditor<Announcement>;
template class DraftEditor<PlaySequence>;

} // namespace orvane
