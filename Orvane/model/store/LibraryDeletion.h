#pragma once
// What one delete of library items removed, kept (in memory only, by the undo action) so that
// LibraryStore::undoDelete can put all of it back with the same ids and the same bytes.
// Each record copies the raw stored attributes of one row, decodable or not.

#include "Orvane/model/store/Schema.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

struct Announcement;
struct Cue;
struct PlaySequence;

struct LibraryDeletion {
    struct AnnouncementRecord {
        QUuid id;
        std::string title;
        std::string notes;
        std::string sourceFile;
        std::string cacheFile;
        double duration = 0;
        double loudnessLUFS = 0;
        double peakDBFS = 0;
        std::optional<std::string> chimeOverrideRaw;
        TimePoint createdAt;
        std::optional<TimePoint> lastPlayedAt;
        std::string contentHash;
        std::string sourceKindRaw;
        std::string sourceDetail;
        QByteArray waveform;
        std::optional<std::int64_t> quickBoardSlot;
        double extraGainDB = 0;
        std::string kindRaw;
        std::optional<QByteArray> generationData;

        static AnnouncementRecord of(const Announcement& row);
        Announcement row() const;
    };

    struct SequenceRecord {
        QUuid id;
        std::string title;
        std::string notes;
        std::optional<std::string> chimeRaw;
        QByteArray stepsData;
        std::optional<std::int64_t> quickBoardSlot;
        TimePoint createdAt;
        std::optional<TimePoint> lastPlayedAt;

        static SequenceRecord of(const PlaySequence& row);
        PlaySequence row() const;
    };

    struct CueRecord {
        QUuid id;
        QUuid announcementID;
        bool isEnabled = true;
        std::optional<std::string> label;
        QByteArray recurrenceData;
        std::optional<TimePoint> lastFiredAt;
        TimePoint createdAt;

        static CueRecord of(const Cue& row);
        Cue row() const;
    };

    std::vector<AnnouncementRecord> announcements; // in the order deleted
    std::vector<SequenceRecord> sequences;
    std::vector<CueRecord> cues;
    // Sequences that stayed but lost steps: their stepsData exactly as before the delete.
    std::map<QUuid, QByteArray> stepsBefore;
    // Audio moved into the trash: (stored path, trash path), both relative to the Audio folder.
    std::vector<std::pair<std::string, std::string>> parked;
};

// The ids to give a new delete that redoes the one recorded.
std::set<QUuid> announcementRecordIDs(const std::vector<LibraryDeletion::AnnouncementRecord>& records);
std::set<QUuid> sequenceRecordIDs(const std::vector<LibraryDeletion::SequenceRecord>& records);

} // namespace orvane
