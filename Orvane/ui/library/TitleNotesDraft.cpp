/*
 * Keeps an edited title and notes apart from the stored item until they are written or put back.
 * The editor compares its draft with freshly fetched values, and DraftEditor supplies the fetching
 * and storing for announcements and sequences. An item that no longer exists has no unsaved
 * changes, so nothing is written for it.
 */
#include "Orvane/ui/library/TitleNotesDraft.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/store/LibraryStore.h"

#include <QString>

#include <utility>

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

bool TitleNotesEditor::hasUnsavedChanges()
{
    const auto now = stored();
    return now && !(*now == draft_);
}

std::optional<std::string> TitleNotesEditor::caption()
{
    if (!hasUnsavedChanges())
        return std::nullopt;
    if (trimmedTitle(draft_.title).empty())
        return "A title can't be empty.";
    return "Unsaved changes to the title or notes.";
}

bool TitleNotesEditor::write()
{
    const std::string title = trimmedTitle(draft_.title);
    // The comparison uses the untrimmed draft: "Hall " counts as a change to "Hall", although
    // "Hall" is what gets stored.
    if (!hasUnsavedChanges() || title.empty())
        return false;
    store({title, draft_.notes});
    return true;
}

bool TitleNotesEditor::keep()
{
    if (!write())
        return false;
    // Reloads the draft so that it shows the trimmed title; otherwise it would still count as
    // changed.
    putBack();
    return true;
}

void TitleNotesEditor::putBack()
{
    if (const auto now = stored())
        draft_ = *now;
}

void TitleNotesEditor::leave()
{
    // A second call does nothing, even when the first had nothing to write.
    if (std::exchange(left_, true))
        return;
    write();
}

template <typename E> DraftEditor<E>::DraftEditor(LibraryStore& store, QUuid id) : store_(store), id_(id)
{
    putBack();
}

template <typename E> Live<E> DraftEditor<E>::fetch()
{
    if constexpr (std::is_same_v<E, Announcement>)
        return store_.announcementWithID(id_);
    else
        return store_.sequenceWithID(id_);
}

template <typename E> std::optional<TitleNotesDraft> DraftEditor<E>::stored()
{
    const auto item = fetch();
    return item ? std::optional(draftOf(*item)) : std::nullopt;
}

template <typename E> void DraftEditor<E>::store(const TitleNotesDraft& values)
{
    const auto item = fetch();
    if (!item)
        return;
    store_.context().modify(item, [&](E& e) {
        e.title = values.title;
        e.notes = values.notes;
    });
    store_.save();
}

// The member bodies are in this source file, so both used types must be instantiated here for
// other files to link.
template class DraftEditor<Announcement>;
template class DraftEditor<PlaySequence>;

} // namespace orvane
