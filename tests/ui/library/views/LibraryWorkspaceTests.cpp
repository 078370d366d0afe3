// Offscreen tests of the library workspace over a real store: the announcement inspector and
// its draft, the bulk inspector, the delete confirmation with undo, duplicates, the audition
// confirmation and a sequence in the pane. Each state is saved under screenshots/library/.

#include "ui/library/LibraryTestSupport.h"
#include "ui/library/views/LibraryWidgetSupport.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryDeletion.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/kit/ChimePicker.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/views/AnnouncementInspector.h"
#include "Orvane/ui/library/views/BulkInspectors.h"
#include "Orvane/ui/library/views/LibraryView.h"
#include "Orvane/ui/library/views/LibraryWorkspace.h"
#include "Orvane/ui/library/views/SequenceInspector.h"
#include "Orvane/ui/shell/ShellMenus.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Drives the workspace through its rows, buttons and keys, and reads the outcome from the store,
// the model, the open sheet or the inspector's widgets. `click` selects a row and the workspace
// then supplies the matching inspector, which the helpers fetch afresh because a change of
// selection can replace it. Work that Qt defers is let through with `settle`, without which a
// sheet or a rebuilt pane might not be there yet. Playing on the PA goes to callbacks that only
// record ids. The sequence tests build on the same fixture and add sequences over its
// announcements.
class LibraryWorkspaceTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        anthem = add("Anthem", 95, "music");
        doors = add("Doors open", 12);
        raffle = add("Raffle", 40);
        // Only Raffle gets a cue, and later tests rely on that: deleting it asks first, while
        // Doors open is deleted without a question.
        addCue(raffle->id);
        store->save();
        // The services are filled in before `open`, which builds the workspace over them. The
        // lambda reads the member each time it runs, so a test starts the engine by changing
        // `engineRunning`.
        services.engineRunning = [this] { return engineRunning; };
        services.playOnPA = [this](const QUuid& id) { playedOnPA.push_back(id); };
        open();
    }
    // Rows are found by the id written without braces, so the text form here has to match theirs.
    // With the Control modifier the row joins the selection instead of replacing it.
    void click(const Live<Announcement>& a, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        workspace->view().rows()->clickRow(a->id.toString(QUuid::WithoutBraces), modifiers);
        settle();
    }
    // Null when the pane is of another type, such as the bulk inspector, because `qobject_cast`
    // checks the type.
    AnnouncementInspector* inspector() { return qobject_cast<AnnouncementInspector*>(workspace->inspector()); }
    std::string storedTitle(const QUuid& id) { return store->announcementWithID(id)->title; }
    // Needs an open sheet that has a label with this object name, which is why the tests assert
    // `sheet()` before the first call.
    QString sheetText(const char* name) { return sheet()->findChild<QLabel*>(name)->text(); }

    bool engineRunning = false;
    // Takes the ids of announcements and, in the sequence tests, of sequences too.
    std::vector<QUuid> playedOnPA;
    Live<Announcement> anthem, doors, raffle;
};

TEST_F(LibraryWorkspaceTest, InspectorDraftKeepsTrimmedTitlesAndPutsBackOnEscape)
{
    click(doors);
    auto* pane = inspector();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->titleField()->text(), "Doors open");
    EXPECT_FALSE(pane->saveButton()->isEnabled());
    EXPECT_FALSE(pane->draftCaption()->isVisibleTo(pane));

    pane->titleField()->selectAll();
    // The blanks at both ends are there to show that saving trims them.
    QTest::keyClicks(pane->titleField(), "  Doors at six  ");
    EXPECT_TRUE(pane->saveButton()->isEnabled());
    EXPECT_EQ(pane->draftCaption()->text(), "Unsaved changes to the title or notes.");
    // Return in the field saves like the button. The field then shows the trimmed text as well,
    // and with no draft left both buttons are disabled.
    QTest::keyClick(pane->titleField(), Qt::Key_Return);
    EXPECT_EQ(storedTitle(doors->id), "Doors at six");
    EXPECT_EQ(pane->titleField()->text(), "Doors at six");
    EXPECT_FALSE(pane->saveButton()->isEnabled());
    EXPECT_FALSE(pane->cancelButton()->isEnabled());

    // A blank title can't be kept; Escape puts the stored one back.
    pane->titleField()->selectAll();
    QTest::keyClicks(pane->titleField(), "   ");
    EXPECT_FALSE(pane->saveButton()->isEnabled());
    EXPECT_EQ(pane->draftCaption()->text(), "A title can't be empty.");
    // Return must not get round the disabled Save button: the stored title stays as it was.
    QTest::keyClick(pane->titleField(), Qt::Key_Return);
    EXPECT_EQ(storedTitle(doors->id), "Doors at six");
    // The key goes to the pane and not to the field, so Escape works without the focus being in
    // the title.
    QTest::keyClick(pane, Qt::Key_Escape);
    EXPECT_EQ(pane->titleField()->text(), "Doors at six");
    EXPECT_FALSE(pane->draftCaption()->isVisibleTo(pane));

    // Notes are kept as typed, trailing blanks included.
    QTest::keyClicks(pane->notesField(), "Read slowly  ");
    // An edit of the notes alone is enough to make a draft that can be cancelled.
    EXPECT_TRUE(pane->cancelButton()->isEnabled());
    QTest::mouseClick(pane->saveButton(), Qt::LeftButton);
    EXPECT_EQ(store->announcementWithID(doors->id)->notes, "Read slowly  ");
    saveScreenshot(*workspace, "inspector");
}

TEST_F(LibraryWorkspaceTest, LeavingAppliesTheDraftOnlyWhileTheAnnouncementExists)
{
    click(doors);
    // The keys append to the title, giving "Doors open tonight". Neither Return nor Save follows,
    // so the draft is still pending when the selection moves on.
    QTest::keyClicks(inspector()->titleField(), " tonight");
    click(anthem);
    EXPECT_EQ(storedTitle(doors->id), "Doors open tonight") << "selecting another applies a valid draft";

    QTest::keyClicks(inspector()->titleField(), " reprise");
    // Deleted straight in the store while its title draft is pending. Moving to Raffle leaves that
    // pane, and applying the draft then must not bring the announcement back.
    store->deleteItems({anthem->id}, {});
    click(raffle);
    EXPECT_FALSE(store->announcementWithID(anthem->id)) << "a deleted announcement stays deleted";
    // Three were made and one was deleted; a count of 3 would mean the draft had recreated Anthem.
    EXPECT_EQ(store->allAnnouncements().size(), 2u);
}

TEST_F(LibraryWorkspaceTest, ControlsWriteAtOnceAndThePreviewErrorStays)
{
    click(raffle);
    auto* pane = inspector();
    // More clicks than the range allows: the gain stops at 6, and the button is disabled there.
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(findButton(*pane, "+"), Qt::LeftButton);
    EXPECT_EQ(store->announcementWithID(raffle->id)->extraGainDB, 6);
    EXPECT_EQ(pane->gainLabel()->text(), "Extra gain +6 dB");
    EXPECT_FALSE(findButton(*pane, "+")->isEnabled());
    QTest::mouseClick(findButton(*pane, "Music"), Qt::LeftButton);
    // Nothing has been saved by hand: gain, kind and chime go to the store at once, unlike the
    // title and the notes.
    EXPECT_EQ(store->announcementWithID(raffle->id)->kindRaw, "music");

    pane->findChild<ChimePicker*>()->chooseTag("builtin:attention8");
    settle();
    // Fetched again after settling, in case the change of chime has replaced the inspector.
    pane = inspector();
    EXPECT_EQ(store->announcementWithID(raffle->id)->chimeOverrideRaw, "builtin:attention8");
    EXPECT_EQ(pane->findChildren<QLabel*>().size() > 0, true);
    // The caption has no accessor here, so it is found by its whole text among the pane's labels.
    // The count in it comes from Raffle's single cue.
    bool caption = false;
    for (auto* label : pane->findChildren<QLabel*>())
        caption |= label->text() ==
            "Emergency tone: this never plays from the schedule (its 1 schedule will be "
            "skipped), and playing it by hand needs the Emergency PIN.";
    EXPECT_TRUE(caption);
    EXPECT_EQ(pane->usedByLabel()->text(), "1 schedule");

    // The preview's label follows the playing id; a failure stays in the error row.
    chimes.setPlaying(raffle->id);
    EXPECT_EQ(pane->previewButton()->text(), "Stop preview");
    chimes.setPlaying(std::nullopt);
    EXPECT_EQ(pane->previewButton()->text(), "Preview on this computer");
    host.previewError = "The sound file of \u201CRaffle\u201D is missing.";
    QTest::mouseClick(pane->previewButton(), Qt::LeftButton);
    // With the error cleared, the second preview goes through without one, and the row must still
    // show the text from the first.
    host.previewError.reset();
    QTest::mouseClick(pane->previewButton(), Qt::LeftButton);
    // Two entries show that both clicks reached the host, so the error did not block the second
    // try.
    EXPECT_EQ(host.previewed, (std::vector<std::string>{"Raffle", "Raffle"}));
    EXPECT_TRUE(pane->errorRow()->isVisibleTo(pane));
    EXPECT_EQ(pane->errorRow()->text(), "The sound file of \u201CRaffle\u201D is missing.");
    saveScreenshot(*workspace, "inspector-emergency-and-error");
}

TEST_F(LibraryWorkspaceTest, AuditionOnThePAAsksFirst)
{
    click(raffle);
    EXPECT_FALSE(inspector()->auditionButton()->isEnabled()) << "the engine is not running";
    engineRunning = true;
    // `engineRunning` is a plain bool that announces no change, so the pane has to be told to read
    // it again.
    inspector()->refresh();
    // The refusal comes first: the list must stay empty after Escape and hold one id after Return,
    // which proves that only the confirmed round played.
    for (bool play : {false, true}) {
        QTest::mouseClick(inspector()->auditionButton(), Qt::LeftButton);
        ASSERT_NE(sheet(), nullptr);
        EXPECT_EQ(sheetText("heading"), "Play \"Raffle\" on the PA now?");
        EXPECT_EQ(sheetText("message"), "Everyone within earshot of the speakers will hear it.");
        if (play) {
            saveScreenshot(*sheet(), "audition-confirmation");
            QTest::keyClick(sheet(), Qt::Key_Return);
        } else {
            QTest::keyClick(sheet(), Qt::Key_Escape);
        }
        settle();
        // Either answer closes the sheet, so the next round gets a new one.
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_EQ(playedOnPA.size(), play ? 1u : 0u);
    }
}

TEST_F(LibraryWorkspaceTest, BulkInspectorAndConfirmedDeleteUndoneFromTheUndoManager)
{
    click(anthem);
    click(raffle, Qt::ControlModifier);
    auto* bulk = qobject_cast<BulkAnnouncementInspector*>(workspace->inspector());
    ASSERT_NE(bulk, nullptr);
    EXPECT_EQ(bulk->header()->text(), "2 announcements selected");
    QTest::mouseClick(bulk->matchButton(), Qt::LeftButton);
    EXPECT_EQ(bulk->note()->text(), "They now play at the same loudness: speech at \u221218 LUFS, music at \u221220.");
    EXPECT_EQ(bulk->rowTexts(),
              (std::vector<std::pair<QString, QString>>{{"Anthem", "\u221220 LUFS"}, {"Raffle", "\u221218 LUFS"}}));
    settle();
    saveScreenshot(*workspace, "bulk");

    QTest::mouseClick(bulk->deleteButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheetText("heading"), "Delete 2 announcements?");
    EXPECT_TRUE(sheetText("message").endsWith(" Edit \u25B8 Undo (Ctrl+Z) brings it back."))
        << sheetText("message").toStdString();
    saveScreenshot(*sheet(), "delete-confirmation");
    QTest::keyClick(sheet(), Qt::Key_Return);
    settle();
    // Only Doors open is left, and the list must agree with the store.
    EXPECT_EQ(store->allAnnouncements().size(), 1u);
    EXPECT_EQ(workspace->view().rows()->items().size(), 1u);
    // `findChild` searches below a widget and not the widget itself, so null here means that the
    // pane has no label inside it.
    EXPECT_EQ(workspace->inspector()->findChild<QLabel*>(), nullptr) << "No Selection is a label itself";

    // An undo from the Edit menu puts both back with their schedule; the page redraws.
    ASSERT_EQ(undo.undoActionName(), "Delete");
    undo.undo();
    settle();
    EXPECT_EQ(workspace->view().rows()->items().size(), 3u);
    // Restoring the announcement alone would not do: the cue that went with it has to be back too.
    EXPECT_EQ(store->cuesForAnnouncement(raffle->id).size(), 1u);
}

TEST_F(LibraryWorkspaceTest, DeleteKeyOnOneUnusedRowAndDuplicateFromTheInspector)
{
    click(doors);
    // The key goes to the list and acts on the row selected just before.
    QTest::keyClick(workspace->view().rows(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(sheet(), nullptr) << "nothing else uses it";
    EXPECT_FALSE(store->announcementWithID(doors->id));

    // A duplicate that fails (no sound file to copy) says so in the "Library" alert.
    click(raffle);
    QTest::mouseClick(findButton(*inspector(), "Duplicate"), Qt::LeftButton);
    settle();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheetText("heading"), "Library");
    // Only the start is compared, because the reason for the failure follows the colon.
    EXPECT_TRUE(sheetText("message").startsWith("Couldn't duplicate \u201CRaffle\u201D: "));
    QTest::keyClick(sheet(), Qt::Key_Return);
    settle();
    // Closing the alert also clears the message in the model; otherwise the same text would still
    // be pending.
    EXPECT_FALSE(model->message());

    const auto encore = addAnnouncement("Encore"); // with its sound files
    store->save();
    settle();
    click(encore);
    QTest::mouseClick(findButton(*inspector(), "Duplicate"), Qt::LeftButton);
    settle();
    // Asserted because the next lines dereference the optional.
    ASSERT_TRUE(model->selection);
    EXPECT_NE(*model->selection, encore->id);
    EXPECT_EQ(inspector()->id(), *model->selection) << "the copy's inspector";
    // Anthem, Raffle, Encore and the copy make 4, since Doors open was deleted above. The undo
    // removes only the copy, which leaves 3.
    EXPECT_EQ(workspace->view().rows()->items().size(), 4u);
    EXPECT_EQ(undo.undoActionName(), "Duplicate");
    undo.undo();
    settle();
    EXPECT_EQ(workspace->view().rows()->items().size(), 3u);
}

TEST_F(LibraryWorkspaceTest, RowMenuDeletesThatRowOnlyAfterItsConfirmation)
{
    click(anthem);
    click(doors, Qt::ControlModifier);
    QMenu menu;
    // The menu is made for Raffle while Anthem and Doors open are selected, so an action that went
    // by the selection would delete the wrong rows.
    workspace->fillRowMenu(menu, raffle->id, false);
    std::vector<QString> titles;
    // A separator is listed as "-" so that the grouping is compared along with the texts.
    for (auto* action : menu.actions())
        titles.push_back(action->isSeparator() ? QString("-") : action->text());
    EXPECT_EQ(titles,
              (std::vector<QString>{"Preview on This Computer", "Replace Audio\u2026", "Duplicate", "-",
                                    "Show in Folder", "Export Audio\u2026", "-", "Delete\u2026"}));
    // Delete is the last entry, as the comparison above has just shown.
    menu.actions().back()->trigger();
    settle();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheetText("heading"), "Delete \u201CRaffle\u201D?") << "its schedule asks first";
    QTest::keyClick(sheet(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(store->announcementWithID(raffle->id));
    EXPECT_TRUE(store->announcementWithID(anthem->id)) << "the selection is not deleted";
    EXPECT_TRUE(store->announcementWithID(doors->id));
}

// Edit ▸ Undo and Redo run the window's undo manager, named after the step; Ctrl+Z and
// Ctrl+Shift+Z reach it while the menu is closed.
TEST_F(LibraryWorkspaceTest, EditMenuUndoesAndRedoesTheDeleteByName)
{
    QMenuBar bar;
    MenuCommands commands;
    // The same undo manager that the page model was given, so these menu actions take back what is
    // done in the workspace.
    commands.undo = &undo;
    ShellMenus menus(bar, commands, {});
    // Stands in for opening the menu by sending its signals. The names and enabled states are
    // right only between the two: `aboutToHide` enables the actions again for the shortcuts, so
    // both pairs are read before it.
    const auto titles = [&] {
        emit menus.editMenu()->aboutToShow();
        const auto out = std::pair(menus.undoAction()->text(), menus.redoAction()->text());
        const auto enabled = std::pair(menus.undoAction()->isEnabled(), menus.redoAction()->isEnabled());
        emit menus.editMenu()->aboutToHide();
        return std::pair(out, enabled);
    };
    EXPECT_EQ(titles(), std::pair(std::pair(QString("Undo"), QString("Redo")), std::pair(false, false)));
    EXPECT_EQ(menus.undoAction()->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(menus.redoAction()->shortcut(), QKeySequence("Ctrl+Shift+Z"));
    EXPECT_TRUE(menus.undoAction()->isEnabled()) << "the shortcut stays live while the menu is closed";
    menus.undoAction()->trigger(); // nothing to undo: nothing happens

    click(doors);
    QTest::keyClick(workspace->view().rows(), Qt::Key_Delete);
    settle();
    // The delete gives Undo its name and leaves Redo disabled; after the undo the two change
    // places.
    EXPECT_EQ(titles(), std::pair(std::pair(QString("Undo Delete"), QString("Redo")), std::pair(true, false)));
    menus.undoAction()->trigger();
    settle();
    EXPECT_TRUE(store->announcementWithID(doors->id)) << "back with its id";
    EXPECT_EQ(workspace->view().rows()->items().size(), 3u);
    EXPECT_EQ(titles(), std::pair(std::pair(QString("Undo"), QString("Redo Delete")), std::pair(false, true)));
    // The round trip goes on past one undo: redo must delete the same announcement, and the undo
    // after it must restore it under the same id.
    menus.redoAction()->trigger();
    settle();
    EXPECT_FALSE(store->announcementWithID(doors->id));
    menus.undoAction()->trigger();
    settle();
    EXPECT_TRUE(store->announcementWithID(doors->id)) << "undo, redo, undo";
}

// Opens the workspace on the Sequences list with Evening selected. Evening has the steps Anthem,
// Doors open and Raffle, in that order, and Morning has only Doors open.
class SequencePaneTest : public LibraryWorkspaceTest {
protected:
    void SetUp() override
    {
        LibraryWorkspaceTest::SetUp();
        services.playSequenceOnPA = [this](const QUuid& id) { playedOnPA.push_back(id); };
        // The base set-up has already opened a workspace, so it is opened again to be built with
        // `playSequenceOnPA` set. The old one has to go first: `open` replaces the model before
        // the workspace, and the old workspace was made over the old model.
        workspace.reset();
        open();
        evening = addSequence(
            "Evening",
            {LibraryFixture::step(anthem->id), LibraryFixture::step(doors->id), LibraryFixture::step(raffle->id)});
        morning = addSequence("Morning", {LibraryFixture::step(doors->id)});
        store->save();
        QTest::mouseClick(findButton(*workspace, "Sequences"), Qt::LeftButton);
        settle();
        select(evening);
    }
    void select(const Live<PlaySequence>& s)
    {
        workspace->view().rows()->clickRow(s->id.toString(QUuid::WithoutBraces), Qt::NoModifier);
        settle();
    }
    SequenceInspector* pane() { return qobject_cast<SequenceInspector*>(workspace->inspector()); }
    // Reads the steps from the store and not from the pane, so a reorder that only moved rows on
    // screen would not pass.
    std::vector<QUuid> stepAnnouncements()
    {
        std::vector<QUuid> out;
        for (const auto& step : steps(*store->sequenceWithID(evening->id)))
            out.push_back(step.announcementID);
        return out;
    }
    Live<PlaySequence> evening, morning;
};

TEST_F(SequencePaneTest, ThreeStepsDraggedIntoAnotherOrder)
{
    ASSERT_NE(pane(), nullptr);
    EXPECT_EQ(pane()->stepEditors().size(), 3u);
    saveScreenshot(*workspace, "sequence-three-steps");

    // The list's drag reports the destination counted before the move: the first step to the end.
    auto* list = pane()->stepList();
    // The destination is the row to insert before, counted while the moved row is still in place.
    // Moving row 0 of Anthem, Doors open, Raffle to 3 gives Doors open, Raffle, Anthem; a
    // destination of 2 would leave Anthem in the middle.
    ASSERT_TRUE(list->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    settle();
    EXPECT_EQ(stepAnnouncements(), (std::vector<QUuid>{doors->id, raffle->id, anthem->id}));
    EXPECT_EQ(pane()->stepEditors().size(), 3u) << "the list is rebuilt from the store";
    saveScreenshot(*workspace, "sequence-reordered");
}

TEST_F(SequencePaneTest, TitleDraftKeptOnLeavingAndPutBackOnEscape)
{
    auto* inspector = pane();
    inspector->titleField()->selectAll();
    QTest::keyClicks(inspector->titleField(), "  Evening show  ");
    EXPECT_EQ(inspector->draftCaption()->text(), "Unsaved changes to the title or notes.");
    QTest::keyClick(inspector->titleField(), Qt::Key_Return);
    EXPECT_EQ(store->sequenceWithID(evening->id)->title, "Evening show");
    EXPECT_FALSE(inspector->saveButton()->isEnabled());

    // The title has just been saved, so the notes are the whole draft that Escape drops.
    QTest::keyClicks(inspector->notesField(), "after the anthem");
    QTest::keyClick(inspector, Qt::Key_Escape);
    EXPECT_EQ(inspector->notesField()->toPlainText(), QString::fromStdString(evening->notes)) << "as stored";
    // Appends to the title saved above, giving "Evening show late". Selecting Morning without
    // pressing Return has to apply it.
    QTest::keyClicks(inspector->titleField(), " late");
    select(morning);
    EXPECT_EQ(store->sequenceWithID(evening->id)->title, "Evening show late") << "applied on leaving";
}

TEST_F(SequencePaneTest, PreviewErrorPlayOnPAConfirmationAndDuplicate)
{
    host.previewError = "Nothing in this sequence can play.";
    QTest::mouseClick(pane()->previewButton(), Qt::LeftButton);
    // The host is asked for the sequence by its title, and the failed try is recorded too.
    EXPECT_EQ(host.previewed, std::vector<std::string>{"Evening"});
    EXPECT_EQ(pane()->errorRow()->text(), "Nothing in this sequence can play.");
    chimes.setPlaying(evening->id);
    EXPECT_EQ(pane()->previewButton()->text(), "Stop preview");
    chimes.setPlaying(std::nullopt);

    EXPECT_FALSE(pane()->playButton()->isEnabled()) << "the engine is not running";
    engineRunning = true;
    // As with announcements, changing the flag tells the pane nothing, so it is reloaded before
    // the button can be used.
    pane()->reload();
    QTest::mouseClick(pane()->playButton(), Qt::LeftButton);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheetText("heading"), "Play \"Evening\" on the PA now?");
    saveScreenshot(*workspace, "sequence-play-confirmation");
    QTest::keyClick(sheet(), Qt::Key_Return);
    settle();
    // Exactly one id: the disabled button played nothing earlier, and Return confirmed a single
    // play.
    EXPECT_EQ(playedOnPA, std::vector<QUuid>{evening->id});

    QTest::mouseClick(findButton(*pane(), "Duplicate"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(model->sequenceSelection);
    EXPECT_NE(*model->sequenceSelection, evening->id);
    // Only the start of the title is compared, which leaves open how the copy's name goes on.
    EXPECT_EQ(store->sequenceWithID(*model->sequenceSelection)->title.starts_with("Evening"), true);
    EXPECT_EQ(undo.undoActionName(), "Duplicate");
}

// A second selection of as many sequences gets its own bulk pane: Delete removes the sequences
// selected now, not the ones the first pane was made for.
TEST_F(SequencePaneTest, BulkDeleteTakesTheSequencesSelectedNow)
{
    // Both pairs have two sequences, so a pane that was kept because the count had not changed
    // would still hold Evening and Morning.
    const auto night = addSequence("Night", {LibraryFixture::step(doors->id)});
    const auto noon = addSequence("Noon", {LibraryFixture::step(anthem->id)});
    store->save();
    settle();
    select(evening);
    workspace->view().rows()->clickRow(morning->id.toString(QUuid::WithoutBraces), Qt::ControlModifier);
    settle();
    ASSERT_NE(qobject_cast<BulkSequenceInspector*>(workspace->inspector()), nullptr);
    // Straight to another pair (as a search or a script may change it), no single one between.
    model->sequenceSelection = night->id;
    // The selection is spread over two fields, one id in `sequenceSelection` and the others in
    // `moreSequences`, so both must be set before `sync`.
    model->moreSequences = {noon->id};
    // The model was changed directly and no row was clicked, so the workspace is told to bring its
    // pane in line.
    workspace->sync();
    settle();
    // Fetched after `sync`, since a pane from before it may have been replaced.
    auto* bulk = qobject_cast<BulkSequenceInspector*>(workspace->inspector());
    ASSERT_NE(bulk, nullptr);
    QTest::mouseClick(bulk->deleteButton(), Qt::LeftButton);
    settle();
    // Whether a question comes up is left open here; what counts is which sequences are gone
    // afterwards.
    if (sheet()) {
        QTest::keyClick(sheet(), Qt::Key_Return);
        settle();
    }
    EXPECT_TRUE(store->sequenceWithID(evening->id));
    EXPECT_TRUE(store->sequenceWithID(morning->id));
    EXPECT_FALSE(store->sequenceWithID(night->id));
    EXPECT_FALSE(store->sequenceWithID(noon->id));
}

// Lines added to the "Library" alert while it is open show in it; closing it clears them all.
TEST_F(LibraryWorkspaceTest, LinesAddedToAnOpenAlertShowInIt)
{
    // Duplicates that fail (no sound file to copy), the second while the first one's alert is open.
    model->duplicateAnnouncement(raffle->id);
    settle();
    ASSERT_NE(sheet(), nullptr);
    const QString first = sheetText("message");
    model->duplicateAnnouncement(raffle->id);
    settle();
    // The same announcement fails twice for the same reason, so the alert shows one line twice,
    // joined by a line break.
    EXPECT_EQ(sheetText("message"), first + "\n" + first);
    QTest::keyClick(sheet(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(model->message());
}

} // namespace
