/*
 * Builds the test-tone buttons in one of two forms and keeps them enabled or disabled by the
 * engine's state. Engine signals lead to follow(), which sets the buttons, and a click leads to
 * play(), which starts the tone that belongs to the form. The form is fixed at construction and
 * also decides whether a Stop button exists.
 */
#include "Orvane/ui/main/views/TestToneButtons.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/app/Dialogs.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/ui/kit/MeterBar.h"
#include "Orvane/ui/main/PreShowPageModel.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>

namespace orvane {

TestToneButtons::TestToneButtons(AppModel& app, Kind kind, Dialogs* confirm, QWidget* parent)
    : QWidget(parent), app_(app), kind_(kind), confirm_(confirm)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    play_ = new QPushButton(kind == Kind::quickCheck ? QStringLiteral("Play Test Tone (5 s)")
                                                     : QStringLiteral("Play tone (20 s)"));
    play_->setIcon(QIcon(kind == Kind::quickCheck ? QStringLiteral(":/kit/icons/speaker.wave.2.fill.svg")
                                                  : QStringLiteral(":/kit/icons/play.fill.svg")));
    play_->setObjectName(QStringLiteral("playTone"));
    row->addWidget(play_);
    // In the quick-check form stop_ stays null, so code shared by both forms has to test it first.
    if (kind == Kind::reference) {
        stop_ = new QPushButton(QStringLiteral("Stop"));
        stop_->setObjectName(QStringLiteral("stopTone"));
        row->addWidget(stop_);
        connect(stop_, &QPushButton::clicked, this, [this] { app_.stopEverything(); });
    }
    PAEngine& engine = app_.engine();
    // The getter holds the engine by reference, so the engine must outlive the meter.
    meter_ = new MeterBar(engine, &PAEngine::meterChanged, [&engine] { return engine.meterPeakDB(); });
    row->addWidget(meter_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    for (QPushButton* button : {play_, stop_})
        if (button)
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(play_, &QPushButton::clicked, this, &TestToneButtons::play);
    for (auto signal : {&PAEngine::runningChanged, &PAEngine::deviceMissingChanged, &PAEngine::playingChanged})
        connect(&engine, signal, this, &TestToneButtons::follow);
    // Sets the buttons for the engine's present state, as no signal has come yet.
    follow();
}

void TestToneButtons::follow()
{
    const PAEngine& engine = app_.engine();
    if (kind_ == Kind::quickCheck) {
        play_->setEnabled(
            PreShowPageModel::canPlayTestTone(engine.isRunning(), engine.deviceMissing(), engine.isPlaying()));
        // Returns before the lines below, which use stop_ without a test.
        return;
    }
    play_->setEnabled(engine.isRunning());
    stop_->setEnabled(engine.isPlaying());
}

void TestToneButtons::play()
{
    if (kind_ == Kind::reference) {
        app_.playTestTone(TestTone::reference1k);
        return;
    }
    // With nobody to ask, the click does nothing; the quick check does not sound unconfirmed.
    if (!confirm_)
        return;
    const int answer = confirm_->alert(
        {kConfirmTitle,
         "A steady beep at \u221230 dBFS for 5 seconds, through the same sound settings as announcements. If you "
         "hear it on the PA speakers, the computer, the audio box and the amp are all working.",
         {"Play for 5 s", "Cancel"}});
    // The answer is the position in the button list: 0 is "Play for 5 s", and 1, Cancel, plays
    // nothing.
    if (answer == 0)
        app_.playTestTone(TestTone::quickCheck);
}

} // namespace orvane
