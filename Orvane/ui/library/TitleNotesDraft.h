#pragma once
// The title-and-notes drafts of the announcement and sequence inspectors: edited as a whole,
// kept ("Save", Return), put back ("Cancel", Escape) or applied when the inspector goes away.
// The editor holds the item's id and fetches the item again for every write, so a draft left
// behind by a delete never updates or brings back the deleted row. Main thread.

#include "Orvane/model/store/ModelContext.h"

#include <QUuid>

#include <optional>
#include <string>

namespace orvane {

class LibraryStore;
struct Announcement;
struct PlaySequence;

struct TitleNotesDraft {
    std::string title;
    std::string notes;
    bool operator==(const TitleNotesDraft&) const = default;
};

using AnnouncementDraft = TitleNotesDraft;
using SequenceDraft = TitleNotesDraft;

TitleNotesDraft draftOf(const Announcement& announcement);
TitleNotesDraft draftOf(const PlaySequence& sequence);
// Trimmed of white space and line breaks at both ends.
std::string trimmedTitle(const std::string& title);

// The draft of one item, whatever its kind.
class TitleNotesEditor {
public:
    virtual ~TitleNotesEditor() = default;

    const TitleNotesDraft& draft() const { return draft_; }
    void setTitle(std::string title) { draft_.title = std::move(title); }
    void setNotes(std::string notes) { draft_.notes = std::move(notes); }

    // Differs from the stored title or notes (exact comparison); false once the item is gone.
    bool hasUnsavedChanges();
    bool canSave() { return hasUnsavedChanges() && !trimmedTitle(draft_.title).empty(); }
    bool canCancel() { return hasUnsavedChanges(); }
    // "A title can't be empty." or "Unsaved changes to the title or notes.", while unsaved.
    std::optional<std::string> caption();

    // Save: writes the trimmed title and the notes as typed, saves, and reads the draft again.
    bool keep();
    // Cancel and Escape.
    void putBack();
    // The inspector goes away: a savable draft is written when the item still exists. Once only:
    // an inspector left while its page changes is deleted later, maybe after the store is gone.
    void leave();

protected:
    // The item's title and notes as stored; none once it is gone.
    virtual std::optional<TitleNotesDraft> stored() = 0;
    // Writes them to the item, when it still exists, and saves the store.
    virtual void store(const TitleNotesDraft& values) = 0;

private:
    bool write();

    TitleNotesDraft draft_;
    bool left_ = false;
};

template <typename E> class DraftEditor final : public TitleNotesEditor {
public:
    DraftEditor(LibraryStore& store, QUuid id);

private:
    Live<E> fetch();
    std::optional<TitleNotesDraft> stored() override;
    void store(const TitleNotesDraft& values) override;

    LibraryStore& store_;
    QUuid id_;
};

extern template class DraftEditor<Announcement>;
extern template class DraftEditor<PlaySequence>;

} // namespace orvane
