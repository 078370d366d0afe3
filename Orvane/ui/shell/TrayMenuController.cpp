/*
 * Fills the tray menu from a snapshot of the program's state and keeps the tray icon and tooltip
 * current. rebuild() and refreshIcon() each take a new trayState() and turn it into display
 * values, caching nothing between calls. Opening the menu triggers the first, signals from the
 * engine and the isolation controller the second. Items act on the application object when chosen,
 * not on the snapshot they were drawn from. The Standby question goes through ask, which by
 * default is the modal alert at the end.
 */
#include "Orvane/ui/shell/TrayMenuController.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/base/QtText.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/MonitorController.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/ui/kit/LiteralLabel.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>

namespace orvane {

namespace {

// Lines carry titles, which may hold "&".
void infoLine(QMenu& menu, const std::string& text)
{
    // A disabled action serves as a line of text that cannot be chosen.
    menu.addAction(literalLabel(text))->setEnabled(false);
}

QIcon iconFor(const TrayIcon& icon)
{
    // Only the muted speaker is told apart; any other symbol name gives the megaphone.
    QIcon base = icon.symbol == "speaker.slash.fill" ? QApplication::style()->standardIcon(QStyle::SP_MediaVolumeMuted)
                                                     : QIcon(QStringLiteral(":/kit/icons/megaphone.fill.svg"));
    if (!icon.dimmed)
        return base;
    QPixmap full = base.pixmap(32, 32);
    QPixmap half(full.size());
    // A new QPixmap has undefined contents, so it is cleared before the half-opaque image is
    // blended onto it.
    half.fill(Qt::transparent);
    QPainter p(&half);
    p.setOpacity(0.5);
    p.drawPixmap(0, 0, full);
    // Painting has to end before the pixmap is handed to QIcon.
    p.end();
    return QIcon(half);
}

} // namespace

TrayMenuController::TrayMenuController(AppModel& app, const Calendar& calendar, Dialogs& dialogs, QMenu& menu,
                                       QSystemTrayIcon* tray, Actions actions, QObject* parent)
    : QObject(parent),
      app_(app),
      calendar_(calendar),
      dialogs_(dialogs),
      menu_(menu),
      tray_(tray),
      actions_(std::move(actions))
{
    // The tray menu has no window of its own to offer, so the alert gets no parent.
    ask = [](const StandbyQuestion& q) { return askStandbyInAlert(q, nullptr); };
    connect(&menu_, &QMenu::aboutToShow, this, &TrayMenuController::rebuild);
    connect(&app_.engine(), &PAEngine::deviceMissingChanged, this, &TrayMenuController::refreshIcon);
    connect(&app_.engine(), &PAEngine::playingChanged, this, &TrayMenuController::refreshIcon);
    connect(&app_.isolation(), &IsolationController::isArmedChanged, this, &TrayMenuController::refreshIcon);
    rebuild();
    refreshIcon();
}

void TrayMenuController::refreshIcon()
{
    if (!tray_)
        return;
    const TrayState state = trayState(app_, calendar_);
    tray_->setIcon(iconFor(trayIcon(state)));
    // The tooltip reuses the menu's status line, so both word the state alike.
    tray_->setToolTip(QStringLiteral("Orvane \u00B7 ") + qs(trayMenu(state).statusLine));
}

void TrayMenuController::rebuild()
{
    const TrayMenu m = trayMenu(trayState(app_, calendar_));
    // This deletes the actions the menu owns, so no pointer to an item may be kept from one
    // rebuild to the next.
    menu_.clear();
    infoLine(menu_, m.statusLine);
    for (const auto& line : m.playingLines)
        infoLine(menu_, line);
    // GO and Next Step exist only while the snapshot has a sequence line; goEnabled governs GO
    // alone.
    if (m.sequenceLine) {
        infoLine(menu_, *m.sequenceLine);
        QAction* go = menu_.addAction(QStringLiteral("GO"), this, [this] { app_.engine().go(); });
        go->setEnabled(m.goEnabled);
        menu_.addAction(QStringLiteral("Next Step"), this, [this] { app_.engine().nextStep(); });
    }
    if (m.nextLine)
        infoLine(menu_, *m.nextLine);
    menu_.addSeparator();
    if (m.monitorChecked) {
        QAction* monitor = menu_.addAction(QStringLiteral("Monitor on This Computer"));
        monitor->setCheckable(true);
        monitor->setChecked(*m.monitorChecked);
        // Connected after setChecked(), because toggled also fires for changes made in code:
        // connecting earlier would send the displayed state back as a command. Hold Schedule below
        // keeps the same order.
        connect(monitor, &QAction::toggled, this, [this](bool on) { app_.paMonitor().setOn(on); });
    }
    // The same stop as the header's STOP, the remote's and the control socket's: a preview on
    // this computer ends too.
    QAction* stop = menu_.addAction(QStringLiteral("Stop All"), this, [this] { app_.stopEverything(); });
    stop->setEnabled(m.stopAllEnabled);
    if (m.live) {
        QAction* hold = menu_.addAction(QStringLiteral("Hold Schedule"));
        hold->setCheckable(true);
        hold->setChecked(m.holdChecked);
        connect(hold, &QAction::toggled, this, [this](bool on) { app_.scheduler().setHeld(on); });
        // ask is read when the item is chosen, so a replacement takes effect without a rebuild.
        menu_.addAction(QStringLiteral("Go to Standby\u2026"), this,
                        [this] { confirmStandbyFromTray(app_, ask, dialogs_); });
    } else {
        QAction* live = menu_.addAction(QStringLiteral("Go Live"), this, [this] {
            // Acts on its intent: a menu opened in Standby never takes a Live show to Standby.
            if (!app_.isolation().isArmed())
                app_.toggleLive("Operator");
        });
        live->setEnabled(m.goLiveEnabled);
        if (m.blockedLine)
            infoLine(menu_, *m.blockedLine);
    }
    menu_.addSeparator();
    menu_.addAction(QStringLiteral("Open Orvane"), this, [this] {
        if (actions_.openMainWindow)
            actions_.openMainWindow();
    });
    menu_.addAction(QStringLiteral("Quit Orvane"), this, [this] {
        if (actions_.quit)
            actions_.quit();
    });
}

// Blocks in a nested event loop until the alert is answered. Escape counts as Cancel.
StandbyAnswer askStandbyInAlert(const StandbyQuestion& question, QWidget* parent)
{
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("standbyAlert"));
    box.setText(qs(question.message));
    box.setInformativeText(qs(question.informativeText));
    // The question must supply at least two labels, the confirming one first.
    QPushButton* confirm = box.addButton(qs(question.buttons.at(0)), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(qs(question.buttons.at(1)), QMessageBox::RejectRole);
    box.setDefaultButton(confirm);
    box.setEscapeButton(cancel);
    QLineEdit* field = nullptr;
    if (question.codeField) {
        field = new QLineEdit(&box);
        field->setObjectName(QStringLiteral("code"));
        field->setEchoMode(QLineEdit::Password);
        field->setPlaceholderText(QStringLiteral("4-digit code"));
        field->setFixedSize(160, 24);
        // QMessageBox lays itself out in a grid, and the field goes into a new last row across all
        // columns: with 3 rows present it lands in row 3, counted from 0.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addWidget(field, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignCenter);
        // Enter in the field still presses the default button, so typing the code and pressing
        // Enter confirms.
        field->setFocus();
    }
    box.exec();
    // The typed text is returned after Cancel as well, so the first value decides. Without a code
    // field the text is empty.
    return {box.clickedButton() == confirm, field ? field->text().toStdString() : std::string()};
}

} // namespace orvane
