#pragma once
// The tray icon's menu and icon over TrayMenuModel: the menu is rebuilt from a fresh snapshot
// each time it opens, the icon follows the engine and Go Live / Standby. The Standby
// confirmation asks in an alert with a secure code field while the volunteer lock is locked.
// Main thread.

#include "Orvane/ui/main/TrayMenuModel.h"

#include <QObject>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace orvane {

class AppModel;
class Calendar;
class Dialogs;

class TrayMenuController : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openMainWindow;
        std::function<void()> quit;
    };
    // `tray` may be null (no tray on this desktop): the menu is still built, for tests.
    TrayMenuController(AppModel& app, const Calendar& calendar, Dialogs& dialogs, QMenu& menu, QSystemTrayIcon* tray,
                       Actions actions, QObject* parent = nullptr);

    // Rebuilds the menu from the state now (also done each time it is about to show).
    void rebuild();
    // The secure alert of "Go to Standby…"; replaceable in tests.
    AskStandby ask;

private:
    void refreshIcon();

    AppModel& app_;
    const Calendar& calendar_;
    Dialogs& dialogs_;
    QMenu& menu_;
    QSystemTrayIcon* tray_;
    Actions actions_;
};

// The alert of the Standby confirmation on the toolkit: informative text, an optional secure
// field (160 × 24, placeholder "4-digit code", focused), "Go to Standby" (default) and "Cancel".
StandbyAnswer askStandbyInAlert(const StandbyQuestion& question, QWidget* parent);

} // namespace orvane
