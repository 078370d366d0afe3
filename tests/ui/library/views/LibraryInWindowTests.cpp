// The Library page inside the main window, as the operator uses it: the rows with what the store
// and the audio folder hold, the empty states, and the sequence editor with its step editors
// writing to the store. PNGs of each state at 1300 × 760 and 1600 × 1000 go to
// <build>/screenshots/library/.

#include "ui/library/views/OperatorWindow.h"

#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/ui/kit/ChimePicker.h"
#include "Orvane/ui/kit/ColumnLayout.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/kit/WaveformView.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/views/AnnouncementInspector.h"
#include "Orvane/ui/library/views/LibraryCells.h"
#include "Orvane/ui/library/views/LibraryView.h"
#include "Orvane/ui/library/views/LibraryWorkspace.h"
#include "Orvane/ui/library/views/SequenceInspector.h"
#include "Orvane/ui/library/views/StepEditor.h"
#include "Orvane/ui/main/views/Lamps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <fstream>
#include <numbers>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Fixture for the tests below: they seed the store and the Audio folder through it, open the page
// with library(), then act on the widgets and read widgets and store again. The helpers write
// straight into the window's own store, so what the page shows comes from stored records rather
// than from test doubles. SequenceWindow builds on it for the step editors.
struct LibraryWindow : OperatorWindow {
    QUuid addAnnouncement(const std::string& title, const std::string& cacheFile, double lufs = -16,
                          std::optional<std::string> chime = std::nullopt, const std::string& kind = "speech")
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = title;
        // Only the name is recorded here and no file is made, so the announcement counts as
        // missing its audio until putAudioFile() or a test writes a file at that path.
        a.cacheFile = cacheFile;
        a.loudnessLUFS = lufs;
        a.peakDBFS = -3;
        a.duration = 42;
        a.kindRaw = kind;
        a.sourceKindRaw = "imported";
        a.sourceDetail = title + ".wav";
        a.chimeOverrideRaw = std::move(chime);
        a.createdAt = scene.clock.now();
        // The id is copied out first because the announcement is moved into the context on the
        // next line and is not read after that.
        const QUuid id = a.id;
        store().context().insert(std::move(a));
        store().save();
        return id;
    }
    // A file in the library's Audio folder, so the announcement that names it is playable.
    void putAudioFile(const std::string& relative)
    {
        const auto path = store().audioFolder() / relative;
        // Succeeds when the folder exists already, so several files can go into the same Cache
        // folder one after the other.
        std::filesystem::create_directories(path.parent_path());
        // The five bytes are no real sound. That is enough where only the file's presence counts;
        // a test that goes as far as a preview writes a proper wave file instead.
        std::ofstream(path) << "audio";
    }
    // Peaks as the analysis stores them: little-endian 32-bit floats.
    void giveWaveform(const QUuid& id)
    {
        QByteArray bytes;
        for (int i = 0; i < 200; ++i) {
            // The peaks repeat every ten values and climb from 0.2 to 0.2 + 0.7 * 0.9 = 0.83, so
            // none is zero and a bar can be drawn for each. The 200 floats make 800 bytes, and the
            // row test expects 200 points back.
            const float peak = 0.2f + 0.7f * float(i % 10) / 10;
            bytes.append(reinterpret_cast<const char*>(&peak), sizeof peak);
        }
        store().context().modify(store().announcementWithID(id), [&](Announcement& a) { a.waveform = bytes; });
        store().save();
    }
    LibraryPage& library() { return open<LibraryPage>(SidebarItem::library); }
    // A click on the sidebar's row of the title, as the operator leaves a page.
    void clickSidebar(const QString& title)
    {
        QListWidget* sidebar = view->sidebar();
        const auto found = sidebar->findItems(title, Qt::MatchExactly);
        // A failed ASSERT leaves this helper only, not the test that called it. The test goes on
        // with the failure recorded and the page unchanged.
        ASSERT_EQ(found.size(), 1) << title.toStdString();
        // visualItemRect() answers in the viewport's coordinates, so the click is sent to the
        // viewport and not to the list widget around it.
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(found.front()).center());
        QApplication::processEvents();
        // processEvents() alone can leave deleteLater() requests waiting, so they are delivered by
        // hand. The import test relies on this when it checks that its QPointer to the old page
        // has become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the page left goes now
    }
    // Files dropped from the file manager onto the announcement list.
    static void drop(QWidget& target, const std::vector<std::filesystem::path>& files)
    {
        // Both events below hold just a pointer to this object, so it has to stay alive until the
        // second sendEvent() has returned.
        QMimeData mime;
        QList<QUrl> urls;
        for (const auto& file : files)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        mime.setUrls(urls);
        const QPoint at = target.rect().center();
        // The enter event goes first, as in a real drag, and has to be accepted before the drop is
        // sent. sendEvent() runs the handler before it returns, so the caller can look at the
        // outcome at once.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&target, &dropped);
    }
};

// A short tone at a pitch of its own, so every file has different bytes.
std::filesystem::path toneFile(const std::filesystem::path& file, double hz)
{
    // 4800 samples at 48000 Hz are a tenth of a second, which keeps a run of thirty files quick.
    std::vector<float> tone(4800);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.25 * std::sin(2 * std::numbers::pi * hz * double(i) / 48000));
    // EXPECT and not ASSERT, because ASSERT returns without a value and so can't be used in a
    // function that returns the path.
    EXPECT_TRUE(AudioFileWriter::write(AudioBuffer(48000, {tone}), file, AudioFileWriter::FileType::wavFloat32));
    return file;
}

// The cell widgets of the row that shows the title.
QWidget* rowOf(LibraryView& view, const QString& title)
{
    auto* rows = view.rows();
    // Looks through the rows that have widgets at the moment and matches the end of the title. The
    // tail "please find your seats" is therefore enough to find the long Riverside title.
    for (const std::size_t i : rows->builtRows()) {
        QWidget* row = rows->rowWidget(i);
        auto* titleText = row ? row->findChild<ClippedText*>(QStringLiteral("title")) : nullptr;
        if (titleText && titleText->text().endsWith(title))
            return row;
    }
    // The failure is recorded here and null returned, since a helper with a return value can't end
    // the calling test itself.
    ADD_FAILURE() << "no row " << title.toStdString();
    return nullptr;
}

// Three rows are compared: one without its file, one with a file, waveform and chime of its own,
// and one with a title too long for its column. The layout checks run at both window sizes and
// again after a sort, because the sort mark needs room in the header too.
TEST(LibraryInWindow, RowsShowTheMissingFileTheHotMarkAndTheEmergencyChimeUnderTheirHeaders)
{
    LibraryWindow w;
    w.addAnnouncement("Doors open", "Cache/doors.caf", -13.5); // hot, but its file is gone
    w.putAudioFile("Cache/anthem.caf");
    // Has the same -13.5 LUFS as "Doors open", so the differences checked between the two rows'
    // loudness text and hot mark come from the file being there and not from the level.
    const QUuid anthem = w.addAnnouncement("Anthem", "Cache/anthem.caf", -13.5, "builtin:attention8", "music");
    w.giveWaveform(anthem);
    w.putAudioFile("Cache/welcome.caf");
    w.addAnnouncement("Welcome to the Riverside County Fair and Livestock Show, please find your seats",
                      "Cache/welcome.caf");
    auto& page = w.library();
    LibraryView& view = page.view();
    EXPECT_EQ(view.searchField()->placeholderText(), QStringLiteral("Search announcements"));

    QWidget* missing = rowOf(view, "Doors open");
    ASSERT_NE(missing, nullptr);
    // The cell is named "source" in whatever form it takes, so the cast tells whether it is the
    // pill. The row with its file is expected to fail the same cast below.
    auto* pill = dynamic_cast<OutcomePill*>(missing->findChild<QWidget*>(QStringLiteral("source")));
    ASSERT_NE(pill, nullptr) << "a missing file shows its pill in SOURCE";
    EXPECT_EQ(missing->findChild<QLabel*>(QStringLiteral("loudness"))->text(), QStringLiteral("\u2014"));
    EXPECT_TRUE(missing->findChildren<Badge*>().empty()) << "no hot mark without a file";

    QWidget* present = rowOf(view, "Anthem");
    ASSERT_NE(present, nullptr);
    EXPECT_EQ(dynamic_cast<OutcomePill*>(present->findChild<QWidget*>(QStringLiteral("source"))), nullptr);
    EXPECT_EQ(present->findChild<QLabel*>(QStringLiteral("loudness"))->text(), QStringLiteral("-13.5 LUFS"));
    ASSERT_EQ(present->findChildren<Badge*>().size(), 1u);
    EXPECT_EQ(present->findChildren<Badge*>().front()->text(), QStringLiteral("hot"));
    auto* chime = present->findChild<ChimeLabel*>();
    ASSERT_NE(chime, nullptr);
    EXPECT_TRUE(chime->warns());
    EXPECT_EQ(chime->text(), QStringLiteral("Emergency (8 s)"));
    EXPECT_FALSE(chime->toolTip().isEmpty());

    // At the window's minimum size every column starts where its title starts, and a long
    // title is cut with its whole text as help.
    QWidget* header = view.rows()->findChild<QPushButton*>()->parentWidget()->parentWidget();
    // Left edges are mapped into the rows widget, which gives the header and the rows a common
    // origin to compare in. They are sorted because findChildren() gives no left-to-right order.
    const auto starts = [&](QWidget* line) {
        std::vector<int> xs;
        for (auto* cell : line->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            xs.push_back(cell->mapTo(view.rows(), QPoint(0, 0)).x());
        std::sort(xs.begin(), xs.end());
        return xs;
    };
    for (QWidget* row : {missing, present}) {
        // The title's grandparent is the line whose direct children are the cells. The header line
        // is reached the same way, two parents up from its first button.
        QWidget* line = row->findChild<ClippedText*>(QStringLiteral("title"))->parentWidget()->parentWidget();
        EXPECT_EQ(starts(line), starts(header));
    }
    // Every column title and the missing-file pill are whole, and no cell runs into the next,
    // at both window sizes and whichever column is sorted.
    const auto apart = [&](QWidget* line) {
        auto cells = line->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        std::sort(cells.begin(), cells.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        // right() of a QRect is x + width - 1: a cell at 0 that is 100 wide ends at 99, so a
        // neighbour starting at 100 passes. The signed index with i + 1 also copes with a line of
        // one cell.
        for (qsizetype i = 0; i + 1 < cells.size(); ++i)
            EXPECT_LE(cells[i]->geometry().right(), cells[i + 1]->x()) << "overlap at " << w.view->width();
        EXPECT_LE(cells.back()->geometry().right(), line->width()) << "past the line at " << w.view->width();
    };
    const auto whole = [&] {
        // Looked up afresh on each call, since a click on a column title can replace the header's
        // buttons and leave an earlier pointer to a widget about to be deleted.
        QWidget* titles = view.rows()->findChild<QPushButton*>()->parentWidget()->parentWidget();
        for (auto* title : titles->findChildren<QWidget*>()) {
            // The search also returns the plain containers between the titles. Only buttons and
            // labels carry text that could be cut, so the rest is passed over.
            if (!qobject_cast<QPushButton*>(title) && !qobject_cast<QLabel*>(title))
                continue;
            EXPECT_GE(title->width(), title->sizeHint().width())
                << "cut title " << title->property("text").toString().toStdString() << " at " << w.view->width();
        }
        apart(titles);
        QWidget* row = rowOf(view, "Doors open");
        QWidget* cell = row->findChild<QWidget*>(QStringLiteral("source"));
        EXPECT_GE(cell->width(), cell->sizeHint().width()) << "cut pill at " << w.view->width();
        apart(row->findChild<ClippedText*>(QStringLiteral("title"))->parentWidget()->parentWidget());
    };
    whole();
    w.view->resize(OperatorWindow::kLarge);
    w.settle();
    whole();
    w.view->resize(OperatorWindow::kMinimum);
    w.settle();
    QTest::mouseClick(buttonNamed<QPushButton>(view, QStringLiteral("LAST PLAYED")), Qt::LeftButton);
    w.settle();
    QPushButton* lastPlayed = nullptr; // the header shown now, not one the click left to be deleted
    for (auto* b : view.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("LAST PLAYED") && b->isVisibleTo(&view))
            lastPlayed = b;
    ASSERT_NE(lastPlayed, nullptr);
    EXPECT_EQ(lastPlayed->accessibleDescription(), QStringLiteral("Sorted descending"));
    EXPECT_FALSE(lastPlayed->icon().isNull());
    // Repeated at the smallest size now that the sorted title carries an icon, the case where a
    // title is most likely to run short of room.
    whole();
    QTest::mouseClick(buttonNamed<QPushButton>(view, QStringLiteral("TITLE")), Qt::LeftButton);
    w.settle();

    // An analysed row draws its waveform in the console amber across its column.
    auto* wave = rowOf(view, "Anthem")->findChild<WaveformView*>(QStringLiteral("waveform"));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->points().size(), 200u);
    EXPECT_GE(wave->width(), 78);
    EXPECT_EQ(wave->height(), 30);
    const QImage drawn = wave->grab().toImage();
    int amber = 0;
    for (int x = 0; x < drawn.width(); ++x) {
        // Samples one horizontal line through the middle of the picture, where the bars are
        // expected to cross whatever their height.
        const QColor c = drawn.pixelColor(x, drawn.height() / 2);
        amber += c.red() > 150 && c.green() > 80 && c.blue() < 100 ? 1 : 0;
    }
    // Bars may have gaps between them, so more than half of the line is asked for and not all of
    // it: an image 78 pixels wide needs at least 40 amber ones.
    EXPECT_GT(amber, drawn.width() / 2) << "bars across the column";

    QWidget* longRow = rowOf(view, "please find your seats");
    ASSERT_NE(longRow, nullptr);
    auto* longTitle = longRow->findChild<ClippedText*>(QStringLiteral("title"));
    EXPECT_TRUE(longTitle->isCut());
    EXPECT_EQ(longTitle->toolTip(), longTitle->text());
    EXPECT_GE(page.workspace().inspector()->parentWidget()->parentWidget()->width(), 280);

    // A filter that hides rows is lit, so the count has a visible reason.
    QPushButton* music = buttonNamed<QPushButton>(view, QStringLiteral("Music"));
    ASSERT_NE(music, nullptr);
    QTest::mouseClick(music, Qt::LeftButton);
    w.settle();
    // The buttons are fetched again by name after the click, so the check reads the filter row as
    // it stands now. One of the three announcements was added as music, hence "1 of 3".
    EXPECT_TRUE(buttonNamed<QPushButton>(view, QStringLiteral("Music"))->isChecked());
    EXPECT_FALSE(buttonNamed<QPushButton>(view, QStringLiteral("All"))->isChecked());
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("1 of 3"));
    QTest::mouseClick(buttonNamed<QPushButton>(view, QStringLiteral("All")), Qt::LeftButton);
    w.settle();
    w.shots("library", QStringLiteral("announcements"));
}

// The simulated system output is first the PA device, which makes both the inspector and the chime
// picker refuse to preview. The test then changes the hardware around them and checks that the
// refusals end with their cause and not with just any device change.
TEST(LibraryInWindow, ThePreviewsRefusalFollowsTheSystemOutput)
{
    LibraryWindow w;
    std::vector<float> tone(4800, 0.25f);
    const auto file = w.store().audioFolder() / "Cache/tone.wav";
    std::filesystem::create_directories(file.parent_path());
    // A readable sound at the announced path, so the refusal checked below can't be put down to a
    // missing or broken file.
    ASSERT_TRUE(AudioFileWriter::write(AudioBuffer(48000, {tone}), file, AudioFileWriter::FileType::wavFloat32));
    const QUuid id = w.addAnnouncement("Doors open", "Cache/tone.wav");
    w.app().selectPADevice("usb-pa");
    // Changes the default output on the simulated hardware as if it were done outside the program,
    // then settles so the widgets have taken in the change before they are read.
    const auto systemOutput = [&](const char* uid) {
        w.scene.hw.setDefaultExternally(DefaultDeviceRole::output, w.scene.hw.idOf(uid));
        w.settle();
    };
    systemOutput("usb-pa");
    auto& page = w.library();
    page.view().rows()->clickRow(id.toString(QUuid::WithoutBraces), {});
    w.settle();
    auto* inspector = qobject_cast<AnnouncementInspector*>(page.workspace().inspector());
    ASSERT_NE(inspector, nullptr);
    QTest::mouseClick(buttonNamed<QPushButton>(*inspector, QStringLiteral("Preview on this computer")), Qt::LeftButton);
    w.settle();
    ASSERT_TRUE(inspector->errorRow()->isVisible());
    EXPECT_TRUE(inspector->errorRow()->text().startsWith(QStringLiteral("System output is the PA device")));
    auto* picker = inspector->findChild<ChimePicker*>();
    ASSERT_NE(picker, nullptr);
    // Picks a built-in chime explicitly, so the picker has a definite sound to preview whatever
    // the profile's default is.
    picker->chooseTag(QString::fromStdString(ChimeChoice::builtIn(BuiltInChime::singleBell).raw()));
    picker->preview();
    w.settle();
    ASSERT_TRUE(picker->error().has_value()) << "the chime's preview is refused too";

    // Another device plugged in keeps it; the speakers as the system output end it.
    w.scene.hw.plug(test::simBox("usb-2", "Second box", 2));
    // The new box is not the system output, which is still "usb-pa", so the reason for the refusal
    // holds although the device list has changed.
    w.settle();
    EXPECT_TRUE(inspector->errorRow()->isVisible());
    EXPECT_TRUE(picker->error().has_value());
    systemOutput("speakers");
    EXPECT_FALSE(inspector->errorRow()->isVisible());
    EXPECT_FALSE(picker->error().has_value());
    EXPECT_EQ(w.app().audition().playingID(), std::nullopt) << "nothing plays until the operator asks again";
}

// Starts with nothing in the store, so each list shows its empty state. The button creates the
// record at once: the sequence is read from the store before anything is typed, and its editor has
// taken the inspector's place.
TEST(LibraryInWindow, EmptyListsOfferTheirStartAndNewSequenceOpensItsEditor)
{
    LibraryWindow w;
    auto& page = w.library();
    LibraryView& view = page.view();
    ASSERT_TRUE(view.emptyState()->isVisible());
    EXPECT_EQ(view.emptyTitle()->text(), QStringLiteral("No Announcements"));
    EXPECT_FALSE(view.newSequenceButton()->isVisible());
    w.shots("library", QStringLiteral("empty-announcements"));

    QTest::mouseClick(buttonNamed<QPushButton>(page, QStringLiteral("Sequences")), Qt::LeftButton);
    w.settle();
    EXPECT_EQ(view.emptyTitle()->text(), QStringLiteral("No Sequences"));
    EXPECT_EQ(view.searchField()->placeholderText(), QStringLiteral("Search sequences"));
    ASSERT_TRUE(view.newSequenceButton()->isVisible());
    QTest::mouseClick(view.newSequenceButton(), Qt::LeftButton);
    w.settle();
    const auto sequences = w.store().allSequences();
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_EQ(sequences.front()->title, "New Sequence");
    auto* inspector = qobject_cast<SequenceInspector*>(page.workspace().inspector());
    ASSERT_NE(inspector, nullptr);
    EXPECT_FALSE(view.emptyState()->isVisible());
    EXPECT_FALSE(inspector->addButton()->isEnabled()) << "nothing to add from an empty library";
    // The editor fits its column: no button is cut at the window's minimum size.
    QWidget* pane = inspector->parentWidget();
    EXPECT_LE(inspector->minimumSizeHint().width(), pane->width());
    w.shots("library", QStringLiteral("new-sequence"));
}

// Adds two announcements for sequences to refer to, without audio files, as the step editors are
// tested on the records alone. Tests build a sequence with makeSequence(), open it with edit() and
// compare through stored().
struct SequenceWindow : LibraryWindow {
    SequenceWindow()
    {
        doors = addAnnouncement("Doors open", "Cache/doors.caf");
        anthem = addAnnouncement("Anthem", "Cache/anthem.caf", -16, std::nullopt, "music");
    }
    QUuid makeSequence(std::vector<SequenceStep> list)
    {
        const auto made = store().context().insert(PlaySequence::make(
            QUuid::createUuid(), "Opening", "", std::nullopt, std::move(list), std::nullopt, scene.clock.now()));
        store().save();
        return made->id;
    }
    // The library on its sequence list with the sequence selected; its inspector.
    SequenceInspector& edit(const QUuid& id)
    {
        auto& page = library();
        QTest::mouseClick(buttonNamed<QPushButton>(page, QStringLiteral("Sequences")), Qt::LeftButton);
        settle();
        page.view().rows()->clickRow(id.toString(QUuid::WithoutBraces), {});
        settle();
        auto* inspector = qobject_cast<SequenceInspector*>(page.workspace().inspector());
        EXPECT_NE(inspector, nullptr);
        return *inspector;
    }
    SequenceStep stored(const QUuid& sequence, std::size_t index)
    {
        // Decodes the steps from the stored sequence on each call, so a check sees what was
        // written and not what the editor shows. The index has to be within the sequence.
        return steps(*store().sequenceWithID(sequence))[index];
    }
    QUuid doors;
    QUuid anthem;
};

// The pop-up's text field holds its current choice whole.
::testing::AssertionResult showsWhole(const QComboBox& box)
{
    // The style is asked for the text field's own rectangle, because the arrow and frame take part
    // of the box's width. A box can be wider than its text and still cut it.
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.currentText = box.currentText();
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
    const int needed = box.fontMetrics().horizontalAdvance(box.currentText());
    if (field.width() >= needed)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << '"' << box.currentText().toStdString() << "\" needs " << needed
                                         << " px, its field is " << field.width();
}

SequenceStep stepOf(const QUuid& announcement, StepStart start, double gain = 0)
{
    SequenceStep s;
    s.announcementID = announcement;
    s.start = std::move(start);
    s.gainDB = gain;
    return s;
}

// One step is taken through all three start rules and back, with the store read after each change.
// Since the store holds just the rule in force, the values that return later show that the editor
// remembers them for each rule.
TEST(SequenceEditorInWindow, StepEditsAreStoredAndSurviveAChangeOfRule)
{
    SequenceWindow w;
    // An id that is not put in the store, so the third step refers to an announcement that can't
    // be found.
    const QUuid gone = QUuid::createUuid();
    const QUuid id =
        w.makeSequence({stepOf(w.doors, StepStart::afterPrevious(0)), stepOf(w.anthem, StepStart::afterPrevious(1)),
                        stepOf(gone, StepStart::afterPrevious(1))});
    auto& inspector = w.edit(id);
    auto editors = inspector.stepEditors();
    ASSERT_EQ(editors.size(), 3u);
    EXPECT_EQ(editors[0]->numberLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(editors[0]->waitBox()->text(), QStringLiteral("Wait for GO before this step"));
    EXPECT_FALSE(editors[0]->gapBox()->isVisible()) << "the first step has no gap";
    EXPECT_EQ(editors[1]->playsBox()->currentText(), QStringLiteral("Anthem (music)"));
    EXPECT_EQ(editors[2]->playsBox()->currentText(), QStringLiteral("Missing announcement"));
    auto* page = dynamic_cast<LibraryPage*>(w.view->page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->view().countLabel()->text(), QStringLiteral("1 sequence"));
    // At the window's least size every choice shown reads whole: what each step plays, how it
    // starts, its chime, and the chime before step 1.
    EXPECT_EQ(inspector.chimePicker()->comboBox()->currentText().left(14), QStringLiteral("Default chime "));
    // Boxes that belong to a rule not in use stay hidden in the editor and may have no proper
    // size, so only those shown are measured.
    for (QComboBox* box : inspector.findChildren<QComboBox*>())
        if (box->isVisibleTo(&inspector)) {
            EXPECT_TRUE(showsWhole(*box));
        }
    QWidget* pane = inspector.parentWidget();
    EXPECT_LE(inspector.minimumSizeHint().width(), pane->width()) << "nothing is cut at the right";

    StepEditor* step = editors[1];
    step->gapBox()->setValue(2.5);
    step->trimBox()->setValue(-3);
    ASSERT_NE(step->chimePicker(), nullptr);
    step->chimePicker()->chooseTag(QString::fromStdString(ChimeChoice::builtIn(BuiltInChime::singleBell).raw()));
    w.settle();
    EXPECT_EQ(w.stored(id, 1).start, StepStart::afterPrevious(2.5));
    EXPECT_EQ(w.stored(id, 1).gainDB, -3);
    EXPECT_EQ(w.stored(id, 1).chimeRaw, ChimeChoice::builtIn(BuiltInChime::singleBell).raw());
    EXPECT_EQ(step->gapBox()->text(), QStringLiteral("Gap 2.5 s"));
    EXPECT_EQ(step->trimBox()->text(), QStringLiteral("Trim -3 dB"));

    // Wait for GO with an auto-continue, then a crossfade, then back: each rule gets back what
    // the operator gave it, and the trim stays throughout.
    step->ruleBox()->setCurrentIndex(2);
    w.settle();
    ASSERT_TRUE(step->continueBox()->isVisible());
    // Chosen by the value it carries, 5, and not by its position, so the test doesn't depend on
    // the order of the choices.
    step->continueBox()->setCurrentIndex(step->continueBox()->findData(5));
    w.settle();
    EXPECT_EQ(w.stored(id, 1).start, StepStart::waitForGo(5));
    // The rule box is set by position: 0 starts after the previous step, 1 crossfades and 2 waits
    // for GO, as the stored values after each change show.
    step->ruleBox()->setCurrentIndex(1);
    w.settle();
    // No crossfade time has been given yet, so this is the editor's starting value. After 4.5 is
    // entered, a return to this rule brings 4.5 and not 3.0.
    EXPECT_EQ(w.stored(id, 1).start, StepStart::crossfade(3.0));
    EXPECT_FALSE(w.stored(id, 1).chimeRaw) << "a crossfaded step plays no chime";
    EXPECT_TRUE(step->noChimeNote()->isVisible());
    step->crossfadeBox()->setValue(4.5);
    w.settle();
    EXPECT_EQ(w.stored(id, 1).start, StepStart::crossfade(4.5));
    w.shots("library", QStringLiteral("sequence-editor"));
    EXPECT_EQ(w.view->size(), OperatorWindow::kMinimum) << "the window keeps its least size";

    step->ruleBox()->setCurrentIndex(0);
    w.settle();
    EXPECT_EQ(w.stored(id, 1).start, StepStart::afterPrevious(2.5));
    // The store had no chime while the step was crossfaded, so the single bell can only come back
    // from what the editor kept.
    EXPECT_EQ(w.stored(id, 1).chimeRaw, ChimeChoice::builtIn(BuiltInChime::singleBell).raw());
    step->ruleBox()->setCurrentIndex(2);
    w.settle();
    EXPECT_EQ(w.stored(id, 1).start, StepStart::waitForGo(5));
    step->ruleBox()->setCurrentIndex(1);
    w.settle();
    EXPECT_EQ(w.stored(id, 1).start, StepStart::crossfade(4.5));
    EXPECT_EQ(w.stored(id, 1).gainDB, -3);
    // The same pointer has been used since the first edit. Had an edit rebuilt the editors, the
    // remembered values and the operator's focus would have gone with the old one.
    EXPECT_EQ(inspector.stepEditors()[1], step) << "an edit keeps the editors, and the focus in them";
}

// The boxes hold a value to their own range for display: a trim of 40 shows +6, a gap of 99 shows
// 30.0 and a crossfade of 0.1 shows 0.5. The stored numbers have to survive until the operator
// changes that very value.
TEST(SequenceEditorInWindow, StoredValuesOutOfRangeShowHeldAndAreWrittenOnlyWhenEdited)
{
    SequenceWindow w;
    const QUuid id = w.makeSequence(
        {stepOf(w.doors, StepStart::afterPrevious(0), 40), stepOf(w.anthem, StepStart::afterPrevious(99), -40),
         stepOf(w.doors, StepStart::crossfade(0.1)), stepOf(w.anthem, StepStart::waitForGo(7))});
    // The encoded bytes are kept and compared, so even a rewrite that changed the values only
    // slightly would be noticed.
    const QByteArray before = w.store().sequenceWithID(id)->stepsData;
    auto& inspector = w.edit(id);
    auto editors = inspector.stepEditors();
    ASSERT_EQ(editors.size(), 4u);
    EXPECT_EQ(editors[0]->trimBox()->text(), QStringLiteral("Trim +6 dB"));
    EXPECT_EQ(editors[1]->gapBox()->text(), QStringLiteral("Gap 30.0 s"));
    EXPECT_EQ(editors[1]->trimBox()->text(), QStringLiteral("Trim -12 dB"));
    EXPECT_EQ(editors[2]->crossfadeBox()->text(), QStringLiteral("Crossfade 0.5 s"));
    EXPECT_EQ(editors[3]->continueBox()->currentText(), QStringLiteral("Go on after 7 min"));
    w.settle();
    EXPECT_EQ(w.store().sequenceWithID(id)->stepsData, before) << "showing writes nothing";

    // Another step's edit leaves them as stored; their own edit writes them.
    editors[0]->waitBox()->setChecked(true);
    w.settle();
    EXPECT_EQ(w.stored(id, 1).start, StepStart::afterPrevious(99));
    EXPECT_EQ(w.stored(id, 1).gainDB, -40);
    EXPECT_EQ(w.stored(id, 2).start, StepStart::crossfade(0.1));
    editors[1]->trimBox()->stepUp();
    w.settle();
    // The step up starts from the held -12 and not from the stored -40, which gives -11. The gap
    // of the same step stays at 99 although its box shows 30.0, so an edit writes its own value
    // and not the whole step as displayed.
    EXPECT_EQ(w.stored(id, 1).gainDB, -11);
    EXPECT_EQ(w.stored(id, 1).start, StepStart::afterPrevious(99));
}

// The run is advanced one piece of work at a time, so the page can be left in the middle of it.
// The files differ in pitch, from 200 to 925 Hz, because equal sounds would count as already in
// the library and end in an alert.
TEST(LibraryInWindow, AnImportGoesOnWhenTheOperatorLeavesThePageAndComesBack)
{
    LibraryWindow w;
    QTemporaryDir incoming;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 30; ++i)
        files.push_back(toneFile(std::filesystem::path(incoming.path().toStdString()) /
                                     ("tone-" + std::to_string(100 + i) + ".wav"),
                                 200 + 25 * i));
    LibraryPage* page = &w.library();
    LibraryWindow::drop(page->view(), files);
    // Captures the page pointer by reference, so after the pointer is set to the new page the same
    // lambda reads that page's label.
    const auto progress = [&] { return page->workspace().progressLabel()->text(); };
    // The pipeline's work runs a step at a time, until the third file is under way.
    while (!progress().startsWith(QStringLiteral("Importing 3 of 30")) && w.scene.runner.runNext())
        QApplication::processEvents();
    // The loop also ends when the runner has no work left, so the text is checked again before the
    // test relies on being in the middle of the run.
    ASSERT_EQ(progress(), QStringLiteral("Importing 3 of 30\u2026"));

    // Away to the Log and the Quick Board while it imports: the page goes, the import does not.
    const QPointer<LibraryPage> left = page;
    for (const char* title : {"Log", "Quick Board"}) {
        w.clickSidebar(QString::fromUtf8(title));
        // Stepped by hand, as settle() carries the run to its end further down. Two pages with six
        // steps each move the import on while leaving files for the page to pick up again.
        for (int step = 0; step < 6; ++step)
            w.scene.runner.runNext();
        QApplication::processEvents();
    }
    EXPECT_TRUE(left.isNull()) << "the page is gone";
    ASSERT_TRUE(w.app().imports().busy()) << "some files are left for the page to follow";
    // Two files were finished when "Importing 3 of 30" showed, so more than two means that work
    // went on with the page gone.
    EXPECT_GT(w.store().allAnnouncements().size(), 2u);

    // Back on the page, which follows the run to its end.
    w.clickSidebar(QStringLiteral("Library"));
    page = dynamic_cast<LibraryPage*>(w.view->page());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(progress().startsWith(QStringLiteral("Importing "))) << progress().toStdString();
    EXPECT_TRUE(progress().endsWith(QStringLiteral(" of 30\u2026"))) << progress().toStdString();
    w.settle();
    w.settle();
    EXPECT_FALSE(w.app().imports().busy());
    EXPECT_TRUE(progress().isEmpty());
    const auto all = w.store().allAnnouncements();
    ASSERT_EQ(all.size(), 30u);
    // Holds each line up to its colon, such as "Imported tone-100", so repeated lines for one file
    // count once and 30 entries stand for 30 different files.
    std::set<std::string> logged;
    for (const auto& line : w.scene.logLines())
        if (line.rfind("Imported tone-", 0) == 0)
            logged.insert(line.substr(0, line.find(':')));
    EXPECT_EQ(logged.size(), 30u) << "one log line a file, written while no page showed too";
    // The files are numbered from 100, so the thirtieth is 100 + 29 = 129, and its title is the
    // file name without the extension.
    const auto last = std::ranges::find_if(all, [](const auto& a) { return a->title == "tone-129"; });
    ASSERT_NE(last, all.end());
    EXPECT_EQ(page->workspace().model().selection, (*last)->id) << "the last file is selected";
    EXPECT_EQ(page->workspace().openSheet(), nullptr) << "every file was new: no alert";
}

// The title is typed but not saved, and the page is then left through the sidebar. The store is
// read before and after, which shows that leaving is what writes the title.
TEST(LibraryInWindow, LeavingThePageKeepsTheTitleBeingTyped)
{
    LibraryWindow w;
    const QUuid doors = w.addAnnouncement("Doors open", "Cache/doors.caf");
    const auto storedTitle = [&] { return w.store().announcementWithID(doors)->title; };
    LibraryPage* page = &w.library();
    page->view().rows()->clickRow(doors.toString(QUuid::WithoutBraces), {});
    w.settle();
    auto* inspector = qobject_cast<AnnouncementInspector*>(page->workspace().inspector());
    ASSERT_NE(inspector, nullptr);
    inspector->titleField()->setFocus();
    // Moves the cursor to the end without selecting, so the typed words are added to "Doors open"
    // and don't replace it.
    inspector->titleField()->end(false);
    QTest::keyClicks(inspector->titleField(), QStringLiteral(" at six"));
    w.settle();
    EXPECT_EQ(storedTitle(), "Doors open") << "typed, not saved yet";

    // Away to the Schedule with the title unsaved: the page goes and keeps what was typed.
    w.clickSidebar(QStringLiteral("Schedule"));
    EXPECT_EQ(storedTitle(), "Doors open at six");
    w.clickSidebar(QStringLiteral("Library"));
    // The earlier page was deleted on leaving, so the pointer is taken again from the window, and
    // the inspector has to be fetched anew as well.
    page = dynamic_cast<LibraryPage*>(w.view->page());
    ASSERT_NE(page, nullptr);

    // The inspector of the row selected again reads it, with nothing left to save.
    page->view().rows()->clickRow(doors.toString(QUuid::WithoutBraces), {});
    w.settle();
    inspector = qobject_cast<AnnouncementInspector*>(page->workspace().inspector());
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->titleField()->text(), QStringLiteral("Doors open at six"));
    EXPECT_FALSE(inspector->saveButton()->isEnabled()) << "nothing left unsaved";
}

} // namespace
