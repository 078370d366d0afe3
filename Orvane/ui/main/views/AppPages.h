#pragma once
// The Pre-Show Check page and the first-run sheet made over the application object, with the
// desktop services they call on: the composition root and the offscreen tests make them the
// same way. Main thread.

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/main/AppFirstRun.h"
#include "Orvane/ui/main/views/BluetoothConnectSheet.h"
#include "Orvane/ui/main/views/DeviceHintsNotListed.h"

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace orvane {

class AppModel;
class Clipboard;
class Dialogs;

struct PreShowPageServices {
    Clipboard& clipboard;
    // Asks before the test tone; none: the tone is not offered.
    Dialogs* confirm = nullptr;
    Calendar calendar;
    // As the report writes them: "0.1 (?)", "front-of-house".
    QString version;
    QString host;
};

// The page; its model, its state reader and its test-tone controls live as long as it.
QWidget* makePreShowPage(AppModel& app, const PreShowPageServices& services, QWidget* parent = nullptr);

struct FirstRunSheetServices {
    AppFirstRun::HostReaders host;
    BluetoothConnectSheet::Source pairedSpeakers;
    OpenSystemSettings openSettings;
    // "Try the Demo First…".
    std::function<void()> openDemo;
};

// The sheet; `done` runs once when the setup ends (Skip Setup or Finish), before the sheet closes.
QDialog* makeFirstRunSheet(AppModel& app, const FirstRunSheetServices& services, std::function<void()> done,
                           QWidget* parent = nullptr);

// Opens a pane of the desktop's settings through `settings`; where this desktop has none, the
// operator is told in a toast.
OpenSystemSettings systemSettingsOpener(AppModel& app, SystemSettings& settings);

} // namespace orvane
