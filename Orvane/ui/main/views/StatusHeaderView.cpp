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
#include "Orvane/ui/kit/LastAnnouncementLine.h"
#include "Orvane/ui/main/TrayMenuModel.h"
#include "Orvane/ui/main/views/CodeEntrySheet.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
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
    return box.clickedButton() == chosen;
}

} // namespace

StatusHeaderView::StatusHeaderView(AppModel& app, Extras extras, QWidget* parent)
    : QWidget(parent), app_(app), extras_(std::move(extras)), calendar_(std::make_unique<Calendar>(Calendar::current()))
{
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
    actions.stop = [this] {
        app_.engine().stop();
        if (extras_.audition)
            extras_.audition->stop();
    };
    actions.openLast = [this] { model_->openLast(newestFinishedPlay(app_.store())); };
    actions.setHeld = [this](bool held) {
        app_.setScheduleHeld(held);
        refresh();
    };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12 + 12, 8 + 10, 12 + 12, 6 + 10);
    strip_ = new ConsoleStrip(std::move(actions), this);
    outer->addWidget(strip_);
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
    connect(returnKey_, &QShortcut::activated, this, [this] {
        const auto& seq = app_.engine().sequenceProgress();
        if (seq && seq->waitingForGo)
            app_.engine().go();
    });

    tick_ = new QTimer(this);
    tick_->setInterval(1000);
    connect(tick_, &QTimer::timeout, this, &StatusHeaderView::refresh);
    tick_->start();

    connect(model_.get(), &StatusHeaderModel::changed, this,
            [this] { QTimer::singleShot(0, this, [this] { present(); }); });
    connect(&app_, &AppModel::liveChanged, this, &StatusHeaderView::refresh);
    connect(&app_.volunteer(), &VolunteerLock::changed, this, &StatusHeaderView::refresh);
    refresh();
}

StatusHeaderView::~StatusHeaderView() = default;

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
    if (extras_.monitor)
        s.monitorOn = extras_.monitor->isOn();
    s.last = newestFinishedPlay(app_.store());
    return s;
}

void StatusHeaderView::refresh()
{
    const TimePoint now = app_.clock().now();
    const auto fields = stripFields(readState(), now, *calendar_);
    std::optional<QString> last;
    if (fields.last)
        last = QString::fromStdString(
            lastAnnouncementLine(fields.last->title, fields.last->at, fields.last->outcome, *calendar_));
    strip_->setFields(fields, last);
    const bool monitorFails = extras_.monitor && extras_.monitor->isOn() && extras_.monitor->problem();
    monitorProblem_->setVisible(monitorFails);
    monitorProblem_->setText(
        monitorFails ? QStringLiteral("MON: ") + QString::fromStdString(*extras_.monitor->problem()) : QString());
    returnKey_->setEnabled(fields.sequence && fields.sequence->waitingForGo);
}

void StatusHeaderView::present()
{
    if (presenting_)
        return;
    presenting_ = true;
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

void StatusHeaderView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(12, 8, -12, -6);
    QPainterPath path;
    path.addRoundedRect(panel, 10, 10);
    p.fillPath(path.translated(0, 4), QColor(0, 0, 0, 60));
    QLinearGradient fill(panel.topLeft(), panel.bottomLeft());
    fill.setColorAt(0, QColor::fromRgbF(0.16, 0.165, 0.18));
    fill.setColorAt(1, QColor::fromRgbF(0.085, 0.09, 0.10));
    p.fillPath(path, fill);
    p.setPen(QPen(QColor(255, 255, 255, 20), 1));
    p.drawPath(path);
}

} // namespace orvane
