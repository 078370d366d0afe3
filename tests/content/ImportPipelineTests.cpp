/*
 * Brings audio files into a library and replaces the audio of items already there, then checks the
 * row, the files in Originals and Cache, and what the store saved. The operations queue their work
 * on the fixture's ManualRunner, and nothing is finished until the test runs it; one test uses the
 * real thread pool and event loop instead. Analysis, content hash and waveform are also called
 * directly. Failures come from unreadable files, database triggers and a file size limit, and the
 * checks after them look for rows, pending changes or files that were left behind.
 */
#include "ImportPipelineFixture.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/Loudness.h"
#include "Orvane/base/Sha256.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryDeletion.h"

#include <QCoreApplication>

#include <QElapsedTimer>
#include <QThread>
#include <fstream>

#include <gmock/gmock.h>

#include <cmath>
#include <csignal>
#include <limits>
#include <regex>
#include <sys/resource.h>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using PipelineError = ImportPipeline::ImportError;
using ImportPipeline::ImportResult;

// The id in the text form that stored file names are built from.
std::string uuid(const QUuid& id)
{
    return json::uuidText(id);
}

// ---- importing files of every kind the tests can write -----------------------------------

struct ContainerCase {
    const char* name;
    const char* fileName;
    // Always lower case, whatever the case of the source's extension.
    const char* storedExtension;
    int sndfileFormat; // 0: AAC in MPEG-4, written with FFmpeg
    int rate;
    int channels;

    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // the struct's raw bytes.
    friend void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }
};

// Joins the import fixture with a parameter, so the test below runs once for each container listed
// in the instantiation.
class ImportEveryContainer : public ImportPipelineFixture, public ::testing::WithParamInterface<ContainerCase> { };

TEST_P(ImportEveryContainer, AddsARowWithItsCopyCacheAndMeasurements)
{
    const ContainerCase& c = GetParam();
    fs::create_directories(sources());
    const auto source = sources() / c.fileName;
    // One and a half seconds at the source's own rate, for example 66150 frames at 44.1 kHz, so
    // the 44.1 kHz cases also go through resampling.
    const auto frames = static_cast<std::size_t>(c.rate * 1.5);
    std::vector<std::vector<float>> channels(c.channels, test::sine(500, c.rate, frames, 0.4f));
    const std::string written = c.sndfileFormat ? test::writeWithSndfile(source, c.sndfileFormat, c.rate, channels)
                                                : test::writeM4A(source, c.rate, channels);
    ASSERT_EQ(written, "");
    const std::string bytes = bytesOf(source);

    auto outcome = importNow(source);
    ASSERT_TRUE(outcome) << outcome.error().description;
    ASSERT_EQ(outcome->kind, ImportResult::Kind::added);
    // A copy of the row's values, so the comparison after reopen() is against what the import
    // returned.
    const Announcement row = *outcome->announcement;
    const std::string id = uuid(row.id);

    // Paths and the fields of a new item.
    EXPECT_EQ(row.sourceFile, "Originals/" + id + "." + c.storedExtension);
    EXPECT_EQ(row.cacheFile, "Cache/" + id + ".caf");
    EXPECT_EQ(row.title, fs::path(c.fileName).stem().string());
    EXPECT_EQ(row.sourceDetail, c.fileName);
    EXPECT_EQ(row.sourceKindRaw, "imported");
    EXPECT_EQ(row.kindRaw, "speech");
    EXPECT_EQ(row.notes, "");
    EXPECT_EQ(row.createdAt, clock.now());
    EXPECT_EQ(row.chimeOverrideRaw, std::nullopt);
    EXPECT_EQ(row.lastPlayedAt, std::nullopt);
    EXPECT_EQ(row.quickBoardSlot, std::nullopt);
    EXPECT_EQ(row.extraGainDB, 0);
    EXPECT_EQ(row.generationData, std::nullopt);
    // The hash covers the bytes of the whole source file, not the decoded audio. This is what
    // later imports are matched by.
    EXPECT_EQ(row.contentHash, sha256Hex(sha256(bytes)));

    // The stored copy is the source, byte for byte; the source stays.
    EXPECT_EQ(bytesOf(audio() / row.sourceFile), bytes);
    EXPECT_TRUE(fs::exists(source));

    // The cache reads back as the decoded source: 48 kHz stereo float of the decoded length.
    const auto decoded = AudioFileLoader::load(source, ImportPipeline::analysisFormat());
    ASSERT_TRUE(decoded);
    const auto cache = AudioFileReader::open(audio() / row.cacheFile);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->processingFormat(), kWorkingFormat);
    auto cached = AudioFileReader::open(audio() / row.cacheFile)->readAll();
    ASSERT_TRUE(cached);
    EXPECT_EQ(*cached, decoded->buffer);

    // Counted in decoded frames at 48 kHz, so it holds for sources at another rate as well.
    EXPECT_DOUBLE_EQ(row.duration, decoded->buffer.frameLength() / 48000.0);
    EXPECT_DOUBLE_EQ(row.peakDBFS, decoded->peakDB);
    // The peak of a 0.4 sine is 20 * log10(0.4), about -7.96 dBFS. The wide tolerance leaves room
    // for what the lossy formats change.
    EXPECT_NEAR(row.peakDBFS, -8, 0.6); // 0.4 full scale
    EXPECT_DOUBLE_EQ(row.loudnessLUFS, integratedLoudness(decoded->buffer));
    // 256 points of four bytes each.
    EXPECT_EQ(row.waveform.size(), 1024);
    EXPECT_EQ(waveformSamples(row), ImportPipeline::waveform(decoded->buffer, 256));

    // The row was saved.
    reopen();
    const auto stored = store->announcementWithID(row.id);
    ASSERT_TRUE(stored);
    // Compares the row read from disk with the one from the import as a whole, so a value that is
    // set but not stored shows up here.
    EXPECT_EQ(*stored, row);
}

// The odd capitals in some names check that the stored extension is put in lower case. The m4a
// case has format 0 and so takes the FFmpeg writer in the test. The last argument makes the case's
// name part of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportEveryContainer,
    ::testing::Values(ContainerCase{"wav", "Welcome.WAV", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1},
                      ContainerCase{"flac", "Gate call.flac", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 2},
                      ContainerCase{"mp3", "Lost child.Mp3", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100,
                                    2},
                      ContainerCase{"m4a", "Last call.m4a", "m4a", 0, 48000, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- names, titles and details ----------------------------------------------------------------

TEST_F(ImportPipelineFixture, NamesTitlesAndDetailsFollowTheCallerAndTheSourceName)
{
    struct Case {
        const char* fileName;
        std::optional<std::string> title;
        SourceKind kind;
        std::optional<std::string> detail;
        const char* extension;
        const char* expectedTitle;
        const char* expectedDetail;
        const char* expectedKind;
    };
    // A name without an extension, or one that ends in a dot, is stored as .audio. A missing title
    // falls back to the name without its extension, but an empty title given by the caller stays
    // empty. A missing detail falls back to the full file name.
    const Case cases[] = {
        {"NoExtension", std::nullopt, SourceKind::imported, std::nullopt, "audio", "NoExtension", "NoExtension",
         "imported"},
        {"ends in a dot.", std::nullopt, SourceKind::imported, std::nullopt, "audio", "ends in a dot", "ends in a dot.",
         "imported"},
        {"take.Wav", "", SourceKind::recorded, "Recorded on stage", "wav", "", "Recorded on stage", "recorded"},
        {"speech.wav", "Doors open", SourceKind::generated, std::nullopt, "wav", "Doors open", "speech.wav",
         "generated"},
    };
    // The first case gets 350 Hz and each later one 50 Hz more. Equal bytes would be matched to
    // the earlier item, and the new title and detail would never be used.
    double frequency = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const auto source = writeTone(c.fileName, 0.5, 0.5f, frequency += 50); // other bytes each time
        auto outcome = importNow(source, c.title, c.kind, c.detail);
        ASSERT_TRUE(outcome) << outcome.error().description;
        const Announcement& row = *outcome->announcement;
        EXPECT_EQ(row.sourceFile, "Originals/" + uuid(row.id) + "." + c.extension);
        EXPECT_EQ(row.title, c.expectedTitle);
        EXPECT_EQ(row.sourceDetail, c.expectedDetail);
        EXPECT_EQ(row.sourceKindRaw, c.expectedKind);
        EXPECT_TRUE(fs::exists(audio() / row.sourceFile));
    }
    EXPECT_EQ(store->allAnnouncements().size(), std::size(cases));
}

// ---- the same audio -----------------------------------------------------------------------------

TEST_F(ImportPipelineFixture, TheSameBytesAreMatchedAndNothingIsWritten)
{
    const auto first = writeTone("Welcome.wav", 1);
    const auto row = importedRow(first);
    ASSERT_TRUE(row);
    // Taken after the first import, so the comparisons below show what the repeated imports alone
    // changed.
    const auto originals = filesIn("Originals");
    const auto caches = filesIn("Cache");
    const Show before = show();

    // Has the same bytes under another name and a misleading extension: the match goes by content,
    // not by name.
    const auto renamed = sources() / "Other name.flac";
    fs::copy_file(first, renamed);
    for (const auto& again : {first, renamed}) {
        SCOPED_TRACE(again.filename().string());
        // The title, kind and detail passed here are ignored for a match; the item found keeps its
        // own, as the unchanged show confirms.
        auto outcome = importNow(again, "Another title", SourceKind::recorded, "detail");
        ASSERT_TRUE(outcome) << outcome.error().description;
        EXPECT_EQ(outcome->kind, ImportResult::Kind::matched);
        EXPECT_EQ(outcome->announcement, row);
    }
    EXPECT_EQ(show(), before);
    EXPECT_FALSE(store->context().hasChanges());
    EXPECT_EQ(filesIn("Originals"), originals);
    EXPECT_EQ(filesIn("Cache"), caches);

    // The same audio in another container is other bytes: a new item.
    const auto otherContainer = writeTone("Welcome.flac", 1, 0.5f, 440, 48000, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    auto outcome = importNow(otherContainer);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, ImportResult::Kind::added);
}

TEST_F(ImportPipelineFixture, TwoImportsOfOneFileStartedTogetherGiveOneItem)
{
    const auto source = writeTone("Welcome.wav", 1);
    std::optional<Outcome> first;
    std::optional<Outcome> second;
    // Both imports are started before the runner has done anything, so no row exists yet when the
    // second one starts. Looking for a match at the start alone would add the file twice.
    startImport(first, source);
    startImport(second, source);
    runner.runAll();
    ASSERT_TRUE(first && *first);
    ASSERT_TRUE(second && *second);
    EXPECT_EQ((*first)->kind, ImportResult::Kind::added);
    EXPECT_EQ((*second)->kind, ImportResult::Kind::matched);
    EXPECT_EQ((*second)->announcement, (*first)->announcement);
    EXPECT_EQ(store->allAnnouncements().size(), 1u);
    EXPECT_EQ(filesIn("Originals").size(), 1u);
    EXPECT_EQ(filesIn("Cache").size(), 1u);
}

TEST_F(ImportPipelineFixture, ImportsOnTheThreadPoolFinishOnTheMainThreadOneAfterAnother)
{
    const auto source = writeTone("Welcome.wav", 2);
    const auto other = writeTone("Other.wav", 1, 0.5f, 660);
    // Filled by the callbacks without a lock. That works because they run on this same thread,
    // which the flag below checks.
    std::vector<Outcome> outcomes;
    const auto mainThread = QThread::currentThread();
    bool onMainThread = true;
    // The order is chosen to show that imports finish in the order they were started: Other.wav is
    // half as long as the file before it but must not overtake it, and the repeats of Welcome.wav
    // must find the row the first one added.
    for (const auto& file : {source, source, other, source})
        ImportPipeline::importAudio(file, *store, std::nullopt, SourceKind::imported, std::nullopt,
                                    [&](Outcome outcome) {
                                        onMainThread = onMainThread && QThread::currentThread() == mainThread;
                                        outcomes.push_back(std::move(outcome));
                                    },
                                    {&sharedBackgroundRunner(), &clock});
    QElapsedTimer waited;
    waited.start();
    // Results reach this thread through its event loop, so the loop has to be kept turning until
    // all four have arrived. The 60 seconds end the wait if one never does.
    while (outcomes.size() < 4 && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Has to stop the test on failure, because the checks below index into the list.
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_TRUE(onMainThread);
    std::vector<ImportResult::Kind> kinds;
    for (const auto& o : outcomes) {
        ASSERT_TRUE(o) << o.error().description;
        kinds.push_back(o->kind);
    }
    using enum ImportResult::Kind;
    EXPECT_THAT(kinds, ::testing::ElementsAre(added, matched, added, matched));
    EXPECT_EQ(outcomes[1]->announcement, outcomes[0]->announcement);
    EXPECT_EQ(outcomes[3]->announcement, outcomes[0]->announcement);
    EXPECT_EQ(store->allAnnouncements().size(), 2u);
}

// ---- files that cannot come in ------------------------------------------------------------------

TEST_F(ImportPipelineFixture, FilesThatCannotBeImportedLeaveNoRowAndNoFile)
{
    struct Case {
        const char* name;
        // A function rather than a path, so a case's file is made when its turn comes.
        std::function<fs::path()> make;
        PipelineError::Kind kind;
    };
    // The two kinds differ in how far the import got: read means that the bytes could not be had,
    // as with a missing file or a folder; load means that they were read but gave no audio.
    const Case cases[] = {
        {"zero bytes", [&] { return writeBytes("empty.wav", ""); }, PipelineError::Kind::load},
        {"not audio", [&] { return writeBytes("notes.wav", "These are the notes for the stage crew.\n"); },
         PipelineError::Kind::load},
        {"cut short",
         [&] {
             // The header of a plain PCM WAV file takes 44 bytes, so the first 40 end before any
             // sample.
             const auto whole = writeTone("whole.wav", 1);
             return writeBytes("cut.wav", bytesOf(whole).substr(0, 40));
         },
         PipelineError::Kind::load},
        {"missing", [&] { return sources() / "missing.wav"; }, PipelineError::Kind::read},
        {"a folder",
         [&] {
             fs::create_directories(sources() / "folder.wav");
             return sources() / "folder.wav";
         },
         PipelineError::Kind::read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = c.make();
        auto outcome = importNow(source);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind, c.kind);
        if (c.kind == PipelineError::Kind::load) {
            // The loader's own error, as loading the file gives it.
            const auto loaded = AudioFileLoader::load(source);
            ASSERT_FALSE(loaded);
            EXPECT_EQ(outcome.error().loadError, loaded.error());
            EXPECT_EQ(outcome.error().description, loaded.error().description());
        } else {
            // An error in reading has no loader error to compare with, but its sentence has to
            // name the file.
            EXPECT_THAT(outcome.error().description, ::testing::HasSubstr(source.filename().string()));
        }
        // Checked after each case, so a row, a pending change or a file left by one kind of
        // failure is reported under that case's name.
        EXPECT_TRUE(store->allAnnouncements().empty());
        EXPECT_FALSE(store->context().hasChanges());
        EXPECT_THAT(filesIn("Originals"), ::testing::IsEmpty());
        EXPECT_THAT(filesIn("Cache"), ::testing::IsEmpty());
    }
    EXPECT_EQ(AudioFileLoader::load(sources() / "empty.wav").error().description(), "The file contains no audio.");
}

TEST_F(ImportPipelineFixture, AStoreThatCannotSaveFailsTheImportAndKeepsNothing)
{
    const auto source = writeTone("Gate.wav", 0.5);
    {
        // The trigger belongs to the database file, so it also holds for the store's own
        // connection. It refuses the insert with a message of its own, which lets the import do
        // all its file work and fail at the last step.
        RawDatabase raw(base() / "Orvane.store");
        raw.exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON \"Announcement\" BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    }
    auto outcome = importNow(source);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, PipelineError::Kind::save);
    EXPECT_THAT(outcome.error().description, ::testing::HasSubstr("disk says no"));
    EXPECT_TRUE(store->allAnnouncements().empty());
    EXPECT_FALSE(store->context().hasChanges()) << "no row is left for a later save to store";
    // By the time the save fails, the copy and the cache may already be written, so the import has
    // to take them away again.
    EXPECT_THAT(filesIn("Originals"), ::testing::IsEmpty());
    EXPECT_THAT(filesIn("Cache"), ::testing::IsEmpty());

    // Once the store saves again, the same file comes in.
    RawDatabase(base() / "Orvane.store").exec(QStringLiteral("DROP TRIGGER refuse"));
    // Had the refused import left a row behind, this one would have something to match; it has to
    // go through as if the first had never been tried.
    EXPECT_TRUE(importNow(source));
}

// A file checked at one size and grown before it is read: only the bytes that were checked are
// hashed, copied and decoded.
TEST_F(ImportPipelineFixture, AFileGrownAfterItsCheckIsReadOnlyAsFarAsTheCheck)
{
    const auto source = writeTone("Grown.wav", 0.25);
    const std::string checked = bytesOf(source);
    {
        std::ofstream grow(source, std::ios::binary | std::ios::app);
        // Adds 1 MiB after the end of the audio data and leaves the header as it was.
        grow << std::string(1 << 20, 'x');
    }
    std::optional<Outcome> outcome;
    auto env = environment();
    // Tells the import how many bytes were checked; what lies beyond them must not be read.
    env.sourceBytes = checked.size();
    ImportPipeline::importAudio(
        source, *store, std::nullopt, SourceKind::imported, std::nullopt, [&](Outcome o) { outcome = std::move(o); },
        env);
    runner.runAll();
    ASSERT_TRUE(outcome && *outcome) << (outcome && !*outcome ? outcome->error().description : "unfinished");
    const auto& row = (*outcome)->announcement;
    EXPECT_EQ(bytesOf(audio() / row->sourceFile), checked);
    // A hash that took in the added bytes would differ here, even though the decoded audio might
    // be the same.
    EXPECT_EQ(row->contentHash, sha256Hex(sha256(checked)));
    EXPECT_NEAR(row->duration, 0.25, 1e-6);
}

TEST_F(ImportPipelineFixture, SilenceHasTheSilenceLevelsAndAFlatWaveform)
{
    const auto source = writeTone("Silence.wav", 2, 0.0f);
    const auto row = importedRow(source);
    ASSERT_TRUE(row);
    // The peak of silence is held at a finite floor, but its loudness is minus infinity. Code that
    // calculates with these values has to expect both.
    EXPECT_EQ(row->peakDBFS, -160);
    EXPECT_EQ(row->loudnessLUFS, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(waveformSamples(*row), std::vector<float>(256, 0.0f));
    reopen();
    // Minus infinity has to come back from the database as it went in, not as null or zero.
    EXPECT_EQ(store->announcementWithID(row->id)->loudnessLUFS, -std::numeric_limits<double>::infinity());
}

TEST_F(ImportPipelineFixture, AnalysisWritesOnlyANewCacheFile)
{
    const auto source = writeTone("Welcome.wav", 0.5);
    // A file that is already at the cache path must be neither overwritten nor removed when the
    // analysis fails.
    const auto taken = writeBytes("taken.caf", "someone else's file");
    struct Case {
        const char* name;
        fs::path cache;
    };
    for (const Case& c : {Case{"a file is there", taken}, Case{"no such folder", sources() / "none" / "x.caf"}}) {
        SCOPED_TRACE(c.name);
        const auto analysis = ImportPipeline::analyze(source, c.cache, "hash");
        ASSERT_FALSE(analysis);
        EXPECT_EQ(analysis.error().kind, PipelineError::Kind::write);
    }
    EXPECT_EQ(bytesOf(taken), "someone else's file");
    // A missing folder is an error and is not created on the way.
    EXPECT_FALSE(fs::exists(sources() / "none"));

    const auto analysis = ImportPipeline::analyze(source, sources() / "new.caf", "hash");
    ASSERT_TRUE(analysis) << analysis.error().description;
    // The hash is handed in by the caller and passed on unchanged; the analysis doesn't work it
    // out itself.
    EXPECT_EQ(analysis->contentHash, "hash");
    EXPECT_TRUE(fs::exists(sources() / "new.caf"));
}

// The cache file is, byte for byte, the CAF float file the sound file library writes for the
// decoded frames, its header's per-channel peaks and their frames included: peaks that rise
// piece after piece, a loudest value held for many frames (its first frame counts), a silent
// channel, a mono source on both channels.
TEST_F(ImportPipelineFixture, TheCacheFileIsTheSoundFileLibrarysFileOfTheDecodedFrames)
{
    constexpr std::size_t kFrames = 3 * 65536 + 1000; // over several of the analysis's pieces
    std::vector<float> rising(kFrames);
    std::vector<float> held(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) {
        // Grows to just under 0.9 with the sign changing at every frame, so the largest magnitude
        // keeps moving and lies near the very end.
        rising[i] = 0.9f * float(i) / kFrames * (i % 2 ? 1.0f : -1.0f);
        // Climbs in steps of 1/16 and stays at 0.5 from frame 37500 on, where 37500 / 40000 * 8 =
        // 7.5 rounds up to 8 and 8 / 16 = 0.5. The peak's frame in the header has to be this first
        // one, not one of the many equal ones after it.
        held[i] = std::min(0.5f, std::round(float(i) / 40000.0f * 8.0f) / 16.0f) * (i % 3 ? 1.0f : -1.0f);
    }
    struct Case {
        const char* name;
        std::vector<std::vector<float>> channels;
    };
    const Case cases[] = {{"rising and held", {rising, held}},
                          {"one channel silent", {held, std::vector<float>(kFrames, 0.0f)}},
                          {"mono", {held}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = sources() / (std::string(c.name) + ".wav");
        fs::create_directories(sources());
        ASSERT_EQ(test::writeWithSndfile(source, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, c.channels), "");
        const auto cache = sources() / (std::string(c.name) + ".caf");
        ASSERT_TRUE(ImportPipeline::analyze(source, cache, "hash"));

        const auto decoded = AudioFileLoader::load(source, ImportPipeline::analysisFormat());
        ASSERT_TRUE(decoded);
        // The expected file is made from the decoded channels, not the source's, so the mono case
        // is written with the two channels that decoding gives it.
        std::vector<std::vector<float>> planes;
        for (std::uint32_t k = 0; k < decoded->buffer.channelCount(); ++k)
            planes.emplace_back(decoded->buffer.channel(k).begin(), decoded->buffer.channel(k).end());
        const auto expected = sources() / (std::string(c.name) + " expected.caf");
        ASSERT_EQ(test::writeWithSndfile(expected, SF_FORMAT_CAF | SF_FORMAT_FLOAT, 48000, planes), "");
        // Compared as a plain condition: EXPECT_EQ would print both files, well over a megabyte
        // each, when they differ.
        EXPECT_TRUE(bytesOf(cache) == bytesOf(expected));
    }
}

// The disk filling up while the decoded audio is written (a file size limit, so that writes
// past it fail): an error, and no part of a cache file left behind.
TEST_F(ImportPipelineFixture, ACacheWriteThatFailsPartwayLeavesNoFile)
{
    // 3 s * 48000 frames * 2 channels * 4 bytes is 1152000 bytes, far over the limit of 256 KiB
    // set below. The source has to be written before the limit is in force.
    const auto source = writeTone("Long.wav", 3); // 3 s: over 1 MB of float samples
    const auto cache = sources() / "partial.caf";
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // A write past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write returns an error instead, and that is the case to be tested.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards.
    rlimit small = before;
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto analysis = ImportPipeline::analyze(source, cache, "hash");
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The limit and the signal's handling apply to the whole process. Both are put back before the
    // result is checked, because a failing ASSERT returns at once and would leave them set for the
    // tests that follow.
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(analysis);
    EXPECT_EQ(analysis.error().kind, PipelineError::Kind::write);
    EXPECT_THAT(analysis.error().description, ::testing::StartsWith("The decoded audio could not be saved"));
    EXPECT_FALSE(fs::exists(cache));
}

// ---- content hash ------------------------------------------------------------------------------

TEST_F(ImportPipelineFixture, ContentHashIsTheSha256OfTheBytesInAnyNumberOfChunks)
{
    // The well-known SHA-256 values of no bytes and of "abc" check the hash against fixed results;
    // the larger sizes below are compared with the one-call sha256.
    EXPECT_EQ(ImportPipeline::contentHash(writeBytes("empty", "")).value(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ImportPipeline::contentHash(writeBytes("abc", "abc")).value(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // One size ends exactly at a chunk's edge, where no part chunk follows. The other needs
    // several chunks and ends with one of 5 bytes.
    for (const std::size_t size : {ImportPipeline::kHashChunkBytes, 3 * ImportPipeline::kHashChunkBytes + 5}) {
        // The first factor alone repeats every 256 bytes; the shifted index changes the pattern
        // every 2048 bytes, so that more of the file's blocks differ from one another.
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131) ^ (i >> 11));
        const auto file = writeBytes("big", bytes);
        EXPECT_EQ(ImportPipeline::contentHash(file).value(), sha256Hex(sha256(bytes))) << size;
    }
    const auto missing = ImportPipeline::contentHash(sources() / "nothing here.wav");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, PipelineError::Kind::read);
    // Gives the file's name without its folder, followed by the system's own reason.
    EXPECT_EQ(missing.error().description,
              "The file \"nothing here.wav\" could not be read: No such file or directory.");
}

// ---- waveform ----------------------------------------------------------------------------------

AudioBuffer stereo(std::vector<float> left, std::vector<float> right)
{
    // Each vector is one whole channel, not interleaved samples. The callers pass both with the
    // same length.
    return AudioBuffer(48000, {std::move(left), std::move(right)});
}

TEST(ImportPipelineWaveform, PartitionsFramesIntoPointsOfTheLargestMagnitude)
{
    // 1000 frames in 256 points: point 0 covers frames 0-2, point 1 frames 3-6.
    std::vector<float> left(1000, 0.0f);
    std::vector<float> right(1000, 0.0f);
    // The first frame of point 1. Were the ranges one frame off, this value would show up in point
    // 0.
    left[3] = 0.25f;
    right[4] = -0.5f; // the larger magnitude, on the other channel
    right[999] = 0.125f;
    const auto points = ImportPipeline::waveform(stereo(left, right), 256);
    ASSERT_EQ(points.size(), 256u);
    EXPECT_EQ(points[0], 0.0f);
    // The larger of the two channels, without its sign: -0.5 on the right beats 0.25 on the left.
    EXPECT_EQ(points[1], 0.5f);
    EXPECT_EQ(points[2], 0.0f);
    // Point 255 starts at frame 255 * 1000 / 256 = 996 and has to reach the last frame, 999.
    EXPECT_EQ(points[255], 0.125f);
    EXPECT_EQ(std::count(points.begin(), points.end(), 0.0f), 254);
}

TEST(ImportPipelineWaveform, EdgeCases)
{
    // Fewer frames than points: each point covers at least one frame, so points repeat frames.
    const auto few = ImportPipeline::waveform(stereo({0.1f, -0.5f, 0.2f}, {0, 0, 0}), 256);
    ASSERT_EQ(few.size(), 256u);
    // Point i reads frame i * 3 / 256 in whole numbers: points 0 to 85 show frame 0, 86 to 170
    // frame 1 and 171 to 255 frame 2.
    for (std::size_t i = 0; i < few.size(); ++i)
        EXPECT_EQ(few[i], (std::vector<float>{0.1f, 0.5f, 0.2f}[i * 3 / 256])) << i;

    // Beyond full scale reads as exactly 1.
    EXPECT_EQ(ImportPipeline::waveform(stereo({1.7f, 0.5f}, {-2.0f, 0.25f}), 2), (std::vector<float>{1.0f, 0.5f}));

    // No frames, no points.
    EXPECT_EQ(ImportPipeline::waveform(AudioBuffer(kWorkingFormat, 0), 256), std::vector<float>(256, 0.0f));
    // A default-made buffer gives the same flat line as one with a format but no frames.
    EXPECT_EQ(ImportPipeline::waveform(AudioBuffer(), 4), std::vector<float>(4, 0.0f));
    EXPECT_TRUE(ImportPipeline::waveform(stereo({0.5f}, {0.5f}), 0).empty());
}

TEST(ImportPipelineWaveform, StoredAsLittleEndianFloats)
{
    const std::vector<float> points{1.0f, -2.5f, 0.0f};
    const QByteArray blob = ImportPipeline::waveformBlob(points);
    // Four bytes a point, lowest byte first. The length is passed because the data contains zero
    // bytes, at which a plain C string would end.
    EXPECT_EQ(blob, QByteArray("\x00\x00\x80\x3f\x00\x00\x20\xc0\x00\x00\x00\x00", 12));
    Announcement row;
    row.waveform = blob;
    EXPECT_EQ(waveformSamples(row), points);
}

// ---- replacement -------------------------------------------------------------------------------

class ImportPipelineReplace : public ImportPipelineFixture {
protected:
    // Starts one of the two kinds of replacement, runs the runner until nothing is left and
    // returns the result. With fromFile set, the call also changes the item's source details and
    // writes an event; without it, only the audio fields are to change.
    Replaced replaceNow(const Live<Announcement>& row, const fs::path& file, bool fromFile = false)
    {
        std::optional<Replaced> outcome;
        auto done = [&outcome](Replaced r) { outcome = std::move(r); };
        if (fromFile)
            ImportPipeline::replaceAudioFromFile(row, file, *store, done, environment());
        else
            ImportPipeline::replaceAudio(row, file, *store, done, environment());
        runner.runAll();
        EXPECT_TRUE(outcome.has_value()) << "the replacement never finished";
        return outcome.value_or(std::unexpected(PipelineError{}));
    }
    // An item with audio files, a schedule and a Quick Board button.
    Live<Announcement> scheduledItem()
    {
        auto row = addAnnouncement("Gate call", 4);
        addCue(row->id);
        // Leaves nothing pending, so a later hasChanges() speaks for the replacement alone.
        store->save();
        return row;
    }
};

TEST_F(ImportPipelineReplace, KeepsTheItemAndDeletesTheOldFilesAfterTheSave)
{
    const auto row = scheduledItem();
    // Taken by value, because the replacement changes the same row in place.
    const Announcement before = *row;
    // The capital in the extension checks that the new copy's name gets a lower-case one, as the
    // pattern below requires.
    const auto file = writeTone("New Gate.Wav", 1.25, 0.25f);

    ASSERT_TRUE(replaceNow(row, file));

    // New files named for the item, the time and a random fragment.
    const std::string stem = uuid(before.id) + "-1765800000-";
    const std::regex named("Originals/" + stem + "[0-9A-F]{8}\\.wav");
    EXPECT_TRUE(std::regex_match(row->sourceFile, named)) << row->sourceFile;
    // The cache shares its name with the new original. The stem's length plus the 8 digits cuts
    // out the id, time and fragment and leaves off .wav.
    EXPECT_EQ(row->cacheFile,
              "Cache/" + row->sourceFile.substr(std::string("Originals/").size(), stem.size() + 8) + ".caf");
    EXPECT_EQ(bytesOf(audio() / row->sourceFile), bytesOf(file));
    EXPECT_TRUE(fs::exists(audio() / row->cacheFile));
    // The old files go once the row that names the new ones has been saved.
    EXPECT_FALSE(fs::exists(audio() / before.sourceFile));
    EXPECT_FALSE(fs::exists(audio() / before.cacheFile));
    EXPECT_EQ(filesIn("Originals").size(), 1u);
    EXPECT_EQ(filesIn("Cache").size(), 1u);

    // The audio fields are new; everything else is as it was.
    EXPECT_EQ(row->contentHash, ImportPipeline::contentHash(file).value());
    EXPECT_DOUBLE_EQ(row->duration, 1.25);
    // An amplitude of 0.25 is 20 * log10(0.25), about -12.04 dBFS.
    EXPECT_NEAR(row->peakDBFS, -12.04, 0.1);
    EXPECT_EQ(row->waveform.size(), 1024);
    // The audio fields are blanked in a copy of the new row and a copy of the old one, so a single
    // comparison covers the remaining fields. A field that a replacement is meant to change has to
    // be blanked in both.
    Announcement expected = *row;
    for (auto* field : {&expected.sourceFile, &expected.cacheFile, &expected.contentHash})
        *field = "";
    expected.duration = expected.loudnessLUFS = expected.peakDBFS = 0;
    expected.waveform.clear();
    Announcement old = before;
    for (auto* field : {&old.sourceFile, &old.cacheFile, &old.contentHash})
        *field = "";
    old.duration = old.loudnessLUFS = old.peakDBFS = 0;
    old.waveform.clear();
    EXPECT_EQ(expected, old);

    // Saved; the schedule and the button still reach the item.
    reopen();
    // Read from disk again: the item kept its id, so the cue and the button on slot 4 still lead
    // to it, now with the new audio.
    EXPECT_EQ(store->announcementWithID(before.id)->sourceFile, row->sourceFile);
    EXPECT_EQ(store->cuesForAnnouncement(before.id).size(), 1u);
    EXPECT_EQ(store->announcementOnSlot(4)->id, before.id);
}

TEST_F(ImportPipelineReplace, OldFilesStayWhileTheNewPathsAreNotSaved)
{
    const auto row = scheduledItem();
    const Announcement before = *row;
    // Has to exist before the replacement, so that the message about the failed save is caught.
    LogCapture log;
    RawDatabase raw(base() / "Orvane.store");
    // Refuses updates and not inserts, because the item is already in the table and a replacement
    // changes its row.
    raw.exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON \"Announcement\" BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));

    // The replacement itself worked; the store logs its failed save.
    ASSERT_TRUE(replaceNow(row, writeTone("New.wav", 0.5)));
    EXPECT_TRUE(log.contains("Orvane store save failed: "));
    // The new paths stay pending, so a later save can still store them.
    EXPECT_TRUE(store->context().hasChanges());
    // The saved row still names these files. Without them the item would have no audio if the
    // library were opened again before a save succeeds.
    EXPECT_EQ(bytesOf(audio() / before.sourceFile), "source Gate call");
    EXPECT_EQ(bytesOf(audio() / before.cacheFile), "cache Gate call");
    // The row in memory already points to the new file, so it has to stay as well.
    EXPECT_TRUE(fs::exists(audio() / row->sourceFile));
}

TEST_F(ImportPipelineReplace, AFailedReplacementKeepsTheOldAudio)
{
    const auto row = scheduledItem();
    const Announcement before = *row;
    const auto originals = filesIn("Originals");
    const auto caches = filesIn("Cache");

    // The first file can be read but not decoded, the second can't be read at all; both have to
    // leave the row and the two folders as they were.
    for (const auto& file : {writeBytes("broken.wav", "RIFF and nothing more"), sources() / "missing.wav"}) {
        SCOPED_TRACE(file.filename().string());
        const auto outcome = replaceNow(row, file);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(*row, before);
        EXPECT_FALSE(store->context().hasChanges());
        EXPECT_EQ(filesIn("Originals"), originals);
        EXPECT_EQ(filesIn("Cache"), caches);
    }
}

TEST_F(ImportPipelineReplace, FromAFileTheItemCountsAsImportedAndTheEventIsWritten)
{
    const auto row = scheduledItem();
    // Set to something else and saved first, so the change to "imported" below can be seen.
    store->context().modify(row, [](Announcement& a) { a.sourceKindRaw = "generated"; });
    store->save();
    const auto generation = row->generationData;
    const auto file = writeTone("Chosen.wav", 0.5);

    ASSERT_TRUE(replaceNow(row, file, true));
    EXPECT_EQ(row->sourceKindRaw, "imported");
    EXPECT_EQ(row->sourceDetail, "Chosen.wav");
    // Data about an earlier generation stays with the item, even though its audio now comes from a
    // file.
    EXPECT_EQ(row->generationData, generation);
    // The new details are saved by the operation itself; the caller has no save left to do.
    EXPECT_FALSE(store->context().hasChanges());
    EXPECT_THAT(events(), ::testing::ElementsAre("Replaced audio | Gate call \u2190 Chosen.wav | ok | Operator"));

    // A failed one changes nothing and writes no event.
    ASSERT_FALSE(replaceNow(row, sources() / "missing.wav", true));
    // Still the one event from the replacement that worked.
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(ImportPipelineReplace, ProceedsWhenTheLibraryHoldsTheSameAudioElsewhere)
{
    const auto source = writeTone("Welcome.wav", 0.5);
    const auto other = importedRow(source);
    ASSERT_TRUE(other);
    const auto row = scheduledItem();

    ASSERT_TRUE(replaceNow(row, source));
    // An import of these bytes would have ended as a match. A replacement goes on, because the
    // caller chose the item that is to get the audio.
    EXPECT_EQ(row->contentHash, other->contentHash);
    // Two items with the same content still have a file each, so replacing or deleting one doesn't
    // take the other's audio away.
    EXPECT_NE(row->sourceFile, other->sourceFile);
    EXPECT_EQ(store->allAnnouncements().size(), 2u);
}

TEST_F(ImportPipelineReplace, OnlyOldFilesInsideTheAudioFolderAreDeleted)
{
    const auto row = scheduledItem();
    const auto outside = base() / "outside.wav";
    ASSERT_TRUE(writeFileAtomically(outside, "not the library's"));
    // A stored path that leads out of the Audio folder, to the file written above.
    store->context().modify(row, [](Announcement& a) { a.sourceFile = "../outside.wav"; });
    store->save();

    ASSERT_TRUE(replaceNow(row, writeTone("New.wav", 0.5)));
    // The replacement works all the same, and the file outside keeps its content although the row
    // named it as the old original.
    EXPECT_EQ(bytesOf(outside), "not the library's");
}

TEST_F(ImportPipelineReplace, AnItemDeletedMeanwhileGetsNoFiles)
{
    const auto row = scheduledItem();
    std::optional<Replaced> outcome;
    ImportPipeline::replaceAudio(
        row, writeTone("New.wav", 0.5), *store, [&](Replaced r) { outcome = std::move(r); }, environment());
    // Runs the first queued step alone, so the deletion below falls between the hash and the copy.
    ASSERT_TRUE(runner.runNext()); // the hash
    store->deleteItems({row->id}, {});
    runner.runAll(); // the copy and analysis
    ASSERT_TRUE(outcome.has_value());
    ASSERT_FALSE(*outcome);
    // A kind of its own, so a caller can tell an item that has gone from a file that failed.
    EXPECT_EQ(outcome->error().kind, PipelineError::Kind::deleted);
    // Covers both sets of files: those the deleted item had and those the replacement may have
    // begun to write.
    EXPECT_THAT(filesIn("Originals"), ::testing::IsEmpty());
    EXPECT_THAT(filesIn("Cache"), ::testing::IsEmpty());
}

} // namespace
} // namespace orvane::testing
