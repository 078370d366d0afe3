/*
 * Shows sequences from the library store as a summary row, a one-step editor and an inspector that
 * stacks one editor per step. Each step editor holds its own copy of a step: a control changes the
 * copy, then writes it to the store by sequence and step id. The inspector listens for the store's
 * saves and answers with a queued reload, which throws the editors away and builds new ones from
 * the stored steps. Pointers to step editors therefore last only until the next reload.
 */
#include "Orvane/ui/schedule/views/SequenceWidgets.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/playlogic/SequenceLength.h"
#include "Orvane/ui/library/SequenceEditing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Scans the sequences for the id and gives null when none has it, as after a deletion, so the
// caller must test the result.
Live<PlaySequence> findSequence(LibraryStore& store, const QUuid& id)
{
    for (auto& sequence : store.allSequences()) {
        if (sequence->id == id)
            return sequence;
    }
    return nullptr;
}

// A sequence with no chime of its own reads "Default"; otherwise the stored text is parsed for its
// display name.
QString chimeText(const PlaySequence& sequence)
{
    return sequence.chimeRaw ? qs(ChimeChoice::parse(*sequence.chimeRaw).displayName()) : QStringLiteral("Default");
}

// The order is also the rule box's item order: a chosen index is looked up here, so index 1 means
// crossfade.
constexpr std::array<StepRule, 3> kRules{StepRule::after, StepRule::crossfade, StepRule::wait};

} // namespace

// ---- SequenceRowView -------------------------------------------------------------------------

SequenceRowView::SequenceRowView(const PlaySequence& sequence, LibraryStore& store, QWidget* parent) : QWidget(parent)
{
    // The texts are taken once, here; a changed sequence needs a new row. The stretch factors 3,
    // 1, 1, 2, 1 favour the title and summary column.
    auto* layout = new QHBoxLayout(this);
    auto* first = new QVBoxLayout;
    auto* title = new QLabel(qs(sequence.title), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    summary_ = new QLabel(qs(stepsSummary(sequence, store)), this);
    first->addWidget(title);
    first->addWidget(summary_);
    layout->addLayout(first, 3);
    layout->addWidget(new QLabel(qs(sequenceLengthText(sequence, sequenceLength(sequence, store))), this), 1);
    layout->addWidget(new QLabel(chimeText(sequence), this), 1);
    layout->addWidget(new QLabel(qs(sequenceUsedByText(sequence, store)), this), 2);
    layout->addWidget(new QLabel(sequence.lastPlayedAt ? QStringLiteral("Played") : QStringLiteral("—"), this), 1);
}

QString SequenceRowView::summaryText() const
{
    return summary_->text();
}

// ---- StepEditor ------------------------------------------------------------------------------

StepEditor::StepEditor(LibraryStore& store, const QUuid& sequenceID, const SequenceStep& step, bool isFirst,
                       QWidget* parent)
    : QWidget(parent), store_(store), sequenceID_(sequenceID), step_(step)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    plays_ = new QComboBox(this);
    bool found = false;
    for (const auto& announcement : store_.allAnnouncements()) {
        plays_->addItem(qs(announcement->title), announcement->id);
        if (announcement->id == step_.announcementID) {
            plays_->setCurrentIndex(plays_->count() - 1);
            found = true;
        }
    }
    // A step whose announcement is gone gets an extra entry that keeps its id. Without it the box
    // would show the first announcement, which the step does not play.
    if (!found) {
        plays_->insertItem(0, QStringLiteral("Missing"), step_.announcementID);
        plays_->setCurrentIndex(0);
    }
    layout->addWidget(plays_, 2);
    // The first step has no step before it to follow or crossfade from, so it gets a check box.
    // Only one of wait_ and rule_ is set; the other stays null.
    if (isFirst) {
        wait_ = new QCheckBox(QStringLiteral("Wait for GO before this step"), this);
        wait_->setChecked(stepRuleOf(step_.start) == StepRule::wait);
        layout->addWidget(wait_, 1);
        connect(wait_, &QCheckBox::toggled, this, [this](bool on) {
            setFirstStepWaits(step_, on);
            write();
        });
    } else {
        rule_ = new QComboBox(this);
        for (const auto rule : kRules) {
            rule_->addItem(QString::fromUtf8(stepRuleTitle(rule)));
            if (rule == stepRuleOf(step_.start))
                rule_->setCurrentIndex(rule_->count() - 1);
        }
        layout->addWidget(rule_, 1);
        // Connected after the box is filled, so showing the stored rule writes nothing. Index -1
        // means no selection and would run outside kRules once cast.
        connect(rule_, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index < 0)
                return;
            chooseStepRule(step_, kRules[static_cast<std::size_t>(index)]);
            write();
        });
    }
    remove_ = new QPushButton(QStringLiteral("Remove"), this);
    layout->addWidget(remove_);
    // Connected last because adding the first item to an empty box already changes its index,
    // which would write to the store during construction.
    connect(plays_, &QComboBox::currentIndexChanged, this, [this] {
        step_.announcementID = plays_->currentData().toUuid();
        write();
    });
    connect(remove_, &QPushButton::clicked, this, [this] { removeStep(store_, sequenceID_, step_.id); });
}

void StepEditor::write()
{
    writeStep(store_, sequenceID_, step_);
}

// ---- SequenceInspector -----------------------------------------------------------------------

SequenceInspector::SequenceInspector(LibraryStore& store, const QUuid& sequenceID, QWidget* parent)
    : QWidget(parent), store_(store), sequenceID_(sequenceID)
{
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    chime_ = new QLabel(this);
    length_ = new QLabel(this);
    add_ = new QPushButton(QStringLiteral("Add Step"), this);
    layout->addWidget(title_);
    layout->addWidget(chime_);
    layout->addWidget(length_);
    layout->addWidget(new QLabel(QStringLiteral("STEPS"), this));
    layout->addWidget(add_);
    layout->addStretch(1);
    connect(add_, &QPushButton::clicked, this, [this] {
        // A new step starts with the library's first announcement; with an empty library the click
        // does nothing.
        const auto announcements = store_.allAnnouncements();
        if (!announcements.empty())
            addStep(store_, sequenceID_, announcements.front()->id);
    });
    // A step edit saves from inside the editor: the list is rebuilt once that call has returned.
    saveObserver_ = store_.addSaveObserver([this] {
        // With this as the context object, Qt drops a queued reload if the inspector is destroyed
        // first.
        QMetaObject::invokeMethod(
            this, [this] { reload(); }, Qt::QueuedConnection);
    });
    reload();
}

SequenceInspector::~SequenceInspector()
{
    // The observer captures this, so it must be gone before the inspector is.
    store_.removeSaveObserver(saveObserver_);
}

void SequenceInspector::reload()
{
    // Deleting the holder also deletes its editors and takes it out of the layout, so the position
    // used below stays right. On the first call the pointer is null, which is harmless.
    delete steps_;
    steps_ = new QWidget(this);
    stepsLayout_ = new QVBoxLayout(steps_);
    stepsLayout_->setContentsMargins(0, 0, 0, 0);
    // Position 4 follows title, chime, length and the "STEPS" label (0 to 3), which puts the steps
    // above "Add Step".
    static_cast<QVBoxLayout*>(layout())->insertWidget(4, steps_);
    const auto sequence = findSequence(store_, sequenceID_);
    // The sequence can be deleted while its inspector is open; the step list is then left empty.
    if (!sequence) {
        title_->setText(QStringLiteral("Missing sequence"));
        add_->setEnabled(false);
        return;
    }
    title_->setText(qs(sequence->title));
    chime_->setText(QStringLiteral("Chime: ") + chimeText(*sequence));
    length_->setText(QStringLiteral("Length: ") + qs(sequenceLengthText(*sequence, sequenceLength(*sequence, store_))));
    const auto list = steps(*sequence);
    for (std::size_t i = 0; i < list.size(); ++i)
        stepsLayout_->addWidget(new StepEditor(store_, sequenceID_, list[i], i == 0, steps_));
    steps_->show();
}

// Editors come in step order because reload creates them in that order as direct children of the
// holder.
std::vector<StepEditor*> SequenceInspector::stepEditors() const
{
    std::vector<StepEditor*> out;
    if (steps_) {
        for (auto* editor : steps_->findChildren<StepEditor*>(Qt::FindDirectChildrenOnly))
            out.push_back(editor);
    }
    return out;
}

QString SequenceInspector::lengthText() const
{
    return length_->text();
}

} // namespace orvane
