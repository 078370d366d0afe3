#pragma once
// The Pre-Show Check page and the first-run sheet made over the application object, with the
// desktop services they call on: the composition root and the offscreen tests make them the
// same way. Main thread.

#include "Orvane/devices/SilentOutputInstaller.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/main/AppFirstRun.h"
#include "Orvane/ui/main/views/BluetoothConnectSheet.h"
#include "Orvane/ui/main/views/DeviceHintsNotListed.h"

#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace orvane {

class AppModel;
class Clipboard;
class Dialogs;

// Makes an installer for each silent output row shown: the sound server's, or a simulated one.
using SilentOutputSource = std::function<std::shared_ptr<SilentOutputInstaller>()>;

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
    // None: the device step shows no silent output row.
    SilentOutputSource silentOutput;
};

// The sheet; `done` runs once when the setup ends (Skip Setup or Finish), before the sheet closes.
QDialog* makeFirstRunSheet(AppModel& app, const FirstRunSheetServices& services, std::function<void()> done,
                           QWidget* parent = nullptr);

// The silent output row over the application object with an installer of its own; its lines go
// to the operator log. Nullptr without a source.
QWidget* makeSilentOutputRow(AppModel& app, const SilentOutputSource& source);

// The rows "Speaker not listed?" of the Speakers page holds under its hint: the Bluetooth speaker
// row, locked while Live, and the silent output row, which stays usable.
QWidget* makeSpeakerNotListedRows(AppModel& app, BluetoothConnectSheet::Source pairedSpeakers,
                                  OpenSystemSettings openSettings, const SilentOutputSource& silentOutput);

// Opens a pane of the desktop's settings through `settings`; where this desktop has none, the
// operator is told in a toast.
OpenSystemSettings systemSettingsOpener(AppModel& app, SystemSettings& settings);

} // namespace orvane
