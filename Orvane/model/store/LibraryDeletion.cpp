/*
 * Deletes announcements and sequences from the library and puts them back. deleteItems copies each
 * row into a record before removing it and moves the audio into a trash folder of its own.
 * undoDelete takes that record, returns the files first and then inserts the rows again under
 * their old ids. The of and row functions of each record are mirror images that fill their structs
 * by position.
 */
#include "Orvane/model/store/LibraryDeletion.h"

#include "Orvane/base/Json.h"
#include "Orvane/base/Paths.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"

#include <fmt/format.h>

#include <algorithm>

namespace orvane {

namespace fs = std::filesystem;

LibraryDeletion::AnnouncementRecord LibraryDeletion::AnnouncementRecord::of(const Announcement& a)
{
    // The values go in by position, so this list must follow the field order of
    // AnnouncementRecord. Two swapped neighbours of the same type, such as title and notes, would
    // still compile.
    return {a.id,
            a.title,
            a.notes,
            a.sourceFile,
            a.cacheFile,
            a.duration,
            a.loudnessLUFS,
            a.peakDBFS,
            a.chimeOverrideRaw,
            a.createdAt,
            a.lastPlayedAt,
            a.contentHash,
            a.sourceKindRaw,
            a.sourceDetail,
            a.waveform,
            a.quickBoardSlot,
            a.extraGainDB,
            a.kindRaw,
            a.generationData};
}

Announcement LibraryDeletion::AnnouncementRecord::row() const
{
    // Here the order must be that of the fields in Announcement. A field added there needs a place
    // in the record, in of() and here, or an undo would lose it.
    return {id,
            title,
            notes,
            sourceFile,
            cacheFile,
            duration,
            loudnessLUFS,
            peakDBFS,
            chimeOverrideRaw,
            createdAt,
            lastPlayedAt,
            contentHash,
            sourceKindRaw,
            sourceDetail,
            waveform,
            quickBoardSlot,
            extraGainDB,
            kindRaw,
            generationData};
}

LibraryDeletion::SequenceRecord LibraryDeletion::SequenceRecord::of(const PlaySequence& s)
{
    return {s.id, s.title, s.notes, s.chimeRaw, s.stepsData, s.quickBoardSlot, s.createdAt, s.lastPlayedAt};
}

PlaySequence LibraryDeletion::SequenceRecord::row() const
{
    return {id, title, notes, chimeRaw, stepsData, quickBoardSlot, createdAt, lastPlayedAt};
}

LibraryDeletion::CueRecord LibraryDeletion::CueRecord::of(const Cue& c)
{
    return {c.id, c.announcementID, c.isEnabled, c.label, c.recurrenceData, c.lastFiredAt, c.createdAt};
}

Cue LibraryDeletion::CueRecord::row() const
{
    return {id, announcementID, isEnabled, label, recurrenceData, lastFiredAt, createdAt};
}

std::set<QUuid> announcementRecordIDs(const std::vector<LibraryDeletion::AnnouncementRecord>& records)
{
    std::set<QUuid> ids;
    for (const auto& r : records)
        ids.insert(r.id);
    return ids;
}

std::set<QUuid> sequenceRecordIDs(const std::vector<LibraryDeletion::SequenceRecord>& records)
{
    std::set<QUuid> ids;
    for (const auto& r : records)
        ids.insert(r.id);
    return ids;
}

namespace {

std::string joinTitles(const std::vector<std::string>& titles)
{
    std::string out;
    for (const auto& t : titles) {
        if (!out.empty())
            out += ", ";
        out += t;
    }
    return out;
}

// Moves one file within the Audio folder. Never replaces a file that is already at the
// destination, and only ever moves a regular file that lies inside the library.
bool moveAudioFile(const LibraryStore& store, std::string_view from, std::string_view to)
{
    // audioFile demands an existing regular file, so an empty or refused stored path ends here
    // with false and nothing is moved.
    const auto source = store.audioFile(from);
    if (!source)
        return false;
    const auto destination = resolveInside(store.audioFolder(), to);
    if (!destination)
        return false;
    std::error_code ec;
    // On POSIX systems a rename silently replaces a file at the destination, so the place is
    // checked first. A symbolic link there counts as taken too, even one that points nowhere.
    if (fs::exists(fs::symlink_status(*destination, ec)))
        return false;
    fs::rename(*source, *destination, ec);
    return !ec;
}

} // namespace

LibraryDeletion LibraryStore::deleteItems(const std::set<QUuid>& announcementIDs, const std::set<QUuid>& sequenceIDs)
{
    LibraryDeletion record;

    auto announcements = allAnnouncements();
    std::erase_if(announcements, [&](const auto& a) { return !announcementIDs.contains(a->id); });
    const auto sequences = allSequences();
    std::vector<Live<PlaySequence>> doomed;
    for (const auto& s : sequences)
        if (sequenceIDs.contains(s->id))
            doomed.push_back(s);

    // Cues are looked up only for ids whose rows were found. Ids in the arguments that match
    // nothing are ignored.
    std::vector<QUuid> played;
    for (const auto& a : announcements)
        played.push_back(a->id);
    for (const auto& s : doomed)
        played.push_back(s->id);
    for (const auto& cue : cuesForAnnouncements(played)) {
        record.cues.push_back(LibraryDeletion::CueRecord::of(*cue));
        context_->remove(cue);
    }

    for (const auto& s : allSequences()) {
        if (sequenceIDs.contains(s->id))
            continue;
        // Steps are filtered on a decoded copy of the list. A sequence that loses none is not
        // rewritten and gets no entry in stepsBefore, so an undo won't touch it.
        auto list = steps(*s);
        const auto removed =
            std::erase_if(list, [&](const SequenceStep& st) { return announcementIDs.contains(st.announcementID); });
        if (removed == 0)
            continue;
        // The old bytes must be kept before setSteps replaces them; encoding the list again might
        // not give the same bytes.
        record.stepsBefore[s->id] = s->stepsData;
        setSteps(*context_, s, list);
    }

    // A new folder for each delete keeps files of the same name from different deletes apart.
    const std::string trashName = "Trash/" + json::uuidText(QUuid::createUuid());
    std::error_code ec;
    // An error here is not reported: the moves below then fail, the files stay where they are and
    // the rows are still deleted.
    fs::create_directories(audioFolder() / trashName, ec);

    std::vector<std::string> titles;
    for (const auto& a : announcements) {
        record.announcements.push_back(LibraryDeletion::AnnouncementRecord::of(*a));
        titles.push_back(a->title);
        for (const std::string* stored : {&a->sourceFile, &a->cacheFile}) {
            std::string flat = *stored;
            // Slashes become underscores, so "Cache/a.wav" is parked as "Cache_a.wav". No
            // subfolders are needed in the trash, and "Originals/a.wav" does not collide with it.
            std::replace(flat.begin(), flat.end(), '/', '_');
            const std::string parkedPath = trashName + "/" + flat;
            // Only moves that succeeded are recorded, so undoDelete never looks for a file that
            // wasn't parked.
            if (moveAudioFile(*this, *stored, parkedPath))
                record.parked.emplace_back(*stored, parkedPath);
        }
        context_->remove(a);
    }
    for (const auto& s : doomed) {
        record.sequences.push_back(LibraryDeletion::SequenceRecord::of(*s));
        titles.push_back(s->title);
        context_->remove(s);
    }
    save();

    // The event is logged after the delete has been saved. Its count takes in announcements and
    // sequences, but not the cues removed with them.
    logSystemEvent(fmt::format("Deleted {} from the Library", announcements.size() + doomed.size()),
                   SystemEventOutcome::ok, "Operator", joinTitles(titles));
    save();
    return record;
}

void LibraryStore::undoDelete(const LibraryDeletion& record)
{
    for (const auto& [stored, parkedPath] : record.parked) {
        // Only files that this library's trash holds go back.
        if (parkedPath.starts_with("Trash/"))
            (void)moveAudioFile(*this, parkedPath, stored);
    }
    std::vector<std::string> titles;
    for (const auto& a : record.announcements) {
        context_->insert(a.row());
        titles.push_back(a.title);
    }
    for (const auto& s : record.sequences) {
        context_->insert(s.row());
        titles.push_back(s.title);
    }
    for (const auto& [id, bytes] : record.stepsBefore) {
        // A sequence that was deleted in the meantime is skipped. One that still exists gets its
        // old steps back whole, replacing any edits made to them since the delete.
        if (auto s = sequenceWithID(id))
            context_->modify(s, [&](PlaySequence& row) { row.stepsData = bytes; });
    }
    for (const auto& c : record.cues)
        context_->insert(c.row());
    save();

    logSystemEvent("Undid a delete in the Library", SystemEventOutcome::ok, "Operator", joinTitles(titles));
    save();
}

} // namespace orvane
