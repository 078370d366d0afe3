#pragma once
// The undo and redo steps of library deletes and duplicates, registered on the window's undo
// manager under the action names "Delete" and "Duplicate". Each step registers its opposite
// while it runs (the manager files it as the redo, or as the undo again), so undo and redo
// alternate without limit and every record of a delete stays with its step. The store must
// outlive the undo manager's steps. Main thread.

#include <QUuid>

#include <set>

namespace orvane {

class LibraryStore;
class UndoManager;
struct LibraryDeletion;

inline constexpr const char* kDeleteActionName = "Delete";
inline constexpr const char* kDuplicateActionName = "Duplicate";

// After a delete: registers the step that undoes it. Without an undo manager, nothing.
void registerDeleteUndo(LibraryStore& store, const LibraryDeletion& record, UndoManager* undo);
// Puts the record back and registers the redo, which deletes the same ids again.
void undoLibraryDelete(LibraryStore& store, const LibraryDeletion& record, UndoManager& undo);
// Deletes the record's ids again and registers the undo of the new record.
void redoLibraryDelete(LibraryStore& store, const LibraryDeletion& record, UndoManager& undo);

// After a duplicate: registers the step that deletes the copy (as a sequence when a sequence
// has the id, else as an announcement). Undoing keeps the deletion record and registers a
// redo that puts the copy back with everything it had gained since (schedules, steps, slot).
void registerDuplicateUndo(const QUuid& copyID, LibraryStore& store, UndoManager* undo);

} // namespace orvane
