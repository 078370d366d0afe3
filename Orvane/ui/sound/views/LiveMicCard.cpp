/*
 * Binds the push-to-talk controls to the engine. Controls write to the app, the engine or its
 * chain, and the engine's signals bring the result back through one refresh that rereads
 * everything, so the widgets hold no state of their own that matters. Notch rows are the exception
 * to the fixed layout: buildNotches makes them again when their number changes. Because refresh
 * also runs during a drag or from a control's own edit, it blocks signals where a write would echo
 * and leaves a held slider alone.
 */
#include "Orvane/ui/sound/views/LiveMicCard.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/base/QtText.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/PTTButton.h"
#include "Orvane/ui/kit/SectionLabel.h"
#include "Orvane/ui/sound/LiveMicModel.h"
#include "Orvane/ui/sound/views/Card.h"
#include "Orvane/ui/sound/views/SliderRow.h"
#include "Orvane/ui/sound/views/SoundViewParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace orvane {

namespace {

// The notch slider runs over log10 of the frequency in thousandths.
constexpr double kSliderScale = 1000;

// A note label kept on one line, for short texts that sit beside other controls in a row.
QLabel* secondary(const QString& text)
{
    auto* label = noteText(text);
    label->setWordWrap(false);
    return label;
}

} // namespace

LiveMicCard::LiveMicCard(AppModel& app, QWidget* parent) : QWidget(parent), app_(app)
{
    PAEngine& engine = app_.engine();
    const ChainAccess chain = ChainAccess::of(engine);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card;
    outer->addWidget(card);

    auto* header = new QHBoxLayout;
    header->addWidget(sectionLabel(QStringLiteral("Push-to-talk mic")));
    header->addStretch(1);
    enabled_ = new QCheckBox;
    enabled_->setAccessibleName(QStringLiteral("Enabled"));
    // Uses clicked, which setChecked does not emit, so the refresh inside the handler cannot call
    // it again.
    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) {
        setPushToTalkEnabled(app_, on);
        refresh(); // a refusal shows off again
    });
    header->addWidget(enabled_);
    card->add(header);

    body_ = new QWidget;
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    card->add(body_);

    // Talk row.
    auto* talk = new QHBoxLayout;
    talk->setSpacing(16);
    // The button gets callbacks instead of the engine: one to ask whether the mic is enabled, one
    // for press and release, which goes through the app, and one that ends the talk directly on
    // the engine.
    ptt_ = new PTTButton({[&engine] { return engine.micEnabled(); }, [this](bool down) { app_.pushToTalk(down); },
                          [&engine] { engine.endMicTalk(); }},
                         false);
    talk->addWidget(ptt_, 0, Qt::AlignVCenter);
    auto* talkColumn = new QVBoxLayout;
    talkColumn->setSpacing(6);
    chime_ = new QCheckBox(QStringLiteral("Chime before the mic opens"));
    // The toggled signal also fires on setChecked, so refresh has to block this box's signals when
    // it shows the stored choice.
    connect(chime_, &QCheckBox::toggled, this, [this](bool on) { app_.setPttChime(on); });
    talkColumn->addWidget(chime_);
    auto* input = new QHBoxLayout;
    input->addWidget(secondary(QStringLiteral("Input")));
    inputBar_ = new QProgressBar;
    inputBar_->setFixedWidth(160);
    // A progress bar takes whole numbers, so the level's fraction is shown in thousandths: 0.25
    // becomes 250.
    inputBar_->setRange(0, 1000);
    inputBar_->setTextVisible(false);
    inputBar_->setFixedHeight(6);
    inputBar_->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(0, 0, 0, 120); border: none; "
                                            "border-radius: 3px; } QProgressBar::chunk { background: rgb(255, "
                                            "173, 61); border-radius: 3px; }"));
    input->addWidget(inputBar_);
    inputText_ = secondary({});
    inputText_->setFont(kitFont(11, QFont::Normal, KitFontDesign::monospaced));
    input->addWidget(inputText_);
    input->addStretch(1);
    talkColumn->addLayout(input);
    talkColumn->addWidget(noteText(QString::fromUtf8(kPTTHelp)));
    talk->addLayout(talkColumn, 1);
    column->addLayout(talk);

    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 20);"));
    column->addWidget(divider);

    // Both EQ rows read the engine's chain through the first callback and edit it through the
    // second. The step is given twice, to steppedValue and to the row, and the two must stay
    // equal: 10 Hz here, 0.5 dB for presence.
    highPass_ = new SliderRow(
        QStringLiteral("High-pass"),
        {[&engine] { return engine.chain().micEQ.highPassHz; },
         [chain](const double& v) {
             chain.edit([&](ProcessingChain& c) { c.micEQ.highPassHz = steppedValue(v, kMicHighPassHz, 10); });
         }},
        {kMicHighPassHz.lo, kMicHighPassHz.hi}, 10, QStringLiteral("%.0f Hz"));
    presence_ = new SliderRow(
        QStringLiteral("Presence"),
        {[&engine] { return engine.chain().micEQ.presenceGainDB; },
         [chain](const double& v) {
             chain.edit([&](ProcessingChain& c) { c.micEQ.presenceGainDB = steppedValue(v, kMicPresenceDB, 0.5); });
         }},
        {kMicPresenceDB.lo, kMicPresenceDB.hi}, 0.5, QStringLiteral("%+.1f dB"));
    column->addWidget(highPass_);
    column->addWidget(presence_);
    notchRows_ = new QVBoxLayout;
    notchRows_->setSpacing(6);
    column->addLayout(notchRows_);

    auto* feedback = new QHBoxLayout;
    findFeedback_ = new QPushButton(QStringLiteral("Find feedback"));
    findFeedback_->setCheckable(true);
    findFeedback_->setToolTip(QString::fromUtf8(kFindFeedbackHelp));
    connect(findFeedback_, &QPushButton::clicked, this, [&engine](bool on) { engine.setFeedbackSearch(on); });
    feedbackText_ = new QLabel;
    notchIt_ = new QPushButton(QStringLiteral("Notch it"));
    connect(notchIt_, &QPushButton::clicked, this, [this, chain] {
        // The frequency is read again at the click, since the one on show may be gone by then; in
        // that case nothing happens. A toast appears only when notchIt returns a text.
        if (const auto hz = app_.engine().feedbackHz())
            if (const auto toast = orvane::notchIt(chain, *hz))
                app_.showToast(*toast);
    });
    feedback->addWidget(findFeedback_);
    feedback->addWidget(feedbackText_);
    feedback->addWidget(notchIt_);
    feedback->addStretch(1);
    column->addLayout(feedback);

    // One slot serves all five signals, so a level update also rereads the chain and the notches.
    // That keeps refresh the single place where engine state reaches the widgets, and means it
    // must stay cheap and free of side effects on the engine.
    for (auto signal : {&PAEngine::micChanged, &PAEngine::micLevelChanged, &PAEngine::feedbackChanged,
                        &PAEngine::chainChanged, &PAEngine::playingChanged})
        connect(&engine, signal, this, &LiveMicCard::refresh);
    connect(&app_, &AppModel::pttChimeChanged, this, &LiveMicCard::refresh);
    refresh();
}

// Replaces every notch row. The four vectors run in parallel, so index i means the same notch in
// each of them and in the chain. The handlers capture that index, not the notch itself, which
// holds only while the count is unchanged; refresh calls this again when it differs.
void LiveMicCard::buildNotches()
{
    for (auto* w : notchRowWidgets_) {
        notchRows_->removeWidget(w);
        // Deletion waits for the event loop, because this can run inside a signal sent by one of
        // these very widgets.
        w->deleteLater();
    }
    notchRowWidgets_.clear();
    notchChecks_.clear();
    notchSliders_.clear();
    notchTexts_.clear();
    const ChainAccess chain = ChainAccess::of(app_.engine());
    // Takes a copy, so the loop does not depend on the engine's chain staying put.
    const auto notches = app_.engine().chain().micEQ.notches;
    for (std::size_t i = 0; i < notches.size(); ++i) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* check = new QCheckBox(qs(notchTitle(notches[i])));
        check->setFixedWidth(110);
        connect(check, &QCheckBox::clicked, this, [chain, i](bool on) { setNotchEnabled(chain, i, on); });
        auto* slider = new QSlider(Qt::Horizontal);
        // A slider holds whole numbers, so its ends are log10 of the frequency limits times 1000:
        // 1000 Hz would be at 3000, 100 Hz at 2000. Equal travel then means an equal frequency
        // ratio.
        slider->setRange(int(std::lround(std::log10(kNotchHz.lo) * kSliderScale)),
                         int(std::lround(std::log10(kNotchHz.hi) * kSliderScale)));
        // Follows the user's drag and passes on the logarithm, not the frequency: position 2500 is
        // sent as 2.5.
        connect(slider, &QSlider::sliderMoved, this,
                [chain, i](int position) { setNotchPosition(chain, i, position / kSliderScale); });
        auto* text = secondary({});
        text->setFont(kitFont(11, QFont::Normal, KitFontDesign::monospaced));
        text->setFixedWidth(120);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(check);
        layout->addWidget(slider, 1);
        layout->addWidget(text);
        notchRows_->addWidget(row);
        notchRowWidgets_.push_back(row);
        notchChecks_.push_back(check);
        notchSliders_.push_back(slider);
        notchTexts_.push_back(text);
    }
}

// Copies the engine's state into every widget. It may run at any moment after construction,
// including in the middle of a drag, and must not cause edits.
void LiveMicCard::refresh()
{
    PAEngine& engine = app_.engine();
    const bool on = engine.micEnabled();
    enabled_->setChecked(on || engine.micArming()); // on while its input opens
    body_->setVisible(on);
    ptt_->setLiveState(engine.micOpen(), liveTalkOnAir(engine.nowPlaying()));
    {
        // Without the blocker, showing the stored choice would fire toggled and write it straight
        // back to the app.
        const QSignalBlocker quiet(chime_);
        chime_->setChecked(app_.pttChime());
    }
    inputBar_->setValue(int(std::lround(micInputFraction(engine.micLevelDB()) * 1000)));
    inputText_->setText(qs(micInputText(engine.micLevelDB())));
    highPass_->refresh();
    presence_->refresh();

    const auto notches = engine.chain().micEQ.notches;
    // Compares only the count, so an ordinary edit keeps the rows and does not destroy the slider
    // being dragged. After this the vectors match notches in length, which the indexing below
    // needs.
    if (notches.size() != notchChecks_.size())
        buildNotches();
    for (std::size_t i = 0; i < notches.size(); ++i) {
        notchChecks_[i]->setChecked(notches[i].enabled);
        notchSliders_[i]->setEnabled(notches[i].enabled);
        // A held slider keeps the place the pointer gave it; setting the rounded value from the
        // engine could make it jump. The text beside it is still updated.
        if (!notchSliders_[i]->isSliderDown()) {
            const QSignalBlocker quiet(notchSliders_[i]);
            notchSliders_[i]->setValue(int(std::lround(notchSliderPosition(notches[i].frequency) * kSliderScale)));
        }
        notchTexts_[i]->setText(qs(notchText(notches[i])));
    }

    const bool searching = engine.feedbackSearch();
    findFeedback_->setChecked(searching);
    feedbackText_->setVisible(searching);
    feedbackText_->setText(qs(feedbackText(engine.feedbackHz())));
    QFont font = feedbackText_->font();
    // A found frequency stands out in semi-bold; while there is none the text stays normal.
    font.setWeight(engine.feedbackHz() ? QFont::DemiBold : QFont::Normal);
    feedbackText_->setFont(font);
    // Needs both conditions: a frequency alone does not offer the key once the search is off.
    notchIt_->setVisible(searching && engine.feedbackHz().has_value());
}

QString LiveMicCard::inputText() const
{
    return inputText_->text();
}

// Asks whether the label would be visible if the card were, so the answer does not depend on the
// card being on screen. It is also empty when the body is hidden. The cast is needed because
// isVisibleTo takes a non-const widget; nothing is changed.
QString LiveMicCard::feedbackLine() const
{
    return feedbackText_->isVisibleTo(const_cast<LiveMicCard*>(this)) ? feedbackText_->text() : QString();
}

} // namespace orvane
