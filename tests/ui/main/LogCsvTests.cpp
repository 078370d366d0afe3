// The log's CSV text to the byte, and its export: the rows shown, oldest first, written whole
// or not at all, with a failed write reported.

#include "LogTestSupport.h"

#include "Orvane/app/AppLog.h"
#include "Orvane/ui/main/LogCsv.h"
#include "Orvane/ui/main/LogPageModel.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Builds a row with a fresh id and just the fields the CSV prints, plus the parent. Passing a
// parent is what makes the expected text carry the arrow before the event name.
LogRow row(TimePoint at, std::string event, std::string trigger, std::string outcome, std::string detail,
           std::optional<QUuid> parent = std::nullopt)
{
    LogRow r;
    r.id = QUuid::createUuid();
    r.at = at;
    r.event = std::move(event);
    r.trigger = std::move(trigger);
    r.outcome = std::move(outcome);
    r.detail = std::move(detail);
    r.parentID = parent;
    return r;
}

// Stands in for the save dialog and the alert box, recording what the export asks and reports so
// the tests can count and read it.
struct FakeDialogs final : LogExportDialogs {
    // Empty plays a cancelled dialog. The value stays set between calls, so one path serves
    // several exports in a row.
    std::optional<std::filesystem::path> answer;
    QStringList asked;
    QStringList alerts;
    std::optional<std::filesystem::path> askSaveFile(const QString& suggestedName) override
    {
        asked << suggestedName;
        return answer;
    }
    void showAlert(const QString& title, const QString& message) override { alerts << title + ": " + message; }
};

// 2026-06-13 19:05:09 UTC (15:05:09 in New York, daylight time).
const TimePoint kAt = TimePoint(std::chrono::seconds(1781377509));

} // namespace

TEST(LogCsv, GoldenText)
{
    // No row in the list has this id: the arrow depends on the row's own parentID, not on its
    // parent being among the rows.
    const QUuid sequence = QUuid::createUuid();
    // The rows cover an empty detail, quotes, a comma, the three kinds of line break, and outer
    // spaces. Quotes, commas and breaks force quoting; spaces alone do not, and they are kept.
    const std::vector<LogRow> rows{
        row(kAt + std::chrono::milliseconds(900), "Doors open", "Schedule", "played", ""),
        row(kAt + std::chrono::seconds(1), "Step \"one\"", "Quick Board 3", "skipped \u00B7 late", "late, by 2 s",
            sequence),
        row(kAt + std::chrono::seconds(2), "Go Live", "Operator", "failed", "line 1\nline 2\rline 3\r\nend"),
        row(kAt + std::chrono::seconds(3), " spaced ", "Remote", "ok", "plain"),
    };
    // The first row lies at 15:05:09.900 and prints as 15:05:09, so fractions are cut and not
    // rounded. Inner quotes are doubled, and line breaks inside a field stay exactly as stored,
    // while rows end in a plain newline.
    const std::string expected = "Time,Event,Trigger,Outcome,Detail\n"
                                 "2026-06-13T15:05:09-04:00,Doors open,Schedule,played,\n"
                                 "2026-06-13T15:05:10-04:00,\"\u21B3 Step \"\"one\"\"\",Quick Board 3,"
                                 "skipped \u00B7 late,\"late, by 2 s\"\n"
                                 "2026-06-13T15:05:11-04:00,Go Live,Operator,failed,\"line 1\nline 2\rline 3\r\nend\"\n"
                                 "2026-06-13T15:05:12-04:00, spaced ,Remote,ok,plain\n";
    EXPECT_EQ(LogCsv::csvText(rows, QTimeZone("America/New_York")), expected);
    // With no rows the text is still the header line with its newline, never an empty string.
    EXPECT_EQ(LogCsv::csvText({}, QTimeZone("America/New_York")), "Time,Event,Trigger,Outcome,Detail\n");

    struct Case {
        const char* zone;
        const char* text;
    };
    // UTC is written as Z rather than +00:00. Etc/GMT+5 has the inverted sign of those zone names
    // and lies five hours behind UTC. Kolkata moves the date too: 19:05:09 plus 5:30 is 00:35:09
    // on the 14th.
    for (const Case& c :
         {Case{"UTC", "2026-06-13T19:05:09Z"}, Case{"Etc/GMT+5", "2026-06-13T14:05:09-05:00"},
          Case{"Asia/Kolkata", "2026-06-14T00:35:09+05:30"}, Case{"America/New_York", "2026-06-13T15:05:09-04:00"}}) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(LogCsv::internetDateTime(kAt, QTimeZone(c.zone)), c.text);
    }
    // Winter in New York: the offset follows the date.
    EXPECT_EQ(LogCsv::internetDateTime(kAt - std::chrono::days(180), QTimeZone("America/New_York")),
              "2025-12-15T14:05:09-05:00");
}

class LogExportTest : public LogStoreFixture {
protected:
    std::filesystem::path out() const { return folder.path() / "out.csv"; }
};

TEST_F(LogExportTest, WritesTheRowsShownOldestFirstUnderTheDaysName)
{
    // The page opens on the clock's day, which also gives the suggested file name, so the clock is
    // set before the page is built.
    clock.set(june13(20, 0));
    const QUuid sequence = logPlay(june13(10, 0), "Welcome sequence", "played");
    logPlay(june13(10, 0, 5), "step 1", "played", sequence);
    logSystem(june13(10, 0, 7), "Mic on", "ok", "Operator");
    logPlay(june13(10, 0, 9), "step 2", "played", sequence);
    logPlay(june13(11, 0), "Raffle", "failedFileMissing", std::nullopt, "file gone");
    logSystem(june13(12, 0), "Mic failed", "failed", "Operator", "no input");
    LogPageModel page(*store, ny, clock);
    page.setExportTimeZone(QTimeZone("America/New_York"));
    FakeDialogs dialogs;
    dialogs.answer = out();
    page.exportCSV(dialogs);
    // Stops here if the dialog was not asked exactly once, before the file it leads to is read.
    ASSERT_EQ(dialogs.asked, QStringList{"Orvane log 2026-06-13.csv"});
    // The file follows time alone: "Mic on" at 10:00:07 stands between step 1 and step 2, although
    // the page's own list nests both steps under their sequence.
    EXPECT_EQ(readWholeFile(out()).value_or(""),
              "Time,Event,Trigger,Outcome,Detail\n"
              "2026-06-13T10:00:00-04:00,Welcome sequence,Schedule,played,\n"
              "2026-06-13T10:00:05-04:00,\u21B3 step 1,Schedule,played,\n"
              "2026-06-13T10:00:07-04:00,Mic on,Operator,ok,\n"
              "2026-06-13T10:00:09-04:00,\u21B3 step 2,Schedule,played,\n"
              "2026-06-13T11:00:00-04:00,Raffle,Schedule,failed,file gone\n"
              "2026-06-13T12:00:00-04:00,Mic failed,Operator,failed,no input\n");

    // Filter and search both narrow the export. The problems filter leaves "Raffle" and "Mic
    // failed"; "GONE" then matches the detail "file gone" whatever its case, leaving "Raffle". The
    // shorter text replaces the earlier file completely.
    page.setFilter(LogFilter::problems);
    page.setSearch("GONE");
    page.exportCSV(dialogs);
    EXPECT_EQ(readWholeFile(out()).value_or(""),
              "Time,Event,Trigger,Outcome,Detail\n"
              "2026-06-13T11:00:00-04:00,Raffle,Schedule,failed,file gone\n");

    // Cancelling writes nothing.
    const std::string before = readWholeFile(out()).value_or("");
    dialogs.answer.reset();
    // With the search cleared two problem rows are shown instead of one, so a write despite the
    // cancel would change the file and be caught below.
    page.setSearch("");
    page.exportCSV(dialogs);
    EXPECT_EQ(readWholeFile(out()).value_or(""), before);
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

TEST_F(LogExportTest, FailedWriteIsReportedAndLeavesWhatWasThere)
{
    clock.set(june13(20, 0));
    logPlay(june13(10, 0), "Doors open");
    LogPageModel page(*store, ny, clock);
    AppLog log(clock);
    FakeDialogs dialogs;

    // The chosen folder is gone.
    dialogs.answer = folder.path() / "gone" / "out.csv";
    page.exportCSV(dialogs, &log);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    // The alert names just the file, while the log line below carries the full path. Both are
    // compared by their start because the reason that follows comes from the failure itself.
    EXPECT_TRUE(dialogs.alerts[0].startsWith("Log not exported: \u201Cout.csv\u201D could not be written: "));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines().back().text.starts_with("Log CSV export failed: " + dialogs.answer->string() + ": "));
    EXPECT_FALSE(std::filesystem::exists(*dialogs.answer));

    // A folder stands where the file would go: it stays as it was, with what it holds.
    const auto blocked = folder.path() / "blocked.csv";
    // Writing this file also brings "blocked.csv" into being as a folder. The export does not
    // create missing folders in that way, as the "gone" case above shows.
    ASSERT_TRUE(writeFileAtomically(blocked / "keep.txt", "kept"));
    dialogs.answer = blocked;
    page.exportCSV(dialogs, &log);
    EXPECT_EQ(dialogs.alerts.size(), 2);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(readWholeFile(blocked / "keep.txt").value_or(""), "kept");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // No temporary file is left behind by either failure, and "gone" was not created. The names
    // are sorted because directory iteration has no fixed order; "Library" comes first since
    // capitals sort before small letters.
    EXPECT_EQ(left, (std::vector<std::string>{"Library", "blocked.csv"}));
}
