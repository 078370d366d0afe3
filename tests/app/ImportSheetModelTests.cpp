/*
 * Checks the step that turns a read export into an import: static helpers that choose a target
 * date and word the shift, then a model that runs against a recording host. The helpers need only
 * a manifest built in memory. The tests that run an import first make an export folder on disk,
 * read its manifest into a pending import and set options or a target. They look at the result,
 * the store and the host's records as soon as runImport returns, so the work must be finished by
 * then.
 */
#include "app/ShellTestSupport.h"

#include "Orvane/app/ImportSheetModel.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/transfer/ExportFolder.h"

#include <gtest/gtest.h>

namespace orvane::shelltest {
namespace {

using namespace std::chrono_literals;

const Calendar kBerlin("Europe/Berlin", "en_US");

// The calendar's answer is dereferenced unchecked, so pass only a day and time that it can resolve
// in this zone.
TimePoint berlin(int y, int m, int d, int h, int min)
{
    return *kBerlin.instantOf(CalendarDay{y, m, d}, h, min);
}

// Holds at most one cue, a single occurrence at the given time; without a time the cue list stays
// empty. The export date is fixed because the counts line prints it.
TransferManifest withFirstSchedule(std::optional<TimePoint> at)
{
    TransferManifest m;
    m.exportedAt = berlin(2024, 6, 1, 12, 0);
    if (at)
        m.cues.push_back(
            TransferManifest::CueEntry{QUuid::createUuid(), std::nullopt, true, Recurrence::once(*at), {}});
    return m;
}

struct ProposeCase {
    const char* name;
    TimePoint first;
    TimePoint now;
    TimePoint proposed;
};

class Proposals : public ::testing::TestWithParam<ProposeCase> { };

TEST_P(Proposals, MoveInStepsOf52WeeksToTodayOrLater)
{
    EXPECT_EQ(ImportSheetModel::proposeTarget(withFirstSchedule(GetParam().first), GetParam().now, kBerlin),
              GetParam().proposed);
}

// Steps of 52 weeks are 364 days, so the weekday and the clock time stay while the date slips
// back. June 15, 2024 becomes June 14, 2025, still before March 1, 2026, and then June 13, 2026.
// The comparison is by day, not by instant: 8:00 stays although it is already 15:00 that day,
// while 23:00 of the day before moves on.
INSTANTIATE_TEST_SUITE_P(Sheet, Proposals,
                         ::testing::Values(ProposeCase{"TwoStepsToJune", berlin(2024, 6, 15, 10, 0),
                                                       berlin(2026, 3, 1, 9, 0), berlin(2026, 6, 13, 10, 0)},
                                           ProposeCase{"TodayEarlierStays", berlin(2026, 3, 1, 8, 0),
                                                       berlin(2026, 3, 1, 15, 0), berlin(2026, 3, 1, 8, 0)},
                                           ProposeCase{"YesterdayMovesAYear", berlin(2026, 2, 28, 23, 0),
                                                       berlin(2026, 3, 1, 15, 0), berlin(2027, 2, 27, 23, 0)},
                                           ProposeCase{"FutureStays", berlin(2026, 9, 1, 8, 0),
                                                       berlin(2026, 3, 1, 15, 0), berlin(2026, 9, 1, 8, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImportSheetTexts, ShiftSummaryAndCountsLine)
{
    const auto manifest = withFirstSchedule(berlin(2026, 6, 13, 10, 0));
    // The target lies 23 hours after the first cue, which makes zero weeks.
    EXPECT_EQ(ImportSheetModel::shiftSummary(manifest, berlin(2026, 6, 14, 9, 0), kBerlin), "Not moved");
    EXPECT_EQ(ImportSheetModel::shiftSummary(withFirstSchedule(std::nullopt), berlin(2030, 1, 1, 0, 0), kBerlin),
              "Not moved");
    // From 10:00 to 9:00 a week later is an hour short of seven full days and still counts as one
    // week, so elapsed time must not simply be cut down to whole weeks.
    EXPECT_EQ(ImportSheetModel::shiftSummary(manifest, berlin(2026, 6, 20, 9, 0), kBerlin),
              "1 weeks \u00B7 Sat, Jun 13, 2026 \u2192 Sat, Jun 20, 2026");
    EXPECT_EQ(ImportSheetModel::shiftSummary(manifest, berlin(2026, 5, 30, 9, 0), kBerlin),
              "-2 weeks \u00B7 Sat, Jun 13, 2026 \u2192 Sat, May 30, 2026");
    EXPECT_EQ(ImportSheetModel::countsLine(manifest, kBerlin),
              "0 announcements \u00B7 0 sequences \u00B7 1 schedules \u00B7 exported Jun 1, 2024");
}

class ImportSheet : public ::testing::Test {
protected:
    // The host's folder comes from root(), which reads dir, so dir has to stay declared before
    // host.
    ImportSheet() : host(root() / "target") { }
    fs::path root() const { return fs::path(dir.path().toStdString()); }
    PendingImport pendingFor(const fs::path& folder)
    {
        auto manifest = transfer::readExportFolder(folder);
        EXPECT_TRUE(manifest);
        return PendingImport{QUuid::createUuid(), folder, *manifest};
    }

    QTemporaryDir dir;
    RecordingHost host;
};

TEST_F(ImportSheet, RowsFollowTheManifestAndTheToggles)
{
    // The folder is never created here: the title needs only the last part of its path.
    ImportSheetModel model(host, PendingImport{QUuid::createUuid(), root() / "Show", withFirstSchedule(std::nullopt)});
    EXPECT_EQ(model.title(), "Import Show");
    EXPECT_FALSE(model.showsDateRows());
    EXPECT_FALSE(model.canImportProfile());
    model.setImportProfile(true);
    // The manifest carries no profile, so switching the option on has no effect.
    EXPECT_FALSE(model.options().importProfile);

    ImportSheetModel dated(host, PendingImport{QUuid::createUuid(), root() / "Show", withFirstSchedule(kNow)});
    EXPECT_TRUE(dated.showsDateRows());
    // The date rows need both a scheduled cue in the manifest and the import of cues switched on.
    dated.setImportCues(false);
    EXPECT_FALSE(dated.showsDateRows());
    EXPECT_EQ(ImportSheetModel::defaultOptions().skipFinishedCues, true);
    EXPECT_EQ(ImportSheetModel::defaultOptions().importProfile, false);
}

TEST_F(ImportSheet, RunImportMovesByWholeWeeksLogsAndShowsTheResult)
{
    const fs::path folder = makeExport(root() / "made", berlin(2026, 3, 2, 9, 0));
    ImportSheetModel model(host, pendingFor(folder));
    model.propose();
    EXPECT_EQ(model.target(), berlin(2026, 3, 2, 9, 0));
    // The target is 14 days and 3 hours after the first cue. Only the two whole weeks are applied,
    // so the cue checked below lands on March 16 at its own 9:00 and not at 12:00.
    model.setTarget(berlin(2026, 3, 16, 12, 0));
    // The middle dot takes two bytes in UTF-8, so ten bytes cover the eight characters before it
    // and the dot.
    EXPECT_EQ(model.shiftSummary().substr(0, 10), "2 weeks \u00B7");
    model.runImport();
    ASSERT_TRUE(model.result());
    EXPECT_FALSE(model.working());
    EXPECT_EQ(model.result()->imported, 2);
    EXPECT_EQ(model.resultSymbol(), "checkmark.circle");
    auto cues = host.store().allCues();
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(recurrence(*cues[0]), Recurrence::once(berlin(2026, 3, 16, 9, 0)));
    auto events = host.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->title, "Imported schedule and library");
    EXPECT_EQ(events[0]->detail, model.result()->text());
    EXPECT_EQ(host.profileApplied, 0);
    // A second press does nothing.
    model.runImport();
    EXPECT_EQ(host.events().size(), 1u);
}

TEST_F(ImportSheet, ImportedSoundSettingsReachTheRunningServicesAndZones)
{
    const fs::path folder = makeExport(root() / "made", berlin(2026, 3, 2, 9, 0), true);
    ImportSheetModel model(host, pendingFor(folder));
    ASSERT_TRUE(model.canImportProfile());
    model.setImportProfile(true);
    model.runImport();
    ASSERT_TRUE(model.result());
    EXPECT_TRUE(model.result()->profile);
    EXPECT_EQ(host.profileApplied, 1);
    EXPECT_EQ(host.zonesReloaded, 1);
}

TEST_F(ImportSheet, AFailedItemShowsTheWarningSymbol)
{
    const fs::path folder = makeExport(root() / "made", berlin(2026, 3, 2, 9, 0));
    auto pending = pendingFor(folder);
    // The sound is removed only after the manifest was read, so the item is still listed and its
    // import fails. The run still ends with a result that holds the failure.
    fs::remove(folder / pending.manifest.items[0].file);
    ImportSheetModel model(host, pending);
    model.runImport();
    ASSERT_TRUE(model.result());
    EXPECT_EQ(model.result()->failed.size(), 1u);
    EXPECT_EQ(model.resultSymbol(), "exclamationmark.triangle");
}

} // namespace
} // namespace orvane::shelltest
