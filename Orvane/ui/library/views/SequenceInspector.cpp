/*
 * Shows one sequence for editing and keeps the widgets in step with the store. Title and notes go
 * through a draft, while the chime, added steps and moved steps are written to the store directly.
 * A save reaches the observer set up in the constructor, which queues reload(); that looks the
 * sequence up again by id and refreshes the chime, length, step rows and buttons. Step editors are
 * rebuilt only when the ids or their order differ from shownSteps_, otherwise they are given the
 * new step values in place.
 */
#include "Orvane/ui/library/views/SequenceInspector.h"

#include "Orvane/base/QtText.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/playlogic/SequenceLength.h"
#include "Orvane/ui/kit/ChimePicker.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/library/views/LibrarySheetParts.h"
#include "Orvane/ui/library/views/StepEditor.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace orvane {

namespace {

// Searches all sequences for the id and gives null when none has it, as after a deletion. Callers
// look the sequence up at each use instead of keeping the pointer, and check for null.
Live<PlaySequence> findSequence(LibraryStore& store, const QUuid& id)
{
    for (auto& sequence : store.allSequences()) {
        if (sequence->id == id)
            return sequence;
    }
    return nullptr;
}

QString chimeText(const PlaySequence& sequence)
{
    return sequence.chimeRaw ? qs(ChimeChoice::parse(*sequence.chimeRaw).displayName()) : QStringLiteral("Default");
}

// An unset chimeRaw stays nullopt, so "use the default" remains distinct from every parsed choice.
std::optional<ChimeChoice> sequenceChimeOf(const PlaySequence& sequence)
{
    return sequence.chimeRaw ? std::optional(ChimeChoice::parse(*sequence.chimeRaw)) : std::nullopt;
}

// Places each step editor across the whole width the list shows. A list laid out top to bottom
// keeps the width its rows had at its last layout (made while the inspector was being built,
// or at another width of the column), and would leave the editors running past its edge.
class StepRowsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Item widgets are children of the list's viewport, so its width is the room really
        // visible. With a row laid out at 400 and a viewport now 320 wide, the editor gets 320;
        // top and height still come from the row.
        const QWidget* viewport = editor->parentWidget();
        editor->setGeometry(0, option.rect.top(), viewport ? viewport->width() : option.rect.width(),
                            option.rect.height());
    }
};

// Starts hidden, so an unused caption takes no room; showCaptionText() reveals it.
QLabel* caption(bool orange)
{
    auto* label = new QLabel;
    label->setWordWrap(true);
    label->setStyleSheet(orange ? QStringLiteral("color: #d9822b; font-size: 11px;")
                                : QStringLiteral("color: gray; font-size: 11px;"));
    label->hide();
    return label;
}

// Nullopt both empties and hides the label, which is how an earlier error is cleared after a call
// that succeeds.
void showCaptionText(QLabel* label, const std::optional<std::string>& text)
{
    label->setText(text ? qs(*text) : QString());
    label->setVisible(text.has_value());
}

} // namespace

SequenceInspector::SequenceInspector(LibraryStore& store, const QUuid& sequenceID, SequenceActions actions,
                                     QWidget* parent)
    : DraftInspector(parent),
      store_(store),
      sequenceID_(sequenceID),
      actions_(std::move(actions)),
      draft_(std::make_unique<DraftEditor<PlaySequence>>(store, sequenceID))
{
    // Comes before the layout code, which takes its buttons, caption and text fields from
    // fields().
    makeFields(*draft_, 3);
    auto* layout = new QVBoxLayout(this);

    // The draft's buttons and "Duplicate".
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(fields().saveButton());
    top->addWidget(fields().cancelButton());
    top->addStretch(1);
    if (actions_.duplicate) {
        auto* duplicate = inspectorButton(
            QStringLiteral("Duplicate"),
            QStringLiteral("A copy with the same steps; not scheduled and not on the Quick Board (Ctrl+D)"));
        connect(duplicate, &QPushButton::clicked, this, [this] { actions_.duplicate(); });
        top->addWidget(duplicate);
    }
    layout->addLayout(top);
    layout->addWidget(fields().caption());

    // The sequence.
    auto* sequenceBox = new QGroupBox(QStringLiteral("Sequence"));
    auto* form = new QFormLayout(sequenceBox);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows); // fits the inspector column
    form->addRow(QStringLiteral("Title"), fields().titleField());
    form->addRow(QStringLiteral("Notes"), fields().notesField());
    if (actions_.chimes) {
        ChimePicker::Options options;
        options.title = QStringLiteral("Chime before step 1");
        // The picker gets a reader and a writer instead of a value. Both find the sequence anew,
        // so a picker that outlives its sequence reads "default" and writes nothing.
        options.selection = {[this]() -> std::optional<ChimeChoice> {
                                 const auto sequence = findSequence(store_, sequenceID_);
                                 if (!sequence || !sequence->chimeRaw)
                                     return std::nullopt;
                                 return ChimeChoice::parse(*sequence->chimeRaw);
                             },
                             [this](const std::optional<ChimeChoice>& choice) {
                                 const auto sequence = findSequence(store_, sequenceID_);
                                 if (!sequence)
                                     return;
                                 store_.context().modify(sequence, [&](PlaySequence& s) {
                                     // Choosing the default clears the field instead of storing a
                                     // value for it.
                                     s.chimeRaw = choice ? std::optional(choice->raw()) : std::nullopt;
                                 });
                                 store_.save();
                             }};
        options.allowsDefault = true;
        options.allowsEmergency = false;
        options.titleAbove = true; // its long title beside it would leave the choice no room
        chimePicker_ = new ChimePicker(actions_.chimes, std::move(options));
        fitToChoices(*chimePicker_->comboBox());
        form->addRow(chimePicker_);
    } else {
        // Without a chime source the chime is read-only text, filled in by reload().
        chime_ = new QLabel;
        form->addRow(QStringLiteral("Chime"), chime_);
    }
    length_ = new QLabel;
    form->addRow(QStringLiteral("Length"), length_);
    layout->addWidget(sequenceBox);

    // The steps: dragged into another order, each edited in place.
    auto* stepsBox = new QGroupBox(QStringLiteral("Steps"));
    auto* stepsLayout = new QVBoxLayout(stepsBox);
    steps_ = new QListWidget;
    steps_->setDragDropMode(QAbstractItemView::InternalMove);
    steps_->setDefaultDropAction(Qt::MoveAction);
    steps_->setSelectionMode(QAbstractItemView::SingleSelection);
    steps_->setSpacing(1);
    steps_->setResizeMode(QListView::Adjust);
    steps_->setItemDelegate(new StepRowsDelegate(steps_)); // the editors follow the column's width
    steps_->setFrameShape(QFrame::NoFrame);
    // Neither scroll bar is needed: reload() fixes the height to fit all the rows and sets a
    // minimum width for the widest editor.
    steps_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    steps_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt reports the destination as a gap in the numbering before the move: dragging row 0 below
    // row 2 gives first 0, last 0 and destination 3. The list widget has already moved its own row
    // by now, but shownSteps_ still holds the old order, so the reload after the save finds a
    // difference and rebuilds the editors with correct indices.
    connect(steps_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                std::set<int> sources;
                for (int i = first; i <= last; ++i)
                    sources.insert(i);
                moveSteps(store_, sequenceID_, sources, destination); // saves; the list is rebuilt after
            });
    stepsLayout->addWidget(steps_);
    add_ = new QToolButton;
    add_->setText(QStringLiteral("Add Step"));
    add_->setIcon(symbolIcon(QStringLiteral("plus"), palette().color(QPalette::ButtonText)));
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add_->setPopupMode(QToolButton::InstantPopup);
    add_->setMenu(new QMenu(add_));
    // Filled on each opening, so the menu lists the announcements as they are at that moment.
    connect(add_->menu(), &QMenu::aboutToShow, this, [this] {
        QMenu* menu = add_->menu();
        menu->clear();
        // The id is captured by value because the loop's reference is gone by the time an item is
        // chosen.
        for (const auto& announcement : store_.allAnnouncements())
            menu->addAction(qs(announcement->title),
                            [this, id = announcement->id] { addStep(store_, sequenceID_, id); });
    });
    stepsLayout->addWidget(add_, 0, Qt::AlignLeft);
    auto* footer = caption(false);
    showCaptionText(footer,
                    "Drag steps to reorder. A step that waits for GO plays only when someone presses GO "
                    "(Return), in the header, the menu bar or on a phone.");
    stepsLayout->addWidget(footer);
    layout->addWidget(stepsBox);

    // Preview and play.
    auto* play = new QHBoxLayout;
    // Created without a title; reload() sets the text and icon according to whether this sequence
    // is being previewed.
    preview_ = inspectorButton({},
                               QStringLiteral("Every step in order on this computer's speakers or headphones; a step "
                                              "that waits for GO starts after 2 s"));
    connect(preview_, &QPushButton::clicked, this, [this] {
        if (!actions_.preview)
            return;
        // Index 0 starts at the first step. The callback returns an error text or nullopt, so a
        // successful call also removes the previous error. The same call is made when the button
        // reads "Stop preview".
        showCaptionText(error_, actions_.preview(sequenceID_, 0));
        reload();
    });
    play_ = inspectorButton(QStringLiteral("Play on PA\u2026"), {});
    connect(play_, &QPushButton::clicked, this, [this] {
        const auto sequence = findSequence(store_, sequenceID_);
        if (!sequence || !actions_.playOnPA)
            return;
        const QUuid id = sequenceID_;
        // Holds copies of the callback and the id and nothing of this inspector, so it can still
        // run if the pane has been replaced while the question was open.
        auto playOnPA = [play = actions_.playOnPA, id] { play(id); };
        if (actions_.confirm)
            actions_.confirm(qs("Play \"" + sequence->title + "\" on the PA now?"),
                             QStringLiteral("Everyone within earshot of the speakers will hear it."),
                             QStringLiteral("Play on PA"), playOnPA);
        else
            playOnPA();
    });
    play->addWidget(preview_);
    play->addWidget(play_);
    play->addStretch(1);
    layout->addLayout(play);
    error_ = caption(true);
    layout->addWidget(error_);
    layout->addStretch(1);
    if (actions_.chimes) {
        connect(actions_.chimes, &ChimeSource::playingChanged, this, &SequenceInspector::reload);
        // The system output's refusal shows only while it holds; other failures stay.
        connect(actions_.chimes, &ChimeSource::systemOutputChanged, this, [this] {
            if (actions_.chimes->refusalOutdated(error_->text()))
                showCaptionText(error_, std::nullopt);
        });
    }

    // A step edit saves from inside the editor: the list is rebuilt once that call has returned.
    saveObserver_ = store_.addSaveObserver([this] {
        // Rebuilding at once could delete the editor whose code is still running. With this as the
        // context object, Qt drops a queued call if the inspector is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { reload(); }, Qt::QueuedConnection);
    });
    reload();
}

SequenceInspector::~SequenceInspector()
{
    // Removed before leave(), whose save would otherwise call back into an inspector that is being
    // destroyed.
    store_.removeSaveObserver(saveObserver_);
    draft_->leave(); // a savable draft is written while the sequence exists
}

void SequenceInspector::leave()
{
    draft_->leave();
}

// Brings every widget outside the draft fields up to date with the store. It runs after saves,
// previews and playback changes, so it has to be cheap on open editors and may be called at any
// time after construction.
void SequenceInspector::reload()
{
    const auto sequence = findSequence(store_, sequenceID_);
    // With the sequence gone, the title field and "Add Step" are disabled and the rest keeps its
    // last contents.
    if (!sequence) {
        fields().titleField()->setEnabled(false);
        add_->setEnabled(false);
        return;
    }
    // The constructor made either the picker or the plain label, so exactly one of the two
    // pointers is set.
    if (chimePicker_)
        chimePicker_->refresh();
    else
        chime_->setText(chimeText(*sequence));
    length_->setText(qs(sequenceLengthText(*sequence, sequenceLength(*sequence, store_))));
    const auto list = steps(*sequence);
    std::vector<QUuid> ids;
    for (const auto& step : list)
        ids.push_back(step.id);
    if (ids != shownSteps_) {
        // Another set or order of steps: editors afresh. An edit of one step keeps them, so a
        // field being typed into keeps its focus.
        steps_->clear();
        // Recorded together with the rebuild, so that the next reload with the same ids takes the
        // path that keeps the editors.
        shownSteps_ = ids;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The index may be fixed in the editor because any change in the order or number of
            // steps builds new editors. The memory is keyed by the step's id instead, so it
            // follows its step through a move and is handed to the new editor.
            StepEditorParts parts{
                store_, sequenceID_, int(i), actions_.chimes, sequenceChimeOf(*sequence), &memories_[list[i].id], {}};
            if (actions_.preview)
                parts.onPreview = [this, i] {
                    showCaptionText(error_, actions_.preview(sequenceID_, int(i)));
                    reload();
                };
            // Constructing the item with the list as parent appends it, which must happen before
            // setItemWidget() can attach an editor to it.
            auto* item = new QListWidgetItem(steps_);
            steps_->setItemWidget(item, new StepEditor(std::move(parts), list[i]));
        }
    }
    // Adds up the rows: three editors 80 high with spacing 1 give 6 + 3 * 82 = 252. An empty list
    // would give 6 and is raised to 40 below.
    int height = 6;
    int width = 0;
    for (int i = 0; i < steps_->count(); ++i) {
        auto* item = steps_->item(i);
        auto* editor = qobject_cast<StepEditor*>(steps_->itemWidget(item));
        // The step is set before the size hints are read, as its contents can change the editor's
        // height. Row i matches list[i] because the ids were either equal or the rows were just
        // rebuilt.
        editor->setStep(list[std::size_t(i)]);
        item->setSizeHint(QSize(0, editor->sizeHint().height())); // as wide as the list
        height += editor->sizeHint().height() + 2 * steps_->spacing();
        width = std::max(width, editor->minimumSizeHint().width());
    }
    steps_->setFixedHeight(std::max(height, 40)); // every step shows; the pane scrolls
    // The editors sit in the list's viewport, out of the layouts' reach: the list asks for the
    // room the widest needs, and the inspector column widens for it.
    steps_->setMinimumWidth(width + 2 * steps_->spacing() + 2 * steps_->frameWidth());
    add_->setEnabled(!store_.allAnnouncements().empty());
    // Compares ids, so a preview of something else leaves this button at "Preview on this
    // computer".
    const bool previewing = actions_.chimes && actions_.chimes->playingID() == sequenceID_;
    preview_->setText(previewing ? QStringLiteral("Stop preview") : QStringLiteral("Preview on this computer"));
    preview_->setIcon(symbolIcon(previewing ? QStringLiteral("stop.fill") : QStringLiteral("headphones"),
                                 palette().color(QPalette::ButtonText)));
    preview_->setVisible(bool(actions_.preview));
    play_->setVisible(bool(actions_.playOnPA));
    // A missing engineRunning callback counts as not running, and a sequence without steps cannot
    // be played.
    play_->setEnabled(actions_.engineRunning && actions_.engineRunning() && !list.empty());
}

// Returns the editors in row order. The list owns them, and a reload that rebuilds the rows
// replaces them, so callers should not keep the pointers.
std::vector<StepEditor*> SequenceInspector::stepEditors() const
{
    std::vector<StepEditor*> out;
    for (int i = 0; i < steps_->count(); ++i)
        if (auto* editor = qobject_cast<StepEditor*>(steps_->itemWidget(steps_->item(i))))
            out.push_back(editor);
    return out;
}

// Gives the text of the last reload(); a save made just before shows only after the queued reload
// has run.
QString SequenceInspector::lengthText() const
{
    return length_->text();
}

} // namespace orvane
