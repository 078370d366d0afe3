// What the Library page tells the operator inside the main window: an audition of an
// announcement whose file is gone says why nothing plays, the inspector's Kind shows which
// kind is chosen, and a large import ends in an alert that fits the window with the reason of
// every failure in the operator log. PNGs at 1300 × 760 and 1600 × 1000 go to
// <build>/screenshots/library/.

#include "ui/library/views/OperatorWindow.h"

#include "app/ShellTestSupport.h"

#include "Orvane/app/AppLog.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/ui/kit/ChimePicker.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/views/AnnouncementInspector.h"
#include "Orvane/ui/library/views/LibraryView.h"
#include "Orvane/ui/library/views/LibraryWorkspace.h"

#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <fstream>

using namespace orvane;
using namespace orvane::testing;
namespace fs = std::filesystem;

namespace {

struct AnswersWindow : OperatorWindow {
    QUuid addAnnouncement(const std::string& title, const std::string& cacheFile, const std::string& kind = "speech")
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = title;
        a.cacheFile = cacheFile;
        a.loudnessLUFS = -18;
        a.peakDBFS = -3;
        a.duration = 12;
        a.kindRaw = kind;
        a.sourceKindRaw = "imported";
        a.sourceDetail = title + ".wav";
        a.createdAt = scene.clock.now();
        const QUuid id = a.id;
        store().context().insert(std::move(a));
        store().save();
        return id;
    }
    AnnouncementInspector* select(LibraryPage& page, const QUuid& id)
    {
        page.view().rows()->clickRow(id.toString(QUuid::WithoutBraces), {});
        settle();
        return qobject_cast<AnnouncementInspector*>(page.workspace().inspector());
    }
    // Waits (on the condition, never a time) while the background imports run.
    bool waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 20000 && !done(); ++i) {
            settle();
            QThread::msleep(1);
        }
        return done();
    }
    std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        for (const auto& line : app().log().lines())
            lines.push_back(line.text);
        return lines;
    }
};

// Whether the button is drawn lit: the console amber at its middle.
bool drawnLit(QWidget& button)
{
    const QColor c = button.grab().toImage().pixelColor(3, button.height() / 2);
    return c.red() > 200 && c.green() > 120 && c.blue() < 120;
}

TEST(LibraryAnswersInWindow, AuditionOfAMissingFileSaysWhyNothingPlays)
{
    AnswersWindow w;
    const QUuid id = w.addAnnouncement("Doors open", "Cache/gone.caf");
    w.app().selectPADevice("usb-pa");
    w.settle();
    ASSERT_TRUE(w.app().engine().isRunning());
    auto& page = w.open<LibraryPage>(SidebarItem::library);
    auto* inspector = w.select(page, id);
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(inspector->auditionButton()->isEnabled());
    QTest::mouseClick(inspector->auditionButton(), Qt::LeftButton);
    w.settle();
    QDialog* confirm = page.workspace().openSheet();
    ASSERT_NE(confirm, nullptr);
    QTest::keyClick(confirm, Qt::Key_Return);
    w.settle();
    ASSERT_TRUE(w.app().toast().has_value()) << "the operator hears why nothing played";
    EXPECT_EQ(*w.app().toast(), "Couldn't play: The audio file for \"Doors open\" is missing.");
    EXPECT_FALSE(w.app().engine().isPlaying());
}

TEST(LibraryAnswersInWindow, KindShowsTheChosenKindLit)
{
    AnswersWindow w;
    const QUuid anthem = w.addAnnouncement("Anthem", "Cache/anthem.caf", "music");
    const QUuid odd = w.addAnnouncement("Odd kind", "Cache/odd.caf", "");
    auto& page = w.open<LibraryPage>(SidebarItem::library);
    auto* inspector = w.select(page, anthem);
    ASSERT_NE(inspector, nullptr);
    auto* speech = inspector->findChild<QPushButton*>(QStringLiteral("kindSpeech"));
    auto* music = inspector->findChild<QPushButton*>(QStringLiteral("kindMusic"));
    ASSERT_TRUE(speech && music);
    EXPECT_TRUE(music->isChecked());
    EXPECT_TRUE(drawnLit(*music)) << "the chosen kind is drawn lit";
    EXPECT_FALSE(drawnLit(*speech));
    // The chime pop-up holds its longest choice whole ("Default chime (…)" with the profile
    // chime's name), the column widening for it, and nothing is cut at the right.
    auto* chime = inspector->findChild<ChimePicker*>();
    ASSERT_NE(chime, nullptr);
    EXPECT_GE(chime->comboBox()->width(), chime->comboBox()->minimumSizeHint().width());
    EXPECT_LE(inspector->minimumSizeHint().width(), inspector->parentWidget()->width());
    w.shots("library", QStringLiteral("inspector-kind-music"));
    EXPECT_EQ(w.view->size(), OperatorWindow::kMinimum) << "the window keeps its least size";

    QTest::mouseClick(speech, Qt::LeftButton);
    w.settle();
    EXPECT_EQ(w.store().announcementWithID(anthem)->kindRaw, "speech");
    EXPECT_TRUE(drawnLit(*speech));
    EXPECT_FALSE(drawnLit(*music));

    // A stored kind other than "music" reads as speech, lit as such.
    inspector = w.select(page, odd);
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(drawnLit(*inspector->findChild<QPushButton*>(QStringLiteral("kindSpeech"))));
    EXPECT_EQ(w.store().announcementWithID(odd)->kindRaw, "");
}

TEST(LibraryAnswersInWindow, ALargeImportEndsInAnAlertThatFitsWithEveryReasonInTheLog)
{
    AnswersWindow w;
    QTemporaryDir dir;
    const fs::path files = fs::path(dir.path().toStdString());
    // Forty sounds already in the library, dropped again under other names, and three files
    // that are no audio: one line each would make an alert taller than the window.
    std::vector<fs::path> dropped;
    for (int i = 0; i < 40; ++i) {
        const fs::path first = files / ("tone " + std::to_string(i) + ".wav");
        shelltest::writeTone(first, 300 + 23 * i);
        ASSERT_TRUE(shelltest::importAudioNow(w.scene.clock, first, w.store(), "Tone " + std::to_string(i)));
        const fs::path again = files / ("again " + std::to_string(i) + ".wav");
        fs::copy_file(first, again);
        dropped.push_back(again);
    }
    for (int i = 0; i < 3; ++i) {
        dropped.push_back(files / ("notes " + std::to_string(i) + ".txt"));
        std::ofstream(dropped.back()) << "not audio";
    }

    auto& page = w.open<LibraryPage>(SidebarItem::library);
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& f : dropped)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f.string())));
    mime.setUrls(urls);
    QWidget& list = page.view();
    QDropEvent drop(QPointF(list.width() / 2, list.height() / 2), Qt::CopyAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    // Straight to the list, as the toolkit hands it a drop (past its drag manager, which an
    // offscreen test has none of).
    static_cast<QObject&>(list).event(&drop);
    ASSERT_TRUE(w.waitFor([&] { return page.workspace().openSheet() != nullptr; }))
        << page.workspace().progressLabel()->text().toStdString() << " " << ::testing::PrintToString(w.logLines());
    QDialog* alert = page.workspace().openSheet();

    const QString message = alert->findChild<QLabel*>(QStringLiteral("message"))->text();
    EXPECT_EQ(message.count(u'\n'), 4) << message.toStdString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("40 files were already in the library and not imported again: again "
                                                  "0.wav, again 1.wav, again 2.wav and 37 more.")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("3 files couldn't be imported:\nnotes 0.txt: ")))
        << message.toStdString();

    const auto lines = w.logLines();
    const auto failures = std::ranges::count_if(lines, [](const std::string& l) {
        return l.starts_with("Couldn't import notes ") && l.find(".txt: ") != std::string::npos && l.size() > 30;
    });
    EXPECT_EQ(failures, 3) << "each failure with its reason in the operator log";

    auto* area = alert->findChild<QScrollArea*>(QStringLiteral("messageArea"));
    ASSERT_NE(area, nullptr);
    alert->show();
    w.settle();
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << "the summed-up message shows whole";
    for (const QSize size : {OperatorWindow::kMinimum, OperatorWindow::kLarge}) {
        w.view->resize(size);
        w.settle();
        EXPECT_LE(alert->sizeHint().height(), size.height()) << "the alert fits the window, OK included";
    }
    w.view->resize(OperatorWindow::kMinimum);
    w.settle();
    alert->grab().save(QStringLiteral(ORVANE_SCREENSHOT_DIR "/library/import-alert-summed-up.png"));
    w.shots("library", QStringLiteral("import-alert-summed-up-window"));
    QTest::keyClick(alert, Qt::Key_Return);
    w.settle();
    EXPECT_EQ(page.workspace().openSheet(), nullptr);
}

} // namespace
