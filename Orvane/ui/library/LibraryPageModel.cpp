/*
 * Carries out the page's actions on the stored options, the library store and the import runs, and
 * emits changed() so that the view reads its state again. Listings and counts are computed from
 * the store on each call with the options of that moment. A delete starts in requestDelete, which
 * deletes at once or parks a PendingDelete for confirmDelete; both ways end in performDelete,
 * which registers the undo step. Imports run in a LibraryImports that is passed in or owned, and
 * its signals return through followImports to move the selection and add messages.
 */
#include "Orvane/ui/library/LibraryPageModel.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/model/store/LibraryDeletion.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/playlogic/SequenceLength.h"
#include "Orvane/ui/library/CountText.h"
#include "Orvane/ui/library/LibraryHost.h"
#include "Orvane/ui/library/LibraryUndo.h"

#include <utility>

namespace orvane {

namespace {

// Begins with a space because it is appended directly to the impact summary.
constexpr const char* kUndoHint = " Edit \u25B8 Undo (Ctrl+Z) brings it back.";

} // namespace

std::string deleteTitle(std::size_t announcements, std::size_t sequences, const std::string& itemTitle)
{
    const std::size_t n = announcements + sequences;
    if (n == 1)
        return "Delete \u201C" + itemTitle + "\u201D?";
    // From here the count is not one, so no title is used. 2 announcements and 1 sequence pass
    // both tests below and give "Delete 3 items?".
    if (sequences == 0)
        return "Delete " + countText(announcements, "announcement") + "?";
    if (announcements == 0)
        return "Delete " + countText(sequences, "sequence") + "?";
    return "Delete " + std::to_string(n) + " items?";
}

std::string importSheetHeading(int count)
{
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    return "Import " + countText(static_cast<std::size_t>(count < 0 ? 0 : count), "file");
}

LibraryPageModel::LibraryPageModel(LibraryStore& store, Defaults& defaults, LibraryHost& host, UndoManager* undo,
                                   LibraryImports& imports, QObject* parent)
    : QObject(parent), store_(store), defaults_(defaults), host_(host), undo_(undo), imports_(imports)
{
    followImports();
}

// ownImports_ must stay declared before imports_ in the class: members are initialized in
// declaration order, and the reference is bound to the object that ownImports_ has just created.
// The log callback holds the host by reference, so the host has to outlive these runs.
LibraryPageModel::LibraryPageModel(LibraryStore& store, Defaults& defaults, LibraryHost& host, UndoManager* undo,
                                   ImportPipeline::Environment importEnvironment, QObject* parent)
    : QObject(parent),
      store_(store),
      defaults_(defaults),
      host_(host),
      undo_(undo),
      ownImports_(std::make_unique<LibraryImports>(
          store, [&host](const std::string& line) { host.log(line); }, importEnvironment)),
      imports_(*ownImports_)
{
    followImports();
}

LibraryPageModel::~LibraryPageModel() = default;

// ---- stored options ---------------------------------------------------------------------------

bool LibraryPageModel::showSequences() const
{
    // Without a stored value the page shows announcements.
    return defaults_.boolValue(kShowsSequencesKey).value_or(false);
}

void LibraryPageModel::setShowSequences(bool sequences)
{
    if (sequences == showSequences())
        return;
    defaults_.set(kShowsSequencesKey, sequences);
    // With "music" stored, switching to sequences stores "all". The earlier word is not kept, so
    // switching back does not restore it. The list and the filter are both written before
    // changed(), so that a listener never sees the new list with the old filter.
    const std::string filter = filterAfterListChange(filterRaw(), sequences);
    if (filter != filterRaw())
        defaults_.set(kFilterKey, filter);
    emit changed();
}

std::string LibraryPageModel::sortRaw() const
{
    return defaults_.stringValue(kSortKey).value_or("title");
}

bool LibraryPageModel::ascending() const
{
    return defaults_.boolValue(kAscendingKey).value_or(true);
}

void LibraryPageModel::clickSortHeader(LibrarySort key)
{
    // The free function changes these two copies through references, and both are stored before
    // the signal. From title ascending, a click on played stores played with descending order; a
    // second click there keeps the key and stores ascending.
    LibrarySort sort = sortKey();
    bool up = ascending();
    orvane::clickSortHeader(key, sort, up);
    defaults_.set(kSortKey, std::string(rawValue(sort)));
    defaults_.set(kAscendingKey, up);
    emit changed();
}

std::string LibraryPageModel::filterRaw() const
{
    return defaults_.stringValue(kFilterKey).value_or("all");
}

void LibraryPageModel::setFilterRaw(const std::string& raw)
{
    defaults_.set(kFilterKey, raw);
    emit changed();
}

void LibraryPageModel::setSearch(std::string text)
{
    // The search text lives only in this model; unlike the sort and the filter it is not written
    // to the defaults.
    search_ = std::move(text);
    emit changed();
}

void LibraryPageModel::dismissMessage()
{
    message_.reset();
    emit changed();
}

// ---- listings ---------------------------------------------------------------------------------

std::vector<Live<Announcement>> LibraryPageModel::listedAnnouncements()
{
    // The options are filled by position, in the field order of ListingOptions. Filter and sort
    // are both strings, so swapping them would still compile.
    return listAnnouncements(store_.allAnnouncements(), {search_, filterRaw(), sortRaw(), ascending()}, store_);
}

std::vector<Live<PlaySequence>> LibraryPageModel::listedSequences()
{
    return listSequences(store_.allSequences(), {search_, filterRaw(), sortRaw(), ascending()}, store_,
                         [this](const PlaySequence& s) { return lengthOf(s); });
}

bool LibraryPageModel::fileMissing(const Announcement& announcement) const
{
    // An empty file name counts as missing without asking the store.
    return announcement.cacheFile.empty() || !store_.audioFileExists(announcement.cacheFile);
}

std::string LibraryPageModel::searchPrompt() const
{
    return showSequences() ? "Search sequences" : "Search announcements";
}

double LibraryPageModel::lengthOf(const PlaySequence& sequence)
{
    return sequenceLength(sequence, store_);
}

std::size_t LibraryPageModel::totalCount()
{
    return showSequences() ? store_.allSequences().size() : store_.allAnnouncements().size();
}

std::string LibraryPageModel::countText()
{
    // Runs the whole listing, sort included, just for its size, so each call costs as much as
    // listing the rows.
    const std::size_t shown = showSequences() ? listedSequences().size() : listedAnnouncements().size();
    return filterCountText(shown, totalCount(), showSequences());
}

Live<Announcement> LibraryPageModel::selectedAnnouncement()
{
    // Looked up in the store rather than in the listed rows, so a selected row stays available
    // while the search or filter hides it.
    return selection ? store_.announcementWithID(*selection) : nullptr;
}

Live<PlaySequence> LibraryPageModel::selectedSequence()
{
    return sequenceSelection ? store_.sequenceWithID(*sequenceSelection) : nullptr;
}

std::set<QUuid> LibraryPageModel::selectedAnnouncementIDs() const
{
    // The selection need not be in moreSelected; if it is, the set still holds it once.
    std::set<QUuid> ids = moreSelected;
    if (selection)
        ids.insert(*selection);
    return ids;
}

std::set<QUuid> LibraryPageModel::selectedSequenceIDs() const
{
    std::set<QUuid> ids = moreSequences;
    if (sequenceSelection)
        ids.insert(*sequenceSelection);
    return ids;
}

// ---- delete and duplicate ---------------------------------------------------------------------

void LibraryPageModel::requestDelete(const std::set<QUuid>& announcements, const std::set<QUuid>& sequences)
{
    if (announcements.empty() && sequences.empty())
        return;
    DeletionImpact impact = store_.deletionImpact(announcements, sequences);
    const std::size_t n = announcements.size() + sequences.size();
    // Only a single item whose deletion has an empty impact skips the confirmation. Two or more
    // items are confirmed even when nothing else is affected.
    if (n == 1 && impact == DeletionImpact{}) {
        performDelete(announcements, sequences);
        return;
    }
    // Filled for a single item only; for several, deleteTitle builds its text from the counts and
    // ignores it.
    std::string itemTitle;
    if (n == 1) {
        if (!announcements.empty()) {
            if (const auto a = store_.announcementWithID(*announcements.begin()))
                itemTitle = a->title;
        } else if (const auto s = store_.sequenceWithID(*sequences.begin())) {
            itemTitle = s->title;
        }
    }
    // Keeps its own copies of the ids, so confirming deletes what was asked for even if the
    // selection has changed since. A newer request replaces one still waiting.
    pendingDelete_ = PendingDelete{announcements, sequences, std::move(impact),
                                   deleteTitle(announcements.size(), sequences.size(), itemTitle)};
    emit changed();
}

std::string LibraryPageModel::pendingDeleteMessage() const
{
    return pendingDelete_ ? pendingDelete_->impact.summary() + kUndoHint : std::string();
}

void LibraryPageModel::confirmDelete()
{
    // The pending delete is taken out before performDelete emits changed(), so listeners already
    // see the confirmation as closed.
    if (auto pending = std::exchange(pendingDelete_, std::nullopt))
        performDelete(pending->announcements, pending->sequences);
    emit changed();
}

void LibraryPageModel::cancelDelete()
{
    pendingDelete_.reset();
    emit changed();
}

void LibraryPageModel::performDelete(const std::set<QUuid>& announcements, const std::set<QUuid>& sequences)
{
    // The record is what the undo step needs to bring the items back. Selections of both lists are
    // cleared before changed(), even if only one kind was deleted, so that no selected id refers
    // to a deleted row.
    const LibraryDeletion record = store_.deleteItems(announcements, sequences);
    selection.reset();
    sequenceSelection.reset();
    moreSelected.clear();
    moreSequences.clear();
    registerDeleteUndo(store_, record, undo_);
    emit changed();
}

void LibraryPageModel::duplicateAnnouncement(const QUuid& id)
{
    const auto original = store_.announcementWithID(id);
    if (!original)
        return;
    // The result holds either the new row or an error; a failure leaves the selection as it was
    // and registers no undo step.
    const auto copy = store_.duplicateAnnouncement(*original);
    if (!copy) {
        addMessage("Couldn't duplicate \u201C" + original->title + "\u201D: " + copy.error().description);
        return;
    }
    // Dropping the extra selection leaves the copy as the only selected row.
    moreSelected.clear();
    selection = (*copy)->id;
    registerDuplicateUndo((*copy)->id, store_, undo_);
    emit changed();
}

void LibraryPageModel::duplicateSequence(const QUuid& id)
{
    const auto original = store_.sequenceWithID(id);
    if (!original)
        return;
    const auto copy = store_.duplicateSequence(*original);
    // No copy ends the action silently, whereas a failed announcement copy adds a message.
    if (!copy)
        return;
    moreSequences.clear();
    sequenceSelection = copy->id;
    registerDuplicateUndo(copy->id, store_, undo_);
    emit changed();
}

void LibraryPageModel::newSequence()
{
    const auto sequence = store_.context().insert(PlaySequence::make(
        QUuid::createUuid(), "New Sequence", "", std::nullopt, {}, std::nullopt, std::chrono::system_clock::now()));
    store_.save();
    // Emits changed() only if announcements were shown, and then before the selection is set. The
    // changed() at the end is therefore needed in both cases to make the view show the new row and
    // the inspector.
    setShowSequences(true);
    sequenceSelection = sequence->id;
    showInspector = true;
    emit changed();
}

// ---- previews ---------------------------------------------------------------------------------

void LibraryPageModel::previewAnnouncement(const QUuid& id)
{
    const auto announcement = store_.announcementWithID(id);
    if (!announcement)
        return;
    // A returned error becomes a message; without one the model's state stays as it is.
    if (auto error = host_.previewAnnouncement(announcement))
        addMessage(*error);
}

void LibraryPageModel::previewSequence(const QUuid& id)
{
    if (const auto sequence = store_.sequenceWithID(id))
        host_.previewSequence(sequence, 0); // a sequence preview's failure shows nothing here
}

// ---- imports ----------------------------------------------------------------------------------

void LibraryPageModel::chooseFiles(std::vector<std::filesystem::path> files)
{
    // The files only wait here: importPending starts their run and cancelImport drops them.
    pendingImport_ = std::move(files);
    emit changed();
}

void LibraryPageModel::cancelImport()
{
    pendingImport_.reset();
    emit changed();
}

void LibraryPageModel::importPending()
{
    // Emptying pendingImport_ first means that the changed() from importFiles finds no files
    // waiting. The chime is passed as a copy, so importChime keeps its value for the next import.
    auto files = std::exchange(pendingImport_, std::nullopt).value_or(std::vector<std::filesystem::path>{});
    importFiles(std::move(files), importChime);
}

void LibraryPageModel::importDropped(std::vector<std::filesystem::path> files)
{
    importFiles(std::move(files), std::nullopt);
}

bool LibraryPageModel::importing() const
{
    return imports_.busy();
}

void LibraryPageModel::importFiles(std::vector<std::filesystem::path> files, std::optional<ChimeChoice> chime)
{
    imports_.importFiles(std::move(files), std::move(chime));
    emit changed();
}

void LibraryPageModel::followImports()
{
    // Bound to this model: a run that outlives the page reports to nobody once the model is gone.
    connect(&imports_, &LibraryImports::progressChanged, this, &LibraryPageModel::changed);
    // Each settled file takes over the selection, so after a run of several files the last one
    // reported stays selected.
    connect(&imports_, &LibraryImports::fileSettled, this, [this](const QUuid& id) {
        selection = id;
        emit changed();
    });
    connect(&imports_, &LibraryImports::runFinished, this, &LibraryPageModel::runFinished);
}

void LibraryPageModel::runFinished(const std::vector<ImportRunLine>& lines)
{
    // A run without lines leaves a message still showing untouched. The message is set before
    // importRunFinished() so that its listeners can read it.
    if (!lines.empty())
        addMessage(importRunMessage(lines));
    emit importRunFinished();
}

std::string LibraryPageModel::importProgressText() const
{
    const auto progress = imports_.progress();
    if (!progress)
        return {};
    return progress->count == 1
        ? "Importing\u2026"
        : "Importing " + std::to_string(progress->current) + " of " + std::to_string(progress->count) + "\u2026";
}

// With "A" showing, adding "B" gives "A", a line break and "B". An empty message is replaced, so
// the text does not start with a blank line.
void LibraryPageModel::addMessage(const std::string& text)
{
    // A message still showing is kept: the new text is added below it.
    message_ = message_ && !message_->empty() ? *message_ + "\n" + text : text;
    emit changed();
}

} // namespace orvane
