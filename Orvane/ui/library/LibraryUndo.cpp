/*
 * Makes deletes and duplicates reversible: each undo or redo changes the store and then registers
 * its opposite, so a step can be walked back and forth. The LibraryDeletion record carries the
 * removed items from a deletion to the step that restores them. The registered closures refer to
 * the store and the undo manager without owning them, so both must outlive the steps.
 */
#include "Orvane/ui/library/LibraryUndo.h"

#include "Orvane/base/UndoManager.h"
#include "Orvane/model/store/LibraryDeletion.h"
#include "Orvane/model/store/LibraryStore.h"

namespace orvane {

namespace {

void undoDuplicate(const QUuid& copyID, LibraryStore& store, UndoManager& undo);

// Restores the deleted copy from the record instead of duplicating again, so copyID still fits the
// next undo.
void redoDuplicate(const QUuid& copyID, LibraryStore& store, const LibraryDeletion& record, UndoManager& undo)
{
    store.undoDelete(record);
    undo.registerUndo([copyID, &store, &undo] { undoDuplicate(copyID, store, undo); });
    undo.setActionName(kDuplicateActionName);
}

void undoDuplicate(const QUuid& copyID, LibraryStore& store, UndoManager& undo)
{
    // The kind has to be looked up before the deletion; an id that names no sequence is treated as
    // an announcement.
    const bool isSequence = store.sequenceWithID(copyID) != nullptr;
    LibraryDeletion record = isSequence ? store.deleteItems({}, {copyID}) : store.deleteItems({copyID}, {});
    undo.registerUndo(
        [copyID, &store, record = std::move(record), &undo] { redoDuplicate(copyID, store, record, undo); });
    undo.setActionName(kDuplicateActionName);
}

} // namespace

void registerDeleteUndo(LibraryStore& store, const LibraryDeletion& record, UndoManager* undo)
{
    if (!undo)
        return;
    undo->registerUndo([&store, record, undo] { undoLibraryDelete(store, record, *undo); });
    undo->setActionName(kDeleteActionName);
}

void undoLibraryDelete(LibraryStore& store, const LibraryDeletion& record, UndoManager& undo)
{
    store.undoDelete(record);
    undo.registerUndo([&store, record, &undo] { redoLibraryDelete(store, record, undo); });
    undo.setActionName(kDeleteActionName);
}

void redoLibraryDelete(LibraryStore& store, const LibraryDeletion& record, UndoManager& undo)
{
    // The next undo uses this new record, which matches what was deleted this time.
    const LibraryDeletion again =
        store.deleteItems(announcementRecordIDs(record.announcements), sequenceRecordIDs(record.sequences));
    registerDeleteUndo(store, again, &undo);
}

void registerDuplicateUndo(const QUuid& copyID, LibraryStore& store, UndoManager* undo)
{
    if (!undo)
        return;
    undo->registerUndo([copyID, &store, undo] { undoDuplicate(copyID, store, *undo); });
    undo->setActionName(kDuplicateActionName);
}

} // namespace orvane
