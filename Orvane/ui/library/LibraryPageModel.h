#pragma once
// The library page's logic without widgets: the stored list options, search and selections,
// the two listings with their counts, the delete flow with its confirmation, duplicates, new
// sequences, previews, and audio imports. Undo steps go to the window's undo manager.
//
// Imports: every call of importFiles (the file importer's batch, or one drop of any number of
// files) is one run of the LibraryImports the model is given; runs queue and never interleave,
// the files of a run import one after another, and a run's lines are added to a message still
// showing rather than replacing it. The runs belong to that longer-lived owner: they keep going
// when the page goes away, with their log lines and announcements, and a page made while a run
// goes on follows it (progress, selection, message).
// Main thread.

#include "Orvane/content/ImportPipeline.h"
#include "Orvane/content/LibraryImports.h"
#include "Orvane/model/store/DeletionImpact.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/ui/library/ImportRunMessage.h"
#include "Orvane/ui/library/LibraryListing.h"

#include <QObject>
#include <QUuid>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {

class Defaults;
class LibraryHost;
class UndoManager;

class LibraryPageModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kShowsSequencesKey = "libraryShowsSequences";
    static constexpr const char* kSortKey = "librarySort";
    static constexpr const char* kAscendingKey = "librarySortAscending";
    static constexpr const char* kFilterKey = "libraryFilter";

    struct PendingDelete {
        std::set<QUuid> announcements;
        std::set<QUuid> sequences;
        DeletionImpact impact;
        std::string title;
    };

    // Imports through `imports`, which outlives the model.
    LibraryPageModel(LibraryStore& store, Defaults& defaults, LibraryHost& host, UndoManager* undo,
                     LibraryImports& imports, QObject* parent = nullptr);
    // Imports through runs of its own, logged through the host; they end with the model.
    LibraryPageModel(LibraryStore& store, Defaults& defaults, LibraryHost& host, UndoManager* undo,
                     ImportPipeline::Environment importEnvironment = {}, QObject* parent = nullptr);
    ~LibraryPageModel() override;

    LibraryStore& store() { return store_; }
    LibraryHost& host() { return host_; }

    // ---- stored options ------------------------------------------------------------------
    bool showSequences() const;
    void setShowSequences(bool sequences); // speech and music filters become all for sequences
    std::string sortRaw() const;
    LibrarySort sortKey() const { return sortKeyOf(sortRaw()); }
    bool ascending() const;
    void clickSortHeader(LibrarySort key);
    std::string filterRaw() const;
    void setFilterRaw(const std::string& raw);

    // ---- view state ----------------------------------------------------------------------
    const std::string& search() const { return search_; }
    void setSearch(std::string text);
    std::optional<QUuid> selection;
    std::optional<QUuid> sequenceSelection;
    std::set<QUuid> moreSelected;
    std::set<QUuid> moreSequences;
    bool showInspector = true;
    const std::optional<PendingDelete>& pendingDelete() const { return pendingDelete_; }
    // The "Library" alert's text; dismissMessage() when the operator presses "OK".
    const std::optional<std::string>& message() const { return message_; }
    void dismissMessage();
    std::optional<ChimeChoice> importChime;

    // ---- listings ------------------------------------------------------------------------
    std::vector<Live<Announcement>> listedAnnouncements();
    std::vector<Live<PlaySequence>> listedSequences();
    std::size_t totalCount(); // all rows of the list shown
    std::string countText();
    Live<Announcement> selectedAnnouncement();
    Live<PlaySequence> selectedSequence();
    // The ids of the bulk inspector: the extra selection and the selection.
    std::set<QUuid> selectedAnnouncementIDs() const;
    std::set<QUuid> selectedSequenceIDs() const;
    double lengthOf(const PlaySequence& sequence);
    // The announcement's playable audio file is not in the library's Audio folder.
    bool fileMissing(const Announcement& announcement) const;
    // The search field's prompt for the list shown.
    std::string searchPrompt() const;

    // ---- delete and duplicate --------------------------------------------------------------
    void requestDelete(const std::set<QUuid>& announcements, const std::set<QUuid>& sequences);
    // The confirmation's message.
    std::string pendingDeleteMessage() const;
    void confirmDelete();
    void cancelDelete();
    void performDelete(const std::set<QUuid>& announcements, const std::set<QUuid>& sequences);
    void duplicateAnnouncement(const QUuid& id);
    void duplicateSequence(const QUuid& id);
    void newSequence();

    // ---- previews ------------------------------------------------------------------------
    void previewAnnouncement(const QUuid& id);
    void previewSequence(const QUuid& id);

    // ---- imports -------------------------------------------------------------------------
    const std::optional<std::vector<std::filesystem::path>>& pendingImport() const { return pendingImport_; }
    void chooseFiles(std::vector<std::filesystem::path> files);
    void cancelImport();
    // The chime sheet's "Import": a run of the pending files with the chosen chime.
    void importPending();
    // Dropped files: one run, no chime.
    void importDropped(std::vector<std::filesystem::path> files);
    void importFiles(std::vector<std::filesystem::path> files, std::optional<ChimeChoice> chime);
    bool importing() const;
    // "Importing 2 of 5…" while a run of several files imports, "Importing…" for one file; empty
    // between runs.
    std::string importProgressText() const;

signals:
    void changed();
    // A run finished (after its selection and message were set).
    void importRunFinished();

private:
    void followImports();
    void runFinished(const std::vector<ImportRunLine>& lines);
    void addMessage(const std::string& text);

    LibraryStore& store_;
    Defaults& defaults_;
    LibraryHost& host_;
    UndoManager* undo_;
    std::unique_ptr<LibraryImports> ownImports_;
    LibraryImports& imports_;
    std::string search_;
    std::optional<PendingDelete> pendingDelete_;
    std::optional<std::string> message_;
    std::optional<std::vector<std::filesystem::path>> pendingImport_;
};

// "Delete “<title>”?", "Delete 2 announcements?", "Delete 3 items?", "Delete 2 sequences?".
std::string deleteTitle(std::size_t announcements, std::size_t sequences, const std::string& itemTitle);
// "Import 1 file", "Import 3 files".
std::string importSheetHeading(int count);

} // namespace orvane
