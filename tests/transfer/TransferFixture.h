/*
 * Gives transfer tests real stores under one temporary folder and whatever an import needs
 * besides. A test opens a store with openLibrary(), fills it with fillShow(), whose records carry
 * repeatable ids from fixedId(), and runs import() on an export folder. import() hands importShow
 * the fixture's clock, calendar and services(), whose audio step is importByCopy(). Devices and
 * log lines are shared through members of the fixture, so a test sets devices before the import
 * and reads logLines after it.
 */
#pragma once
// Two real libraries (SQLite store files in a temporary folder) on a fake clock, tone files
// decoded by FFmpeg, and an audio importer with the pipeline's shape: it decodes the file,
// matches it by content hash or copies it into Audio/Originals and adds the announcement.

#include "audio/AudioTestSupport.h"
#include "model/StoreTestSupport.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/base/Json.h"
#include "Orvane/base/Sha256.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/model/sound/ZoneSound.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/GenerationRecipe.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/transfer/ShowImport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace orvane::transfer::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using orvane::testing::ensureCoreApplication;

// 2025-06-14 09:40:00 UTC, a Saturday.
inline const TimePoint kNow = TimePoint(std::chrono::seconds(1749894000));

inline QUuid fixedId(int n)
{
    // The number is written in hexadecimal at both ends: fixedId(30) is
    // {0000001E-0000-4000-8000-00000000001E}. Different numbers from 0 up therefore give different
    // ids, and the same number gives the same id in every run.
    return QUuid(QString::asprintf("{%08X-0000-4000-8000-%012X}", n, n));
}

// Every file under a folder with its bytes, for before/after comparisons.
inline std::map<std::string, std::string> folderSnapshot(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    // A folder that does not exist gives an empty map, the same result as an empty folder, so a
    // comparison of snapshots cannot tell these two apart.
    if (!fs::exists(folder, ec))
        return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        const std::string rel = fs::relative(entry.path(), folder).string();
        // An entry that is not a regular file gets a marker in place of bytes, so a folder that
        // was added or removed also changes the snapshot. A file that cannot be read keeps its key
        // for the same reason.
        if (entry.is_regular_file())
            out[rel] = readWholeFile(entry.path()).value_or("<unreadable>");
        else
            out[rel] = "<folder>";
    }
    return out;
}

// A 0.2 s tone at the frequency, 48 kHz stereo 16-bit WAV.
inline void writeTone(const fs::path& file, double frequency)
{
    fs::create_directories(file.parent_path());
    // 9600 samples at 48000 per second make the 0.2 s; the same samples go to both channels.
    auto tone = orvane::test::sine(frequency, 48000, 9600, 0.25f);
    // ASSERT_EQ returns from this helper only, so after a failed write the caller still runs on
    // with the test marked as failed.
    ASSERT_EQ(orvane::test::writeWithSndfile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, {tone, tone}), "");
}

// The importer the tests hand to importShow, in the shape of the audio import pipeline.
inline std::expected<ImportedAudio, std::string> importByCopy(const fs::path& file, LibraryStore& store,
                                                              const std::string& title, SourceKind source,
                                                              const std::string& detail)
{
    auto bytes = readWholeFile(file);
    if (!bytes)
        return std::unexpected(bytes.error());
    // Decoding comes before the hash lookup, so a file that cannot be decoded is refused even when
    // its bytes are already known. The decoded sound itself is dropped.
    if (!AudioFileLoader::load(file))
        return std::unexpected("The audio can't be decoded.");
    const std::string hash = sha256Hex(sha256(*bytes));
    // The hash covers the bytes of the file, not its sound. On a match nothing is written, and
    // title, source and detail are ignored in favour of the known announcement.
    if (auto known = store.announcementWithContentHash(hash))
        return ImportedAudio{ImportedAudio::Outcome::matched, known->id};
    Announcement a;
    a.id = QUuid::createUuid();
    a.title = title;
    // The name comes from the new random id and not from the title, so two imports with one title
    // do not collide. Only the extension of the given file is kept.
    a.sourceFile = "Originals/" + json::uuidText(a.id) + file.extension().string();
    a.cacheFile = "Cache/" + json::uuidText(a.id) + ".caf";
    a.contentHash = hash;
    a.sourceKindRaw = std::string(rawValue(source));
    a.sourceDetail = detail;
    a.createdAt = kNow;
    // The file is written before the record is inserted, so a failed write returns its error and
    // leaves no announcement that points at a missing file.
    if (auto written = writeFileAtomically(store.audioFolder() / a.sourceFile, *bytes); !written)
        return std::unexpected(written.error());
    // The id is copied out first because the next line moves the announcement away.
    const QUuid id = a.id;
    store.context().insert(std::move(a));
    store.save();
    return ImportedAudio{ImportedAudio::Outcome::added, id};
}

// A small show with fixed ids: four announcements (one without its audio file, one with an
// emergency chime), one sequence, four schedules, two zones, a Quick Board zone choice and a
// custom chime.
inline void fillShow(LibraryStore& store)
{
    auto& context = store.context();
    // Builds an announcement and its tone file but does not insert it, so the caller can still
    // change fields. A tone of 0 writes no file, which is how announcement 3 comes to lack its
    // audio.
    auto add = [&](int n, std::string title, std::string file, double tone) {
        Announcement a;
        a.id = fixedId(n);
        a.title = std::move(title);
        a.sourceFile = std::move(file);
        a.cacheFile = "Cache/" + std::to_string(n) + ".caf";
        // Not a SHA-256 text, so importByCopy() cannot match a file to these announcements by its
        // hash.
        a.contentHash = "hash-" + std::to_string(n);
        a.sourceKindRaw = "imported";
        a.sourceDetail = "take " + std::to_string(n) + ".wav";
        a.createdAt = kNow - 1h;
        if (tone > 0)
            writeTone(store.audioFolder() / a.sourceFile, tone);
        return a;
    };
    Announcement doors = add(1, "Gate/Doors open", "Originals/A1.wav", 440);
    doors.notes = "Doors at 18:00";
    doors.extraGainDB = 1.5;
    doors.quickBoardSlot = 3;
    context.insert(doors);
    Announcement last = add(2, "Last call", "Originals/A2.wav", 660);
    last.chimeOverrideRaw = "custom:Chimes/ding.wav";
    last.kindRaw = "music";
    last.sourceKindRaw = "generated";
    setGeneration(last, GenerationRecipe{"Last call", "system", "v1", "Vera", 0.55f});
    context.insert(last);
    context.insert(add(3, "Missing audio", "Originals/none.wav", 0));
    // The source name has no extension although the file holds WAV data, which covers names that
    // end without one.
    Announcement evacuate = add(4, "Evacuate", "Originals/A4", 880);
    evacuate.chimeOverrideRaw = "builtin:attention8";
    context.insert(evacuate);

    // The steps refer to announcements 1, 3 and 2 in that order, so the sequence also contains the
    // announcement without audio and does not follow the order of the ids.
    SequenceStep s1{fixedId(11), fixedId(1), StepStart::afterPrevious(0.5), std::nullopt, 0};
    SequenceStep s2{fixedId(12), fixedId(3), StepStart::crossfade(1), std::nullopt, 0};
    SequenceStep s3{fixedId(13), fixedId(2), StepStart::waitForGo(), "none", -2};
    context.insert(PlaySequence::make(fixedId(10), "Opening", "Before the doors", "builtin:singleBell", {s1, s2, s3}, 5,
                                      kNow - 1h));

    auto profile = store.currentProfile();
    context.modify(profile, [](OutputProfile& p) {
        p.chimeRaw = "builtin:twoTone";
        p.preRollGapMS = 600;
        p.presetName = "Speech";
        p.isolationRaw = "routing";
        p.lockdownSilenceMac = true;
        setProcessing(p, ProcessingChain::flat());
    });
    // Both zones sit on the device usb-1 with separate channels, 0 and 1 for Stage and 2 for Bar.
    // Only Bar is given a sound of its own.
    ZoneOutput stage{fixedId(20), profile->id, "Stage", "usb-1", "USB Box", {0, 1}, 0, std::nullopt};
    ZoneOutput bar{fixedId(21), profile->id, "Bar", "usb-1", "USB Box", {2}, 1, std::nullopt};
    ZoneSound quieter;
    quieter.levelDB = -3;
    setSound(bar, quieter);
    context.insert(stage);
    context.insert(bar);

    // In Europe/Berlin, the zone of the fixture's calendar, this is midnight at the start of 14
    // June, because summer time is two hours ahead of UTC.
    const auto start = TimePoint(std::chrono::seconds(1749852000)); // 2025-06-13 22:00 UTC
    auto cue = [&](int n, const QUuid& target, const Recurrence& rule, std::optional<std::string> label) {
        // Each cue is created n minutes after kNow - 1h, so cue 30 dates from 09:10 UTC and cue 33
        // from 09:13. Creation times are distinct and follow the ids.
        Cue c = Cue::make(target, rule, std::move(label), kNow - 1h + std::chrono::minutes(n));
        c.id = fixedId(n);
        return c;
    };
    Cue doorsCue = cue(30, fixedId(1), Recurrence::daily(TimeOfDay{18, 0}, start, start + 48h), "Doors");
    context.insert(doorsCue);
    Cue opening = cue(31, fixedId(10), Recurrence::once(kNow + 34h), std::nullopt);
    opening.isEnabled = false;
    context.insert(opening);
    context.insert(cue(32, fixedId(4), Recurrence::weekly({1, 7}, TimeOfDay{9, 0}, start), "Drill"));
    context.insert(cue(33, fixedId(3), Recurrence::once(kNow + 2h), std::nullopt));
    store.save();
    store.setZoneTarget({fixedId(21)}, ZoneTargetKind::cue, json::uuidText(fixedId(30)));
    // Slot 3 is the one that announcement 1 occupies. Id 99 belongs to no zone inserted here, so
    // the choice holds one real zone and one unknown id.
    store.setZoneTarget({fixedId(21), fixedId(99)}, ZoneTargetKind::slot, "3");
    writeTone(store.chimesFolder() / "ding.wav", 1000);
}

class TransferFixture : public ::testing::Test {
protected:
    TransferFixture() { ensureCoreApplication(); }

    // The same name leads to the same folder, so a test can close a store and open it again. On
    // failure the test is marked as failed and null comes back, which the caller has to check.
    std::unique_ptr<LibraryStore> openLibrary(const std::string& name)
    {
        auto opened = LibraryStore::open(root() / name, false, clock);
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
        return opened ? std::move(*opened) : nullptr;
    }
    fs::path root() const { return fs::path(dir.path().toStdString()); }

    // The callbacks capture this fixture, so they must not be called after it is gone. Devices are
    // read at the moment of the call, not when the services are made.
    ImportServices services()
    {
        ImportServices s;
        s.importAudio = [](const fs::path& file, std::uintmax_t, LibraryStore& store, const std::string& title,
                           SourceKind source, const std::string& detail, Completion<ImportedAudioResult> done) {
            done(importByCopy(file, store, title, source, detail));
        };
        s.outputDevices = [this] { return devices; };
        s.log = [this](const std::string& line) { logLines.push_back(line); };
        return s;
    }

    // The importer above answers at once, so the import is through when importShow returns.
    ImportOutcome import(const fs::path& folder, const TransferManifest& manifest, LibraryStore& store,
                         const Options& options = {})
    {
        std::optional<ImportOutcome> outcome;
        // The callback writes to a local variable by reference, which holds only because it runs
        // before this method returns.
        importShow(folder, manifest, store, options, clock.now(), calendar, services(),
                   [&](ImportOutcome o) { outcome = std::move(o); });
        EXPECT_TRUE(outcome.has_value()) << "the import did not finish at once";
        // The error here just gives the method something to return once the expectation above has
        // failed.
        return outcome.value_or(std::unexpected(TransferError::notAnExport()));
    }

    QTemporaryDir dir;
    FakeClock clock{kNow};
    Calendar calendar{"Europe/Berlin", "en_US"};
    // Empty unless a test fills it, so by default the import finds no output device, not even the
    // usb-1 of fillShow().
    std::vector<AudioDevice> devices;
    std::vector<std::string> logLines;
};

} // namespace orvane::transfer::testing
