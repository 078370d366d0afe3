/*
 * Joins the library's toolbar, list and inspector pane into one page and opens the dialogs the
 * model calls for. Actions change the model and then call sync(), which redraws buttons, list and
 * pane and opens confirmations, alerts and the chime sheet from the model's state. Changes
 * reported by the model or by a store save go through scheduleSync(), which folds a burst into one
 * later sync(). A selection change in the list takes a shorter way, through syncPane() alone. The
 * pane keeps its inspector as long as paneKey() gives the same text, and gets a new one otherwise.
 */
#include "Orvane/ui/library/views/LibraryWorkspace.h"

#include "Orvane/base/QtText.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/kit/Segments.h"
#include "Orvane/ui/library/LibraryHost.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/views/AnnouncementInspector.h"
#include "Orvane/ui/library/views/BulkInspectors.h"
#include "Orvane/ui/library/views/LibraryCells.h"
#include "Orvane/ui/library/views/LibrarySheetParts.h"
#include "Orvane/ui/library/views/LibrarySheets.h"
#include "Orvane/ui/library/views/LibraryView.h"
#include "Orvane/ui/library/views/SequenceInspector.h"
#include "Orvane/ui/main/views/ListStyles.h"

#include <QButtonGroup>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

namespace {

// A pane for several items is made for exactly those items: another set of the same size gets
// its own.
std::string keyOf(std::string kind, const std::set<QUuid>& ids)
{
    // The set is sorted, so the same ids give the same key however they were selected: b then a,
    // or a then b, both give "announcements:{a}:{b}".
    for (const auto& id : ids)
        kind += ":" + id.toString().toStdString();
    return kind;
}

// The inspector column: ideally 320 points wide, giving way down to 280 while the list beside
// it is narrower than its columns' ideal widths, and widening up to 420 for what the inspector
// in it needs.
constexpr int kInspectorIdeal = 320;
constexpr int kInspectorMinimum = 280;
constexpr int kInspectorMaximum = 420;
// The list's margins, row insets and scroll bar around its columns.
constexpr int kListChrome = 90;

// The scroll area around the inspector. Its contents follow its width and scroll only vertically,
// so anything wider than the pane would be cut off; that is why fitPane() asks the inspector how
// much it needs.
class InspectorPane : public QScrollArea {
public:
    InspectorPane()
    {
        setWidgetResizable(true);
        setFixedWidth(kInspectorIdeal);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        View::transparentScrollPane(*this);
    }
};

// The placeholder shown when nothing is selected. The description is read as UTF-8, since one of
// them holds an arrow.
QLabel* noSelection(const char* description)
{
    auto* label = new QLabel(QStringLiteral("No Selection\n") + QString::fromUtf8(description));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: gray;"));
    return label;
}

} // namespace

void LibraryWorkspace::resizeEvent(QResizeEvent* event)
{
    // width() already gives the new size when this event arrives, so the pane can be fitted from
    // it directly.
    fitPane();
    QWidget::resizeEvent(event);
}

void LibraryWorkspace::fitPane()
{
    // It never gives way below what the inspector in it needs.
    // The pane's frame and its scroll bar come on top of what the inspector needs.
    const int chrome = 2 * pane_->frameWidth() + pane_->verticalScrollBar()->sizeHint().width();
    // With no inspector the need is 0, which the next line raises to the 280 minimum.
    const int needed = inspector_ ? inspector_->minimumSizeHint().width() + chrome : 0;
    const int least = std::clamp(needed, kInspectorMinimum, kInspectorMaximum);
    // Measured on the announcement columns for both lists, so switching to sequences does not
    // change the room set aside for the list.
    const int list = idealWidth(announcementColumns()) + kListChrome;
    // Say the columns want 800, so the list takes 890. A page 1200 wide leaves 310, and the pane
    // gets 310; one 1000 wide leaves 110, and it gets 280. An inspector needing 380 gets 380 in
    // both cases. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    pane_->setFixedWidth(std::clamp(width() - list, least, std::max(least, kInspectorIdeal)));
}

LibraryWorkspace::LibraryWorkspace(LibraryPageModel& model, LibraryServices services, QWidget* parent)
    : QWidget(parent), model_(model), services_(std::move(services))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(12, 8, 12, 4);
    auto* title = new QLabel(QStringLiteral("Library"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    toolbar->addWidget(title);
    toolbar->addStretch(1);
    progress_ = new QLabel;
    toolbar->addWidget(progress_);
    // A button group is exclusive by default, so one of the two list buttons is lit at a time.
    auto* show = new QButtonGroup(this);
    showAnnouncements_ = new QPushButton(QStringLiteral("Announcements"));
    showSequences_ = new QPushButton(QStringLiteral("Sequences"));
    for (auto* b : {showAnnouncements_, showSequences_}) {
        styleLitWhenChecked(*b);
        b->setToolTip(
            QStringLiteral("Sequences play several announcements in order, as one: welcome, anthem, thank-you"));
        show->addButton(b);
        toolbar->addWidget(b);
    }
    connect(showAnnouncements_, &QPushButton::clicked, this, [this] {
        model_.setShowSequences(false);
        sync();
    });
    connect(showSequences_, &QPushButton::clicked, this, [this] {
        model_.setShowSequences(true);
        sync();
    });
    add_ = new QToolButton;
    add_->setText(QStringLiteral("Add"));
    add_->setToolTip(QStringLiteral("Import, record or generate an announcement, or make a sequence"));
    add_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(add_);
    menu->addAction(QStringLiteral("Import Audio Files\u2026"), this, &LibraryWorkspace::importAudioFiles);
    menu->addAction(QStringLiteral("Record\u2026"), this, &LibraryWorkspace::record);
    menu->addAction(QStringLiteral("Generate from Text\u2026"), this, &LibraryWorkspace::generate);
    menu->addSeparator();
    menu->addAction(QStringLiteral("New Sequence"), this, [this] {
        model_.newSequence();
        sync();
    });
    add_->setMenu(menu);
    toolbar->addWidget(add_);
    inspectorButton_ = new QPushButton(QStringLiteral("Inspector"));
    styleLitWhenChecked(*inspectorButton_);
    inspectorButton_->setToolTip(QStringLiteral("Show or hide the inspector"));
    // The signal carries the button's state after the click, which becomes the model's setting;
    // sync() then sets the button from the model again.
    connect(inspectorButton_, &QPushButton::clicked, this, [this](bool on) {
        model_.showInspector = on;
        sync();
    });
    toolbar->addWidget(inspectorButton_);
    layout->addLayout(toolbar);

    // The list and the inspector pane.
    auto* body = new QHBoxLayout;
    view_ = new LibraryView(model_);
    body->addWidget(view_, 1);
    pane_ = new InspectorPane;
    body->addWidget(pane_);
    layout->addLayout(body, 1);

    view_->rowMenu = [this](QMenu& menu, const QUuid& id, bool sequence) { fillRowMenu(menu, id, sequence); };
    // Goes to syncPane() and not to sync(): a full sync would rebuild the list under the click
    // that changed the selection.
    connect(view_, &LibraryView::selectionChanged, this, &LibraryWorkspace::syncPane);
    connect(view_, &LibraryView::newSequenceRequested, this, [this] {
        model_.newSequence();
        sync();
    });
    // Queued, because several changes may follow one another and each sync() rebuilds the whole
    // list. The end of an import run is shown at once.
    connect(&model_, &LibraryPageModel::changed, this, &LibraryWorkspace::scheduleSync);
    connect(&model_, &LibraryPageModel::importRunFinished, this, &LibraryWorkspace::sync);
    // The observer holds this object, so the destructor has to remove it by the handle kept here.
    saveObserver_ = model_.store().addSaveObserver([this] { scheduleSync(); });
    // The first sync makes the first inspector and fits the pane; it needs all the widgets and
    // services set up above.
    sync();
}

LibraryWorkspace::~LibraryWorkspace()
{
    // Removed before the inspector goes, so that a save made by its last draft does not call back
    // into a workspace being destroyed.
    model_.store().removeSaveObserver(saveObserver_);
    delete pane_->takeWidget(); // an inspector applies its draft while the store is there
    inspector_ = nullptr;
}

// Gives the first visible dialog found among all descendants, or null. The visibility test passes
// over dialogs that have closed but are still waiting to be deleted.
QDialog* LibraryWorkspace::openSheet() const
{
    for (auto* sheet : findChildren<QDialog*>())
        if (sheet->isVisible())
            return sheet;
    return nullptr;
}

void LibraryWorkspace::scheduleSync()
{
    // Sets the flag and reads its old value in one step: of three changes in a row, the first
    // queues a sync and the other two return here.
    if (std::exchange(syncPending_, true))
        return;
    // Runs from the event loop, after the code that reported the change has finished. With this
    // object as context, the call is dropped if the workspace is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { sync(); }, Qt::QueuedConnection);
}

void LibraryWorkspace::sync()
{
    // Cleared before any work, so a change reported during this sync queues another instead of
    // being lost.
    syncPending_ = false;
    const bool sequences = model_.showSequences();
    // An exclusive group ignores unchecking its lit button; lighting the other one turns it off.
    // Setting both therefore ends right whichever way the list switched.
    showAnnouncements_->setChecked(!sequences);
    showSequences_->setChecked(sequences);
    inspectorButton_->setChecked(model_.showInspector);
    progress_->setText(qs(model_.importProgressText()));
    view_->reload();
    syncPane();

    // The sheets the model calls for, one of each at a time.
    if (const auto& pending = model_.pendingDelete(); pending && !deleteSheet_)
        deleteSheet_ = openConfirmation(
            this, qs(pending->title), qs(model_.pendingDeleteMessage()), QStringLiteral("Delete"), true,
            [this] { model_.confirmDelete(); }, [this] { model_.cancelDelete(); });
    if (const auto& message = model_.message(); message && !message->empty()) {
        if (!alert_)
            alert_ = openAlert(this, QStringLiteral("Library"), qs(*message), [this] { model_.dismissMessage(); });
        else
            setAlertMessage(alert_, qs(*message)); // lines added while it is open, which closing it clears
    }
    if (model_.pendingImport() && !chimeSheet_) {
        chimeSheet_ = new ImportChimeSheet(model_, services_.chimes, this);
        // open() shows the sheet window-modal and returns at once, so sync() does not wait for the
        // answer.
        chimeSheet_->open();
    }
}

// Names what the pane should show, as "hidden", "sequence:{id}" or "announcements:{a}:{b}". The
// cases must be tested in the same order as in makeInspector(); otherwise the pane could keep an
// inspector that no longer fits the selection.
std::string LibraryWorkspace::paneKey()
{
    if (!model_.showInspector)
        return "hidden";
    if (model_.showSequences()) {
        if (!model_.moreSequences.empty())
            return keyOf("sequences", model_.selectedSequenceIDs());
        if (const auto s = model_.selectedSequence())
            return "sequence:" + s->id.toString().toStdString();
        return "no sequence";
    }
    if (!model_.moreSelected.empty())
        return keyOf("announcements", model_.selectedAnnouncementIDs());
    if (const auto a = model_.selectedAnnouncement())
        return "announcement:" + a->id.toString().toStdString();
    return "no announcement";
}

void LibraryWorkspace::syncPane()
{
    const std::string key = paneKey();
    pane_->setVisible(model_.showInspector);
    // The same subject keeps its widget, so an edit under way is not torn down by a sync. The two
    // announcement inspectors are asked to read their data again.
    if (key == paneKey_) {
        if (auto* a = qobject_cast<AnnouncementInspector*>(inspector_))
            a->refresh();
        else if (auto* bulk = qobject_cast<BulkAnnouncementInspector*>(inspector_))
            bulk->refresh();
        return;
    }
    paneKey_ = key;
    // The old inspector goes first, so it applies its draft before the new one reads the store;
    // later, as the click that changed the selection may have come from inside it.
    if (QWidget* old = pane_->takeWidget()) {
        old->hide();
        if (auto* a = qobject_cast<AnnouncementInspector*>(old))
            a->model().draft.leave();
        else if (auto* s = qobject_cast<SequenceInspector*>(old))
            s->leave();
        // takeWidget() handed the old inspector over to this code, so the scroll area will not
        // delete it.
        old->deleteLater();
    }
    inspector_ = makeInspector();
    if (inspector_) {
        pane_->setWidget(inspector_);
        // Has to follow setWidget(), which turns the background fill on.
        inspector_->setAutoFillBackground(false); // the console panel shows behind it
        inspector_->installEventFilter(this);     // its needs change with its content
    }
    // Comes last, since the width depends on the minimum size of the inspector just put in.
    fitPane();
}

// A layout request means the inspector's contents changed, so its needed width may have too. The
// event is only watched and still reaches the inspector; one that has been replaced no longer
// matches and is passed over.
bool LibraryWorkspace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == inspector_ && event->type() == QEvent::LayoutRequest)
        fitPane();
    return QWidget::eventFilter(watched, event);
}

// Makes a new inspector for the current selection, or null when the pane is hidden. Several
// selected items are tested before a single one, because the main selection is set in both cases.
// The result has no parent until syncPane() puts it in the pane.
QWidget* LibraryWorkspace::makeInspector()
{
    if (!model_.showInspector)
        return nullptr;
    auto& store = model_.store();
    if (model_.showSequences()) {
        if (!model_.moreSequences.empty()) {
            const auto ids = model_.selectedSequenceIDs();
            // The ids are copied into the handler, so its delete button asks for exactly the items
            // the pane was made for and counts.
            return new BulkSequenceInspector(int(ids.size()), [this, ids] {
                model_.requestDelete({}, ids);
                sync();
            });
        }
        if (const auto s = model_.selectedSequence()) {
            const QUuid id = s->id;
            SequenceActions actions;
            actions.chimes = services_.chimes;
            // Finds the sequence again at each preview, so it plays the steps as they are in the
            // store now. If it has been deleted meanwhile, nothing plays and no text comes back.
            actions.preview = [this](const QUuid& sequenceID, int fromStep) -> std::optional<std::string> {
                const auto sequence = model_.store().sequenceWithID(sequenceID);
                return sequence ? model_.host().previewSequence(sequence, fromStep) : std::nullopt;
            };
            actions.engineRunning = services_.engineRunning;
            actions.playOnPA = services_.playSequenceOnPA;
            actions.duplicate = [this, id] {
                model_.duplicateSequence(id);
                sync();
            };
            actions.confirm = [this](const QString& title, const QString& message, const QString& accept,
                                     std::function<void()> onAccept) {
                openConfirmation(this, title, message, accept, false, std::move(onAccept));
            };
            return new SequenceInspector(store, id, std::move(actions));
        }
        return noSelection("Select a sequence, or use Add \u25B8 New Sequence.");
    }
    if (!model_.moreSelected.empty())
        return new BulkAnnouncementInspector(store, model_.selectedAnnouncementIDs(), services_.chimes,
                                             [this](const std::set<QUuid>& ids) {
                                                 model_.requestDelete(ids, {});
                                                 sync();
                                             });
    if (const auto a = model_.selectedAnnouncement()) {
        const QUuid id = a->id;
        return new AnnouncementInspector(store, id, model_.host(), services_, [this, id] {
            model_.duplicateAnnouncement(id);
            sync();
        });
    }
    return noSelection("Select an announcement.");
}

// Every item works on the row the menu was opened on, not on the selection: with three rows
// selected, "Delete" from one row's menu asks for that row alone.
void LibraryWorkspace::fillRowMenu(QMenu& menu, const QUuid& id, bool sequence)
{
    // Adds an item for a service the page was given. One left empty still shows, greyed out, so
    // the menu keeps its shape. The function and the id are copied, as the item runs after this
    // method has returned.
    const auto service = [&](const char* title, const std::function<void(const QUuid&)>& run) {
        QAction* action = menu.addAction(QString::fromUtf8(title), this, [run, id] {
            if (run)
                run(id);
        });
        action->setEnabled(bool(run));
    };
    // Files the request under the row's own kind; the sync() after it opens the confirmation.
    const auto deleteItem = [this, id, sequence] {
        sequence ? model_.requestDelete({}, {id}) : model_.requestDelete({id}, {});
        sync();
    };
    if (sequence) {
        menu.addAction(QStringLiteral("Duplicate"), this, [this, id] {
            model_.duplicateSequence(id);
            sync();
        });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Delete\u2026"), this, deleteItem);
        return;
    }
    menu.addAction(QStringLiteral("Preview on This Computer"), this, [this, id] { model_.previewAnnouncement(id); });
    service("Replace Audio\u2026", services_.replaceAudio);
    menu.addAction(QStringLiteral("Duplicate"), this, [this, id] {
        model_.duplicateAnnouncement(id);
        sync();
    });
    menu.addSeparator();
    service("Show in Folder", services_.showFile);
    service("Export Audio\u2026", services_.exportAudio);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete\u2026"), this, deleteItem);
}

void LibraryWorkspace::importAudioFiles()
{
    if (!services_.chooseAudioFiles)
        return;
    // An empty result means the dialog was cancelled, and the model is then left alone.
    auto files = services_.chooseAudioFiles(this);
    if (!files.empty())
        model_.chooseFiles(std::move(files)); // the chime sheet follows
    sync();
}

void LibraryWorkspace::record()
{
    // sheet_ is shared with generate(), so neither sheet opens while the other is up. The service
    // may also return no sheet, in which case nothing opens.
    if (services_.recordSheet && !sheet_) {
        sheet_ = services_.recordSheet(this);
        if (sheet_)
            sheet_->open();
    }
}

void LibraryWorkspace::generate()
{
    if (services_.generateSheet && !sheet_) {
        sheet_ = services_.generateSheet(this);
        if (sheet_)
            sheet_->open();
    }
}

} // namespace orvane
