/*
 * Edits one step through a private copy of it. A control's signal changes the copy, then write()
 * hands the whole copy to the store and show() redraws the controls from it. A change made
 * elsewhere comes in through setStep(), which redraws without writing; removal goes straight to
 * the store by id. show() fills the boxes and steppers with their signals blocked, because a fill
 * would otherwise count as an edit and write again. The kind of start value the step holds decides
 * which timing controls are visible.
 */
#include "Orvane/ui/library/views/StepEditor.h"

#include "Orvane/base/QtText.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/kit/ChimePicker.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/library/views/LibrarySheetParts.h"
#include "Orvane/ui/schedule/ScheduleTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace orvane {

namespace {

// The rule box's entries stand in this order, and its index is used directly as an index here:
// entry 1 is crossfade both when chosen and when shown.
constexpr std::array<StepRule, 3> kRules{StepRule::after, StepRule::crossfade, StepRule::wait};

// A stepper whose text reads as its label: "Gap 2.5 s", "Trim +3 dB".
class LabelledStepper : public QDoubleSpinBox {
public:
    // Only the pointer to `format` is kept, so it must outlive the stepper, as a string literal
    // does, and it must take exactly one double.
    LabelledStepper(QString prefix, const StepperRange& range, const char* format)
        : prefix_(std::move(prefix)), format_(format)
    {
        setRange(range.minimum, range.maximum);
        setSingleStep(range.step);
        setDecimals(1);
        setKeyboardTracking(false); // a typed value is written once, when it is complete
        setAccelerated(true);
    }
    QString textFromValue(double value) const override { return prefix_ + QString::asprintf(format_, value); }
    // Reads the number back out of the labelled text: "Trim -3 dB" loses its prefix, then
    // everything but digits, dot and signs, which leaves "-3". Text with no number in it reads as
    // 0, which the spin box then holds to its range.
    double valueFromText(const QString& text) const override
    {
        QString digits = text;
        digits.remove(prefix_);
        digits.remove(QRegularExpression(QStringLiteral("[^0-9.+\\-]")));
        return digits.toDouble();
    }
    // The prefix and unit are part of the text and not set through setPrefix() or setSuffix(), so
    // the base class would refuse them. Every text is let through and valueFromText() makes a
    // number of it.
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }

private:
    QString prefix_;
    const char* format_;
};

// The button shows only an icon, so the help text is also its accessible name. It has no parent
// until a layout takes it.
QToolButton* symbolButton(const QString& symbol, const QColor& color, const QString& help)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, color));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

QString playsTitle(const Announcement& announcement)
{
    return qs(announcement.title) + (announcement.kindRaw == "music" ? QStringLiteral(" (music)") : QString());
}

// Only the box gets the value held to the range. step_ keeps the stored number, so an edit of
// another control writes that number back unchanged.
void setShown(QDoubleSpinBox* box, double value, const StepperRange& range)
{
    const QSignalBlocker block(box);
    box->setValue(heldToRange(value, range));
}

} // namespace

StepEditor::StepEditor(StepEditorParts parts, const SequenceStep& step, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)), step_(step)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 4, 4);
    column->setSpacing(6);

    // Number, what it plays, preview, remove.
    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    number_ = new QLabel(QString::number(parts_.index + 1));
    number_->setFixedWidth(20);
    number_->setFont(kitFont(13, QFont::DemiBold, KitFontDesign::monospaced));
    header->addWidget(number_);
    plays_ = new QComboBox;
    fitToChoices(*plays_);
    plays_->setAccessibleName(QStringLiteral("Plays"));
    header->addWidget(plays_, 1);
    preview_ = symbolButton(QStringLiteral("headphones"), palette().color(QPalette::ButtonText),
                            QStringLiteral("Preview on this computer from this step"));
    // The button exists even without a handler, so previewButton() is never null; it is only
    // hidden.
    preview_->setVisible(bool(parts_.onPreview));
    header->addWidget(preview_);
    remove_ = symbolButton(QStringLiteral("trash"), QColor(240, 90, 80), QStringLiteral("Remove this step"));
    header->addWidget(remove_);
    column->addLayout(header);

    // How it starts.
    if (parts_.index == 0) {
        // The first step gets wait_ and later steps get rule_; the other pointer stays null, and
        // show() tests both. The index is read once here for the layout and the number, so a step
        // that moves to another position needs a new editor.
        wait_ = new QCheckBox(QStringLiteral("Wait for GO before this step"));
        column->addWidget(wait_);
        connect(wait_, &QCheckBox::toggled, this, [this](bool on) {
            setFirstStepWaits(step_, on);
            write();
        });
    } else {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Starts")));
        rule_ = new QComboBox;
        fitToChoices(*rule_);
        // Filled before the signal is connected: the first entry added to an empty box becomes
        // current, which would otherwise count as choosing a rule.
        for (const auto rule : kRules)
            rule_->addItem(QString::fromUtf8(stepRuleTitle(rule)));
        row->addWidget(rule_, 1);
        column->addLayout(row);
        // Index -1 means that no entry is current; cast to size_t it would reach far past kRules.
        connect(rule_, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index < 0)
                return;
            chooseStepRule(step_, kRules[std::size_t(index)], parts_.memory);
            write();
        });
    }
    // Made for the first step too, where show() keeps it hidden, so show() can set it without a
    // null test.
    gap_ = new LabelledStepper(QStringLiteral("Gap "), kGapRange, "%.1f s");
    column->addWidget(gap_);
    connect(gap_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        // Replaces the whole start value, whichever kind it held before.
        step_.start = StepStart::afterPrevious(value);
        write();
    });
    crossfade_ = new LabelledStepper(QStringLiteral("Crossfade "), kCrossfadeRange, "%.1f s");
    column->addWidget(crossfade_);
    connect(crossfade_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        step_.start = StepStart::crossfade(value);
        write();
    });
    // The label and the box share one widget, so that show() hides or shows them together.
    continueRow_ = new QWidget;
    auto* continueLine = new QHBoxLayout(continueRow_);
    continueLine->setContentsMargins(0, 0, 0, 0);
    auto* continueLabel = new QLabel(QStringLiteral("If nobody presses GO"));
    continueLabel->setWordWrap(true);
    continueLine->addWidget(continueLabel);
    continue_ = new QComboBox;
    fitToChoices(*continue_);
    continue_->setAccessibleName(QStringLiteral("If nobody presses GO"));
    continueLine->addWidget(continue_, 1);
    column->addWidget(continueRow_);
    connect(continue_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An entry's data is its minutes, with 0 for no automatic continue: 5 is stored as 5,
        // while 0 is stored as no value at all.
        const auto minutes = continue_->itemData(index).toLongLong();
        step_.start = StepStart::waitForGo(minutes > 0 ? std::optional(std::int64_t(minutes)) : std::nullopt);
        write();
    });

    // Its chime; none over a crossfade.
    noChime_ = new QLabel(QStringLiteral("No chime: it would play over the end of the previous step."));
    noChime_->setWordWrap(true);
    noChime_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150); font-size: 11px;"));
    column->addWidget(noChime_);
    if (parts_.chimes) {
        ChimePicker::Options options;
        options.title = QStringLiteral("Chime");
        // The picker works on step_ through these two functions. No stored chime is passed as
        // nullopt, which is distinct from an explicit choice of no chime.
        options.selection = {[this]() -> std::optional<ChimeChoice> {
                                 return step_.chimeRaw ? std::optional(ChimeChoice::parse(*step_.chimeRaw))
                                                       : std::nullopt;
                             },
                             [this](const std::optional<ChimeChoice>& choice) {
                                 step_.chimeRaw = choice ? std::optional(choice->raw()) : std::nullopt;
                                 write();
                             }};
        options.allowsDefault = true;
        options.allowsEmergency = false;
        // The default entry means different things by position: the first step falls back to the
        // sequence's chime, a later one to none.
        if (parts_.index == 0) {
            options.defaultLabel = QStringLiteral("Sequence's chime");
            options.defaultChoice = parts_.sequenceChime;
        } else {
            options.defaultLabel = QStringLiteral("No chime (default)");
            options.defaultChoice = ChimeChoice{ChimeChoice::None{}};
        }
        options.previewID = step_.id;
        chime_ = new ChimePicker(parts_.chimes, std::move(options));
        fitToChoices(*chime_->comboBox());
        column->addWidget(chime_);
    }

    // Its trim.
    trim_ = new LabelledStepper(QStringLiteral("Trim "), kTrimRange, "%+.0f dB");
    // Whole numbers only, to match the format. A stored 2.4 within the range shows as +2, and
    // step_ keeps 2.4 until the trim itself is edited.
    trim_->setDecimals(0);
    column->addWidget(trim_);
    connect(trim_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        step_.gainDB = value;
        write();
    });

    connect(plays_, &QComboBox::currentIndexChanged, this, [this](int index) {
        step_.announcementID = plays_->itemData(index).toUuid();
        write();
    });
    connect(preview_, &QToolButton::clicked, this, [this] {
        if (parts_.onPreview)
            parts_.onPreview();
    });
    connect(remove_, &QToolButton::clicked, this, [this] { removeStep(parts_.store, parts_.sequenceID, step_.id); });
    show();
}

// An equal step returns early, so an edit made here that comes back from the store as it was
// written does not rebuild the boxes under the user's hands.
void StepEditor::setStep(const SequenceStep& step)
{
    if (step == step_)
        return;
    step_ = step;
    show();
}

void StepEditor::show()
{
    {
        // Clearing and refilling moves the current entry, since the first one added becomes
        // current. Unblocked, that would write the wrong announcement into the step.
        const QSignalBlocker block(plays_);
        plays_->clear();
        for (const auto& announcement : parts_.store.allAnnouncements()) {
            plays_->addItem(playsTitle(*announcement), announcement->id);
            if (announcement->id == step_.announcementID)
                plays_->setCurrentIndex(plays_->count() - 1);
        }
        // The step's announcement is not in the store. Without an entry of its own the box would
        // show the first announcement as if the step played it. The entry carries the stored id,
        // so choosing it again later keeps the reference.
        if (plays_->findData(step_.announcementID) < 0) {
            plays_->addItem(QString::fromUtf8(schedule_text::kMissingAnnouncement.data(),
                                              qsizetype(schedule_text::kMissingAnnouncement.size())),
                            step_.announcementID);
            plays_->setCurrentIndex(plays_->count() - 1);
        }
        plays_->setToolTip(plays_->currentText());
    }
    const StepRule rule = stepRuleOf(step_.start);
    if (wait_) {
        const QSignalBlocker block(wait_);
        wait_->setChecked(rule == StepRule::wait);
    }
    if (rule_) {
        const QSignalBlocker block(rule_);
        rule_->setCurrentIndex(int(std::find(kRules.begin(), kRules.end(), rule) - kRules.begin()));
    }
    // The start value holds one kind at a time, so at most one of `after`, `crossfade` and `wait`
    // is non-null and at most one timing control shows.
    const auto* after = std::get_if<StepStart::AfterPrevious>(&step_.start.value);
    // The first step has no previous step to leave a gap after.
    gap_->setVisible(after && parts_.index > 0);
    if (after)
        setShown(gap_, after->gap, kGapRange);
    const auto* crossfade = std::get_if<StepStart::Crossfade>(&step_.start.value);
    crossfade_->setVisible(crossfade != nullptr);
    if (crossfade)
        setShown(crossfade_, crossfade->seconds, kCrossfadeRange);
    const auto* wait = std::get_if<StepStart::WaitForGo>(&step_.start.value);
    continueRow_->setVisible(wait != nullptr);
    if (wait) {
        const QSignalBlocker block(continue_);
        // Refilled each time, so that an extra entry added below for an earlier stored value does
        // not linger.
        continue_->clear();
        for (const auto& [minutes, title] : autoContinueItems())
            continue_->addItem(qs(title), qlonglong(minutes));
        const std::int64_t stored = wait->autoContinueMinutes.value_or(0);
        // A stored value that is no item keeps showing until another item is chosen.
        if (stored > 0 && continue_->findData(qlonglong(stored)) < 0)
            continue_->addItem(QStringLiteral("Go on after %1 min").arg(stored), qlonglong(stored));
        // The search finds either a listed entry or the one just added: a stored 7 that the list
        // lacks is found at its end. No value and a negative one both look for 0, and if nothing
        // matches the first entry is shown.
        continue_->setCurrentIndex(std::max(0, continue_->findData(qlonglong(std::max<std::int64_t>(stored, 0)))));
    }
    noChime_->setVisible(crossfade != nullptr);
    if (chime_) {
        chime_->setVisible(crossfade == nullptr);
        chime_->refresh();
    }
    setShown(trim_, step_.gainDB, kTrimRange);
}

// The whole step is written, not just the changed part, so a change made elsewhere has to reach
// step_ through setStep() first or this overwrites it. show() follows because a new start rule
// changes which controls are visible.
void StepEditor::write()
{
    writeStep(parts_.store, parts_.sequenceID, step_);
    show();
}

} // namespace orvane
