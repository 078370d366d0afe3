/*
 * Carries the application's live state into the console strip, and the strip's key presses back to
 * the engine, the scheduler and the StatusHeaderModel. Signals end in refresh(), either directly
 * or through refreshSoon(), which merges a burst into one queued call. refresh() takes a snapshot
 * with readState(), turns it into strip fields, and decides from the same snapshot whether the
 * clock tick and the meter connection are needed. The model's questions go another way: its change
 * posts present(), which puts up a dialog and returns the answer to the model.
 */
#include "Orvane/ui/main/views/StatusHeaderView.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/MonitorController.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/LastAnnouncementLine.h"
#include "Orvane/ui/main/TrayMenuModel.h"
#include "Orvane/ui/main/views/CodeEntrySheet.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// A modal box with one action button and Cancel; whether the action was chosen.
bool askWithCancel(QMessageBox::Icon icon, const QString& title, const QString& message, const QString& action,
                   QWidget* parent)
{
    // The title is the box's text: a window title alone is not shown on every desktop. The
    // window's own title names the application, so the question is not said twice.
    QMessageBox box(icon, QStringLiteral("Orvane"), title, QMessageBox::NoButton, parent);
    box.setInformativeText(message);
    auto* chosen = box.addButton(action, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.exec();
    // Cancel, Escape and closing the box all leave another button as the clicked one, so each of
    // them reads as a refusal.
    return box.clickedButton() == chosen;
}

} // namespace

// The strip, the problem label and the return shortcut have to exist before the refresh() at the
// end, which uses all three without a null check.
StatusHeaderView::StatusHeaderView(AppModel& app, Extras extras, QWidget* parent)
    : QWidget(parent), app_(app), extras_(std::move(extras)), calendar_(std::make_unique<Calendar>(Calendar::current()))
{
    // Filled in only when the caller gave no prompt of its own. The sheet is modal, so with this
    // default `done` has run by the time askCode returns.
    if (!extras_.askCode)
        extras_.askCode = [&lock = app.volunteer()](QWidget* parent, std::function<void(bool)> done) {
            // The setup-code sheet tries the code at the fourth digit and says when it is wrong.
            CodeEntrySheet sheet(lock, {}, parent);
            done(sheet.exec() == QDialog::Accepted);
        };
    model_ = std::make_unique<StatusHeaderModel>(StatusHeaderModel::portsFor(app), app.defaults(), app.executor());

    ConsoleStrip::Actions actions;
    actions.go = [this] { app_.engine().go(); };
    actions.next = [this] { app_.engine().nextStep(); };
    actions.toggleMonitor = [this] {
        if (extras_.monitor)
            extras_.monitor->setOn(!extras_.monitor->isOn());
    };
    actions.goLive = [this] { model_->goLive(); };
    actions.goToStandby = [this] { model_->goToStandby(); };
    // Stops the PA and also a preview, if there is an audition player; the two are separate and
    // neither stops the other here.
    actions.stop = [this] {
        app_.engine().stop();
        if (extras_.audition)
            extras_.audition->stop();
    };
    // Looks the play up in the store at the moment of the press and does not use the cached
    // lastPlay_.
    actions.openLast = [this] { model_->openLast(newestFinishedPlay(app_.store())); };
    actions.setHeld = [this](bool held) {
        app_.setScheduleHeld(held);
        refresh();
    };

    auto* outer = new QVBoxLayout(this);
    // In each sum the first number is the gap outside the painted panel and the second the padding
    // inside it. The first numbers must match the 12, 8, 12 and 6 that paintEvent() uses, or the
    // strip sits off centre in its panel.
    outer->setContentsMargins(12 + 12, 8 + 10, 12 + 12, 6 + 10);
    strip_ = new ConsoleStrip(std::move(actions), this);
    outer->addWidget(strip_);
    // The meter is followed only in the full variant, so a change of variant has to run that
    // decision again.
    connect(strip_, &ConsoleStrip::variantChanged, this, &StatusHeaderView::refreshSoon);
    monitorProblem_ = new QLabel(this);
    monitorProblem_->setObjectName(QStringLiteral("monitorProblem"));
    monitorProblem_->setAlignment(Qt::AlignRight);
    monitorProblem_->setWordWrap(true);
    monitorProblem_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(consoleAmber().name()));
    monitorProblem_->hide();
    outer->addWidget(monitorProblem_);
    if (extras_.monitor) {
        connect(extras_.monitor, &MonitorController::isOnChanged, this, &StatusHeaderView::refresh);
        connect(extras_.monitor, &MonitorController::problemChanged, this, &StatusHeaderView::refresh);
    }

    returnKey_ = new QShortcut(QKeySequence(Qt::Key_Return), this);
    returnKey_->setContext(Qt::WindowShortcut);
    // Asks the engine again at the key press, because the shortcut's enabled state comes from the
    // last refresh and the sequence may have moved on since.
    connect(returnKey_, &QShortcut::activated, this, [this] {
        const auto& seq = app_.engine().sequenceProgress();
        if (seq && seq->waitingForGo)
            app_.engine().go();
    });

    // Every published value the strip shows.
    PAEngine* engine = &app_.engine();
    // The braced list only compiles while these signals share one signature; a signal with other
    // parameters needs a connect of its own.
    for (auto signal : {&PAEngine::playingChanged, &PAEngine::deviceMissingChanged, &PAEngine::runningChanged,
                        &PAEngine::zoneJobsChanged, &PAEngine::playingZoneNamesChanged, &PAEngine::micChanged,
                        &PAEngine::remoteLiveChanged, &PAEngine::marginsChanged})
        connect(engine, signal, this, &StatusHeaderView::refreshSoon);
    connect(&app_.isolation(), &IsolationController::isArmedChanged, this, &StatusHeaderView::refreshSoon);
    connect(&app_.isolation(), &IsolationController::checksChanged, this, &StatusHeaderView::refreshSoon);
    connect(&app_.scheduler(), &Scheduler::isHeldChanged, this, &StatusHeaderView::refreshSoon);
    connect(&app_.scheduler(), &Scheduler::nextFireChanged, this, &StatusHeaderView::refreshSoon);
    connect(&app_, &AppModel::activeZonesChanged, this, &StatusHeaderView::refreshSoon);
    // Posted, not called directly: present() can block in a modal box, and that must not happen
    // inside the model's own signal while the method that raised it is still running. With `this`
    // as the context, the call is dropped if the view goes first.
    connect(model_.get(), &StatusHeaderModel::changed, this,
            [this] { QTimer::singleShot(0, this, [this] { present(); }); });
    connect(&app_, &AppModel::liveChanged, this, &StatusHeaderView::refresh);
    connect(&app_.volunteer(), &VolunteerLock::changed, this, &StatusHeaderView::refresh);
    // The last line follows the store: a play that ends is saved.
    lastPlay_ = newestFinishedPlay(app_.store());
    // The newest play is looked up on each save and kept, so the once-a-second refresh does not
    // have to search the store.
    saveObserver_ = app_.store().addSaveObserver([this] {
        lastPlay_ = newestFinishedPlay(app_.store());
        refreshSoon();
    });
    refresh();
}

StatusHeaderView::~StatusHeaderView()
{
    // The delayed task and the save observer hold a plain `this` and are not Qt connections, so
    // nothing ends them with the widget. Left in place, either could call into a destroyed view.
    followClock(false);
    app_.store().removeSaveObserver(saveObserver_);
}

// Gathers one snapshot so that a refresh decides everything from the same values. The armed state
// is read first because the next-up state is computed from it; monitorOn keeps its default when
// there is no monitor.
HeaderState StatusHeaderView::readState()
{
    PAEngine& engine = app_.engine();
    HeaderState s;
    s.isArmed = app_.isolation().isArmed();
    s.nextUp = NextUpState::read(engine, app_.activeZones(), &app_.scheduler(), s.isArmed);
    s.held = app_.scheduler().isHeld();
    s.checks = app_.isolation().checks();
    s.isRunning = engine.isRunning();
    s.meterPeakDB = engine.meterPeakDB();
    s.locked = app_.volunteer().isLocked();
    s.micOpen = engine.micOpen();
    s.micMarginDB = engine.micMarginDB();
    s.remoteLiveOpen = engine.remoteLiveOpen();
    s.phoneMarginDB = engine.phoneMarginDB();
    if (extras_.monitor)
        s.monitorOn = extras_.monitor->isOn();
    s.last = lastPlay_;
    return s;
}

void StatusHeaderView::refreshSoon()
{
    if (refreshPosted_)
        return;
    refreshPosted_ = true;
    // The flag is tested again when the queued call arrives: a direct refresh() in the meantime
    // clears it, and the queued one then has nothing left to do.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (refreshPosted_)
                refresh();
        },
        Qt::QueuedConnection);
}

void StatusHeaderView::followClock(bool follow)
{
    if (!follow) {
        app_.executor().cancel(tick_);
        tick_ = 0;
        return;
    }
    // One tick at a time: refresh() comes through here on every change, and without this test each
    // change would post another task.
    if (tick_)
        return;
    // Just past the clock's next whole second, when a countdown to a cue (at a whole minute)
    // shows its next value; each tick's refresh arms the next one while the line follows the
    // clock.
    const auto sinceEpoch = app_.clock().now().time_since_epoch();
    // Example: 300 ms into a second, the wait is 1000 - 300 + 5 = 705 ms, which lands 5 ms past
    // the next whole second.
    const auto intoSecond = std::chrono::duration_cast<Milliseconds>(sinceEpoch) % Milliseconds(1000);
    const Milliseconds wait = Milliseconds(1000) - intoSecond + Milliseconds(5);
    tick_ = app_.executor().postDelayed(wait, [this] {
        // Cleared before the refresh, since followClock() would otherwise take the finished task
        // for a pending one and the ticking would stop.
        tick_ = 0;
        refresh();
    });
}

void StatusHeaderView::followMeter(bool follow)
{
    // Returning when nothing changes keeps repeated refreshes from stacking up connections, each
    // of which would set the meter again.
    if (follow == followingMeter_)
        return;
    followingMeter_ = follow;
    PAEngine* engine = &app_.engine();
    if (follow) {
        connect(engine, &PAEngine::meterChanged, this, [this] { strip_->setMeterLevel(app_.engine().meterPeakDB()); });
    } else {
        // The meter shows what goes to the PA: once nothing does, it reads silence, whatever
        // level the engine published last.
        disconnect(engine, &PAEngine::meterChanged, this, nullptr);
    }
}

void StatusHeaderView::refresh()
{
    // Cleared first, so that a change arriving during this refresh can post a new one.
    refreshPosted_ = false;
    const TimePoint now = app_.clock().now();
    const HeaderState state = readState();
    auto fields = stripFields(state, now, *calendar_);
    // Sound counts from any of four sources: the main play, a zone job, the microphone or a remote
    // live feed. A single one keeps the meter going.
    const bool soundToThePA =
        state.nextUp.isPlaying || !state.nextUp.zoneJobs.empty() || state.micOpen || state.remoteLiveOpen;
    // Only a meter on screen follows the level: the row shown may have none, and a window
    // closed to the tray shows nothing.
    followMeter(soundToThePA && isVisible() && strip_->variant() == ConsoleStrip::Variant::full);
    if (!soundToThePA)
        fields.meterDB = -160;
    followClock(lineFollowsTheClock(state.nextUp));
    std::optional<QString> last;
    if (fields.last) {
        // Formatted again only when the play differs from the cached one; the comparison covers
        // the whole LastPlay, so a new outcome for the same title also gives a new line.
        if (!lastLine_ || lastLine_->first != *fields.last)
            lastLine_.emplace(*fields.last,
                              QString::fromStdString(lastAnnouncementLine(fields.last->title, fields.last->at,
                                                                          fields.last->outcome, *calendar_)));
        last = lastLine_->second;
    }
    strip_->setFields(fields, last);
    const bool monitorFails = extras_.monitor && extras_.monitor->isOn() && extras_.monitor->problem();
    const QString problem =
        monitorFails ? QStringLiteral("MON: ") + QString::fromStdString(*extras_.monitor->problem()) : QString();
    if (monitorProblem_->text() != problem)
        monitorProblem_->setText(problem);
    // True when the label is hidden but needed, or shown but not needed. isHidden() looks at the
    // label's own setting; isVisible() would also be false whenever the window is closed, and the
    // test would misjudge it.
    if (monitorProblem_->isHidden() == monitorFails)
        monitorProblem_->setVisible(monitorFails);
    // The shortcut is on only while a sequence waits for Go. While it is disabled, Return reaches
    // the focused control as usual.
    const bool goKey = fields.sequence && fields.sequence->waitingForGo;
    if (returnKey_->isEnabled() != goKey)
        returnKey_->setEnabled(goKey);
}

void StatusHeaderView::present()
{
    // The boxes run a nested event loop, where another model change can post present() again; the
    // flag keeps a second box from opening over the first.
    if (presenting_)
        return;
    presenting_ = true;
    // One question for each call, the first that applies: missing device, overload, setup code,
    // then standby. Each branch reports back to the model whatever the answer, so the question
    // does not stay pending.
    if (model_->noDevice()) {
        const auto alert = model_->deviceAlert();
        if (askWithCancel(QMessageBox::Warning, QString::fromStdString(alert.title),
                          QString::fromStdString(alert.message), "Open Speakers Settings", this))
            model_->openSpeakersSettings();
        model_->closeDeviceAlert();
    } else if (model_->overload()) {
        if (askWithCancel(QMessageBox::Warning, "The amp would be overloaded",
                          QString::fromStdString(*model_->overload()), "Open Coverage", this))
            model_->openCoverage();
        model_->closeOverload();
    } else if (model_->askingCode()) {
        extras_.askCode(this, [this](bool unlocked) {
            if (unlocked)
                model_->codeAccepted();
            else
                model_->cancelCode();
        });
    } else if (model_->confirmDisarm()) {
        if (askWithCancel(QMessageBox::Question, "Go to Standby?", kStandbyExplanation, "Go to Standby", this))
            model_->confirmStandby();
        else
            model_->cancelStandby();
    }
    presenting_ = false;
    refresh();
}

void StatusHeaderView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Queued, so the meter decision is made with the view visible; hideEvent() dropped the
    // connection and this brings it back if sound is going out.
    refreshSoon();
}

void StatusHeaderView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    followMeter(false);
}

void StatusHeaderView::paintEvent(QPaintEvent* event)
{
    const qreal ratio = devicePixelRatioF();
    // The panel is redrawn only when the size or the screen's pixel ratio differs from the cached
    // pixmap; other paints copy from it.
    if (panel_.isNull() || panel_.size() != size() * ratio) {
        panel_ = QPixmap(size() * ratio);
        panel_.setDevicePixelRatio(ratio);
        panel_.fill(Qt::transparent);
        QPainter p(&panel_);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF panel = QRectF(rect()).adjusted(12, 8, -12, -6);
        const QPainterPath path = roundedRectPath(panel, 10);
        paintGlow(p, path, QColor(0, 0, 0, 153), 10, {0, 4});
        QLinearGradient fill(panel.topLeft(), panel.bottomLeft());
        fill.setColorAt(0, QColor::fromRgbF(0.16, 0.165, 0.18));
        fill.setColorAt(1, QColor::fromRgbF(0.085, 0.09, 0.10));
        p.fillPath(path, fill);
        p.setPen(QPen(QColor(255, 255, 255, 20), 1));
        p.drawPath(path);
    }
    QPainter p(this);
    const QRect area = event->rect();
    // The source rectangle is in the pixmap's device pixels and the target in widget units. At a
    // ratio of 1.5, an area at x = 10 and 100 wide is copied from x = 15, 150 wide.
    p.drawPixmap(area, panel_, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}

void StatusHeaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    panel_ = QPixmap();
}

} // namespace orvane
