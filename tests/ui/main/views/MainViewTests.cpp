// The Log and Pre-Show Check pages offscreen, driven with QTest against a real store, with a
// PNG of each state under <build>/screenshots/<view>/.

#include "ui/WidgetApplication.h"
#include "ui/main/LogTestSupport.h"
#include "ui/main/views/ViewTestSupport.h"

#include "Orvane/app/AppLog.h"
#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/main/Clipboard.h"
#include "Orvane/ui/main/LogPageModel.h"
#include "Orvane/ui/main/PreShowPageModel.h"
#include "Orvane/ui/main/views/LogView.h"
#include "Orvane/ui/main/views/PreShowCheckView.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace orvane;
using namespace orvane::testing;

namespace {

// A page that has not been sized yet is shown at 900 by 520.
void pageShot(QWidget& widget, const QString& folder, const QString& name)
{
    // Qt sets this attribute when a widget is given a size, so a page that a test has resized
    // itself keeps that size.
    if (!widget.testAttribute(Qt::WA_Resized))
        widget.resize(900, 520);
    viewtest::shot(widget, folder, name);
}

// Gives a page white text on a near-black background for its screenshots. It starts from the
// page's own palette, so the other colours stay as they are.
void darkenPage(QWidget& widget)
{
    widget.setAutoFillBackground(true);
    QPalette pal = widget.palette();
    pal.setColor(QPalette::Window, QColor(28, 28, 30));
    pal.setColor(QPalette::WindowText, Qt::white);
    widget.setPalette(pal);
}

// Answers the save question with a path set beforehand; an empty answer means that no file was
// chosen. Alerts are dropped, so no modal box can hold up the test.
struct FakeDialogs final : LogExportDialogs {
    std::optional<std::filesystem::path> answer;
    std::optional<std::filesystem::path> askSaveFile(const QString&) override { return answer; }
    void showAlert(const QString&, const QString&) override { }
};

struct FakeFocus final : LogFocusSource {
    std::optional<QUuid> value;
    std::optional<QUuid> logFocus() const override { return value; }
    void setLogFocus(std::optional<QUuid> id) override { value = id; }
};

struct FakeState final : PreShowStateSource {
    PreShowCheck::State value;
    PreShowCheck::State preShowState() const override { return value; }
};

using orvane::viewtest::TextClipboard;

} // namespace

class LogViewTest : public LogStoreFixture { };

TEST_F(LogViewTest, RowsEmptyStateFocusJumpAndExport)
{
    clock.set(june13(21, 0));
    // The sequence's id is given to the two steps as their parent. They still count as rows of
    // their own in the total below.
    const QUuid sequence = logPlay(june13(10, 0), "Welcome sequence");
    logPlay(june13(10, 0, 5), "Step one", "played", sequence);
    logPlay(june13(10, 0, 9), "Step two", "failedEngine", sequence, "engine stopped");
    logSystem(june13(11, 0), "Go Live", "ok", "Operator");
    logPlay(june13(12, 0), "Raffle", "skippedLate", std::nullopt, "late by 3 min", "hotkey");
    logPlay(june13(13, 0), "Lost property", "stopped");
    // This one lies three days earlier. The page opens on the clock's day, June 13, so it shows
    // the other six events and not this one.
    const QUuid old = logPlay(at(2026, 6, 10, 9, 15), "Doors open");

    LogPageModel model(*store, ny, clock);
    FakeDialogs dialogs;
    LogView view(model, dialogs);
    darkenPage(view);
    pageShot(view, "log", "rows");
    EXPECT_FALSE(view.emptyState()->isVisible());
    ASSERT_NE(view.list(), nullptr);
    EXPECT_EQ(view.list()->items().size(), 6u);

    QTest::keyClicks(view.searchField(), "zzz");
    EXPECT_TRUE(model.rows().empty());
    EXPECT_TRUE(view.emptyState()->isVisible());
    // The message is rich text, so the quotes around the search words appear in it as entities.
    EXPECT_TRUE(view.emptyState()->text().contains("No events match &quot;zzz&quot;."));
    pageShot(view, "log", "empty-search");

    FakeFocus focus;
    focus.value = old;
    // Jumping to an event has to make it visible whatever was set before: the search "zzz" is
    // cleared, the filter shows all events, and the day becomes June 10, where it is the only row.
    model.takeLogFocus(focus);
    EXPECT_TRUE(view.searchField()->text().isEmpty());
    EXPECT_EQ(view.filterMenu()->currentText(), "All events");
    EXPECT_EQ(view.dayPicker()->date(), QDate(2026, 6, 10));
    EXPECT_EQ(view.list()->items().size(), 1u);
    pageShot(view, "log", "focus-jump");

    view.dayPicker()->setDate(QDate(2026, 6, 20));
    EXPECT_TRUE(view.emptyState()->text().contains("No events on Saturday, June 20, 2026."));
    pageShot(view, "log", "empty-day");

    // The file answer is set before the click, because the export asks for it straight away. The
    // day shown has no events, so the file holds just the heading line.
    dialogs.answer = folder.path() / "log.csv";
    QTest::mouseClick(view.exportButton(), Qt::LeftButton);
    EXPECT_EQ(readWholeFile(*dialogs.answer).value_or(""), "Time,Event,Trigger,Outcome,Detail\n");
}

// Holds what the page model is built from. Members are created in the order written, so the
// defaults and the executor have to stand before the lock that takes them.
class PreShowViewTest : public LogStoreFixture {
protected:
    FakeState state;
    TextClipboard clipboard;
    AppLog log{clock};
    Defaults defaults{folder.path() / "defaults.json"};
    FakeExecutor executor{clock};
    VolunteerLock volunteer{defaults, executor};
};

TEST_F(PreShowViewTest, LinesFixButtonsLockedAndCopy)
{
    clock.set(june13(18, 0));
    // The only play logged, half an hour before the clock's time. It is the single row at the end
    // of the copied report.
    logPlay(june13(17, 30), "Doors open");
    state.value.paName = "USB Box";
    state.value.paRunning = true;
    // One missing zone, a warning and two harmless results give the page a mix of lines to show.
    state.value.missingZones = {{"Bar", "Box 2"}};
    state.value.isolation = {{"defout", "Mac output", IsolationCheck::Status::warn, "on the PA"},
                             {"dnd", "Do Not Disturb", IsolationCheck::Status::off, "not used"}};
    state.value.coverage = {{"cov", "Levels", IsolationCheck::Status::ok, "fine"}};
    PreShowPageModel model({state, *store, clipboard, log, defaults, clock, &volunteer}, ny, "1.0 (5)", "FOH");
    PreShowCheckView view(model);
    darkenPage(view);
    view.resize(900, 760);
    pageShot(view, "pre-show", "lines");
    EXPECT_EQ(view.fixButtons().size(), 5); // all but "Live" and "Schedule"

    QStringList switched;
    // Connected before the click, so that the page switch it causes is recorded.
    QObject::connect(&model, &PreShowPageModel::pageSwitched, [&](const QString& p) { switched << p; });
    QTest::mouseClick(view.fixButtons().front(), Qt::LeftButton);
    // The first fix button does two things: it stores which settings pane to open, then asks for
    // the settings page.
    EXPECT_EQ(defaults.stringValue("settingsPane"), "pa-device");
    EXPECT_EQ(switched, QStringList{"settings"});

    EXPECT_FALSE(view.copiedCaption()->isVisible());
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    EXPECT_TRUE(view.copiedCaption()->isVisible());
    EXPECT_TRUE(clipboard.text.startsWith("Orvane \u00B7 Pre-Show Check report\n"));
    EXPECT_TRUE(clipboard.text.endsWith("Last 1 Log rows:\n  17:30:00  Doors open \u00B7 Schedule \u00B7 played"));
    pageShot(view, "pre-show", "copied");

    ASSERT_TRUE(volunteer.setCode("1234"));
    // The lock needs both a code and to be armed. The view is then refreshed by hand, and while
    // locked it offers no fix buttons at all.
    volunteer.setArmed(true);
    view.refresh();
    EXPECT_TRUE(view.fixButtons().isEmpty());
    pageShot(view, "pre-show", "locked");
}
