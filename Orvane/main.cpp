// The program's entry and composition root: picks the backends (real where this machine has
// them, simulated otherwise, each choice in the operator log), creates the application object,
// the windows, the menus and the tray icon, and routes every way out (Quit, the tray's quit,
// SIGINT/SIGTERM, the end of the session) through the one quit routine. One instance per user:
// a second start brings the running window forward and exits.

#include "Orvane/app/AppModel.h"
#include "Orvane/app/AppShellHost.h"
#include "Orvane/app/DemoLibrary.h"
#include "Orvane/app/DesktopEntry.h"
#include "Orvane/app/FirstPaintNotice.h"
#include "Orvane/app/ImportSheetModel.h"
#include "Orvane/app/LateSpeechChoice.h"
#include "Orvane/app/LoginItem.h"
#include "Orvane/app/MenuCleaner.h"
#include "Orvane/app/QuitRoutine.h"
#include "Orvane/app/ShellCommands.h"
#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Async.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/base/UndoManager.h"
#include "Orvane/content/SpeechGenerator.h"
#include "Orvane/control/AppControlModel.h"
#include "Orvane/control/ControlServer.h"
#include "Orvane/control/RemoteControllerPort.h"
#include "Orvane/coverage/ui/CoveragePageModel.h"
#include "Orvane/coverage/ui/views/CoverageScreen.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/platform/AudioHardwareChoice.h"
#include "Orvane/platform/HotKeyBackendChoice.h"
#include "Orvane/platform/MidiBackendChoice.h"
#include "Orvane/platform/SecretStoreChoice.h"
#include "Orvane/platform/SleepInhibitorChoice.h"
#include "Orvane/platform/SpeechSynthesizerChoice.h"
#include "Orvane/platform/linux/AvahiServiceAdvertiser.h"
#include "Orvane/platform/linux/BluezBluetoothDevices.h"
#include "Orvane/platform/linux/DesktopFileOpener.h"
#include "Orvane/platform/linux/DesktopSystemSettings.h"
#include "Orvane/platform/linux/LinuxHostSleepSettings.h"
#include "Orvane/platform/linux/LinuxSystemNotifications.h"
#include "Orvane/platform/linux/PulseAudioRecorder.h"
#include "Orvane/platform/linux/PulseInputStream.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "Orvane/platform/linux/PulseSilentOutputInstaller.h"
#include "Orvane/platform/linux/QtProcessRunner.h"
#include "Orvane/platform/linux/SysfsPowerSources.h"
#include "Orvane/platform/sim/MemorySecretStore.h"
#include "Orvane/platform/sim/SimulatedAudioHardware.h"
#include "Orvane/platform/sim/SimulatedAudioRecorder.h"
#include "Orvane/platform/sim/SimulatedBluetoothDevices.h"
#include "Orvane/platform/sim/SimulatedHostSleepSettings.h"
#include "Orvane/platform/sim/SimulatedInputStream.h"
#include "Orvane/platform/sim/SimulatedMidiBackend.h"
#include "Orvane/platform/sim/SimulatedOutputStream.h"
#include "Orvane/platform/sim/SimulatedPowerSources.h"
#include "Orvane/platform/sim/SimulatedPrivilegedInstaller.h"
#include "Orvane/platform/sim/SimulatedServiceAdvertiser.h"
#include "Orvane/platform/sim/SimulatedShortcutsTool.h"
#include "Orvane/platform/sim/SimulatedSleepInhibitor.h"
#include "Orvane/platform/sim/SimulatedSystemNotifications.h"
#include "Orvane/platform/sim/SimulatedSystemSettings.h"
#include "Orvane/ui/kit/HelpBook.h"
#include "Orvane/ui/library/views/AppChimeSource.h"
#include "Orvane/ui/library/views/LibraryPage.h"
#include "Orvane/ui/main/LogPageModel.h"
#include "Orvane/ui/main/PreShowReport.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/WindowPresentations.h"
#include "Orvane/ui/main/views/AppPages.h"
#include "Orvane/ui/main/views/LogView.h"
#include "Orvane/ui/main/views/PageRegistry.h"
#include "Orvane/ui/main/views/QuickBoardView.h"
#include "Orvane/ui/main/views/RootView.h"
#include "Orvane/ui/main/views/ShellServices.h"
#include "Orvane/ui/main/views/StatusHeaderView.h"
#include "Orvane/ui/schedule/views/SchedulePage.h"
#include "Orvane/ui/settings/RemotePageModel.h"
#include "Orvane/ui/settings/views/RemotesFooter.h"
#include "Orvane/ui/settings/views/SettingsView.h"
#include "Orvane/ui/shell/ImportSheet.h"
#include "Orvane/ui/shell/MainWindow.h"
#include "Orvane/ui/shell/QtMenuAccess.h"
#include "Orvane/ui/shell/SettingsWindow.h"
#include "Orvane/ui/shell/ShellMenus.h"
#include "Orvane/ui/shell/ShellPalette.h"
#include "Orvane/ui/shell/TrayMenuController.h"
#include "Orvane/ui/shell/WidgetDialogs.h"
#include "Orvane/ui/shell/WindowPresenter.h"
#include "Orvane/ui/sound/views/OutputSettingsView.h"
#include "Orvane/workorder/CoverageTransfers.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLibraryInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

using namespace orvane;
namespace fs = std::filesystem;

namespace {

constexpr const char* kVersion = "0.1";

// A socket pair made in main: onSignal writes to the second end and a notifier in main reads the
// first. It sits at file scope because a signal handler gets no argument through which it could be
// passed.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where logging, allocating or touching Qt is not allowed, so it writes
// the signal number as one byte and leaves the rest to the event loop. SIGTERM, for example,
// arrives there as 15.
void onSignal(int number)
{
    const char byte = static_cast<char>(number);
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

// An unset variable and an empty one both come back as an empty string, so callers need no null
// check and treat the two alike.
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Says what is missing before the toolkit would abort on it; empty when a display can open.
std::string displayProblem()
{
    const std::string platform = env("QT_QPA_PLATFORM");
    // rfind from position 0 is a prefix test: xcb with or without options goes on to the X11
    // checks, as does no setting at all, while another platform such as offscreen is let through
    // here.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0)
        return {};
    const std::string display = env("DISPLAY");
    // A Wayland session without an X display leaves the choice to Qt; when DISPLAY is set as well,
    // the X11 checks below still run.
    if (platform.empty() && display.empty() && !env("WAYLAND_DISPLAY").empty())
        return {};
    if (display.empty())
        return "Orvane needs a graphical display, and none is set (DISPLAY is empty). Start it from a desktop "
               "session, or without a screen with QT_QPA_PLATFORM=offscreen.";
    const fs::path plugin =
        fs::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "platforms" / "libqxcb.so";
    std::error_code ec;
    if (!fs::exists(plugin, ec))
        return "Orvane cannot show its window: the X11 platform plugin of Qt (" + plugin.string() +
            ") is missing. Install it with: sudo apt-get install libqt6gui6 qt6-qpa-plugins";
    // A local display can be checked by its socket file: :1.0 loses the colon and the screen,
    // leaving 1, and /tmp/.X11-unix/X1 must exist. A display with a host name in front is left to
    // Qt.
    if (display[0] == ':') {
        std::string number = display.substr(1);
        number = number.substr(0, number.find('.'));
        if (!fs::exists("/tmp/.X11-unix/X" + number, ec))
            return "Orvane cannot reach the X display " + display +
                ": no X server answers there. Start one (for a virtual screen: sudo apt-get install xvfb; "
                "Xvfb " +
                display + " &) or set DISPLAY to a running one.";
    }
    return {};
}

// The running instance's socket, beside the control socket in the user's runtime folder: one
// instance per login session of the user (and per runtime folder, so tests can run side by side).
std::string instanceName()
{
    const fs::path folder = ControlServer::defaultSocketPath().parent_path();
    // Qt's local sockets place a plain name in the temporary folder, so without a usable runtime
    // folder the user id keeps two users' instances apart. The path returned below is a full one
    // and is used as it stands.
    if (!prepareUserOnlyFolder(folder))
        return "orvane-" + std::to_string(::getuid());
    return (folder / "instance").string();
}

// Asks the desktop's file manager over D-Bus to show the file selected in its folder, and blocks
// for up to three seconds. Without a proper reply, be it an error, no such service or no answer in
// time, the parent folder alone is opened.
void reveal(const fs::path& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path.string())).toString()} << QString();
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (answer.type() != QDBusMessage::ReplyMessage)
        DesktopFileOpener().open(path.parent_path());
}

} // namespace

// The application's objects are locals here, apart from a few statics, and locals are destroyed in
// reverse order. What a later object refers to must therefore be declared above it: defaults,
// clock and backends before the model, the model before the windows. Returns 2 when no display can
// open, 0 when another instance answered, and otherwise the event loop's code.
int main(int argc, char** argv)
{
    if (const std::string problem = displayProblem(); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationVersion(QString::fromUtf8(kVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));
    // The program lives on after its window is closed, behind the tray icon where there is one, so
    // Qt must not end the loop by itself; that is left to the quit routine.
    QApplication::setQuitOnLastWindowClosed(false);

    // One instance per user session.
    const QString name = QString::fromStdString(instanceName());
    {
        // A successful connection is the proof of a running instance. A socket file left by a
        // process that died has nobody listening, so the connection fails and this start goes on.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            probe.write("raise\n");
            probe.waitForBytesWritten(500);
            std::fprintf(stderr, "Orvane is already running; its window was brought forward.\n");
            return 0;
        }
    }
    QLocalServer instance;
    // Clears such a leftover file, on which listen would fail. The order matters: done before the
    // probe, it would take the name away from a running instance.
    QLocalServer::removeServer(name);
    // Has to be set before listen, since it governs the access rights with which the socket is
    // created.
    instance.setSocketOptions(QLocalServer::UserAccessOption);
    instance.listen(name);

    applyDarkPalette(application);
    const fs::path program = QCoreApplication::applicationFilePath().toStdString();
    // The result is kept for later, because the operator log does not exist until the model does;
    // a launcher entry that cannot be written does not stop the start.
    auto launcher = DesktopEntry::installLauncher(DesktopEntry::userDataFolder(), program);

    // SIGINT and SIGTERM reach the main thread through a pipe.
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe);
    // The handlers go in after the pair is made, so onSignal has an end to write to. The empty
    // mask blocks no further signals while the handler runs.
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    // ---- backends ------------------------------------------------------------------------------
    const bool simulated = env("ORVANE_SIMULATED") == "1";
    Defaults defaults(Defaults::standardFile());
    SystemClock clock;
    QtMainExecutor executor;
    // Lines about the backend choices are gathered here because the log belongs to the model,
    // which is itself built from these backends.
    std::vector<std::string> backendLines;

    std::unique_ptr<AudioHardware> hardware;
    // Stays false in simulated mode and takes the chooser's word otherwise. The streams and the
    // microphone below follow it, so that real streams are not opened against simulated devices.
    bool realAudio = false;
    if (simulated) {
        auto sim = std::make_unique<SimulatedAudioHardware>(&executor);
        // Simulated mode plugs in a stereo output under a fixed uid, so there is something to
        // select, for instance by a start straight into Live, and it is the same device on the
        // next start.
        SimulatedDevice output;
        output.uid = "orvane-simulated-output";
        output.name = "Simulated Output";
        output.outputChannels = 2;
        output.transportType = audioTransport::virtualDevice;
        sim->plug(output);
        hardware = std::move(sim);
        backendLines.push_back("Audio devices: simulated (ORVANE_SIMULATED=1)");
    } else {
        auto choice = chooseAudioHardware(executor);
        hardware = std::move(choice.hardware);
        realAudio = choice.isReal;
        backendLines.push_back(choice.logLine);
    }
    // A plain pointer for the lambdas below, which are copied into function objects and so cannot
    // hold the unique_ptr. It stays good as long as hardware is neither reset nor destroyed.
    AudioHardware* hw = hardware.get();
    // Each call tries the sound server again. If it cannot be reached, even on a machine with real
    // audio, the caller gets a simulated stream rather than null; makeInput below falls back in
    // the same way.
    auto makeOutput = [&executor, hw, realAudio]() -> std::unique_ptr<AudioOutputStream> {
        if (realAudio) {
            if (auto pulse = PulseOutputStream::connect())
                return pulse;
        }
        // Lets the simulated stream ask whether a device is still there. The list is read at every
        // call, so an unplugged device is missed at once; a list that cannot be read counts as
        // absent, and a device without a readable uid is passed over.
        return std::make_unique<SimulatedOutputStream>(executor, [hw](const std::string& uid) {
            auto ids = hw->deviceIDs();
            if (!ids)
                return false;
            for (AudioObjectID id : *ids) {
                auto found = hw->deviceUID(id);
                if (found && *found == uid)
                    return true;
            }
            return false;
        });
    };

    // Push-to-talk records the input of the PA device's own card (see PulseInputStream).
    auto makeInput = [&executor, realAudio]() -> std::unique_ptr<AudioInputStream> {
        if (realAudio) {
            if (auto pulse = PulseInputStream::connect())
                return pulse;
        }
        return std::make_unique<SimulatedInputStream>(executor);
    };

    std::unique_ptr<SleepInhibitor> sleep;
    std::optional<std::string> sleepUnavailable; // why idle sleep cannot be held off here
    if (simulated) {
        sleep = std::make_unique<SimulatedSleepInhibitor>();
        backendLines.push_back("Sleep: simulated");
    } else {
        auto choice = chooseSleepInhibitor();
        sleep = std::move(choice.inhibitor);
        if (!choice.isReal)
            sleepUnavailable = "no login manager";
        backendLines.push_back(choice.logLine);
    }
    std::unique_ptr<SystemNotifications> notifications;
    std::unique_ptr<BluetoothDevices> bluetooth;
    if (simulated) {
        notifications = std::make_unique<SimulatedSystemNotifications>();
        bluetooth = std::make_unique<SimulatedBluetoothDevices>();
        backendLines.push_back("Wake and clock notices, Bluetooth: simulated");
    } else {
        notifications = std::make_unique<LinuxSystemNotifications>();
        bluetooth = std::make_unique<BluezBluetoothDevices>();
        backendLines.push_back("Wake and clock notices: login manager; Bluetooth: BlueZ");
    }
    SimulatedShortcutsTool shortcuts;
    backendLines.push_back("Shortcuts: none on this system (simulated tool)");
    // Hot keys are grabbed on whatever X display the window is on, simulated devices or not.
    auto keys = chooseHotKeyBackend();
    // The model's hot-key factory is handed a reference to this backend, so the ownership stays in
    // main and the backend must outlive the model. The same goes for the MIDI backend, the secret
    // store and the advertiser.
    std::unique_ptr<HotKeyBackend> hotKeyBackend = std::move(keys.backend);
    backendLines.push_back(keys.logLine);
    std::unique_ptr<MidiBackend> midiBackend;
    if (simulated) {
        midiBackend = std::make_unique<SimulatedMidiBackend>();
        backendLines.push_back("MIDI: simulated");
    } else {
        auto midi = chooseMidiBackend();
        midiBackend = std::move(midi.backend);
        backendLines.push_back(midi.logLine);
    }
    // The phone remote's keys and its announcement on the local network.
    std::unique_ptr<SecretStore> remoteSecrets;
    std::unique_ptr<ServiceAdvertiser> remoteAdvertiser;
    if (simulated) {
        remoteSecrets = std::make_unique<MemorySecretStore>();
        remoteAdvertiser = std::make_unique<SimulatedServiceAdvertiser>();
        backendLines.push_back("Phone remote: simulated key store (phones pair again after a restart) and "
                               "announcement");
    } else {
        auto secrets = chooseSecretStore(defaultSecretFolder());
        remoteSecrets = std::move(secrets.store);
        backendLines.push_back(secrets.logLine);
        backendLines.push_back("Phone remote announcement: Avahi (none where its daemon does not run)");
        remoteAdvertiser = std::make_unique<AvahiServiceAdvertiser>();
    }

    const fs::path ownLibrary = LibraryStore::defaultBaseURL();
    std::function<void()> requestQuit; // set once the windows exist
    AppShellHost::Hooks hooks{reveal,
                              [&requestQuit] {
                                  if (requestQuit)
                                      requestQuit();
                              },
                              kVersion, [hw] { return AudioDevice::allOutputs(*hw); }};
    WidgetDialogs dialogs;
    DesktopFileOpener coverageOpener; // opens the planner's written work orders

    // The model works on objects main owns and does not take them over: hardware, sleep,
    // notifications and bluetooth are dereferenced here while their unique_ptrs stay above.
    // Resetting one of those pointers later would pull the object away from under the model.
    AppModel::Services services{
        .defaults = defaults,
        .clock = clock,
        .executor = executor,
        .hardware = *hardware,
        .makeOutputStream = makeOutput,
        .sleep = *sleep,
        .notifications = *notifications,
        .bluetooth = *bluetooth,
        .runner = sharedBackgroundRunner(),
        .shortcuts = ShortcutsRunning::over(shortcuts),
        .applicationSupport = LibraryStore::applicationSupportFolder(),
    };
    services.makeInputStream = makeInput;
    services.libraryFolder = ownLibrary;
    // The demo library lies beside the operator's own, under the same parent: for /data/Library
    // the demo goes to /data plus the store folder name. The two thus do not share a folder.
    services.libraryLocation = [ownLibrary](bool demo) {
        return demo ? ownLibrary.parent_path() / DemoLibrary::kStoreFolderName : ownLibrary;
    };
    // Makes a host of its own, since main's host is built after the model. The completion callback
    // does nothing but hold the shared pointer; without that capture nothing here would keep the
    // host past this function's return.
    services.loadDemo = [&hooks, &dialogs, ownLibrary](AppModel& model) {
        auto host = std::make_shared<AppShellHost>(model, hooks);
        ShellCommands(*host, dialogs, ownLibrary).loadDemoAtLaunch([host] {}); // the host lives until the load ends
    };
    services.version = kVersion;
    services.makeHotKeys = hotKeyPortFactory(*hotKeyBackend);
    services.makeMidi = midiPortFactory(defaults, clock, *midiBackend);
    services.makeRemote = control::remotePortFactory(control::RemoteBackends{*remoteSecrets, remoteAdvertiser.get()});

    AppModel model(std::move(services));
    for (const auto& line : backendLines)
        model.log().add(line);
    // What the operator should know of the phone remote's network announcement.
    remoteAdvertiser->setNotices([&model](const std::string& line) { model.log().add(line); });
    // orvane-ctl and launcher actions reach the show through a socket only this user can open.
    ControlServer control(controlModelOf(model), executor, clock);
    if (auto listening = control.listen(); listening)
        model.log().add("Control socket: " + ControlServer::defaultSocketPath().string());
    else
        model.log().add("Control socket not available: " + listening.error());
    if (auto* remote = control::remotePortOf(model))
        model.log().add(remote->statusLine());
    if (!launcher)
        model.log().add("The launcher entry could not be written: " + launcher.error());

    AppShellHost host(model, hooks);
    QuitRoutine quit(dialogs);
    quit.setTarget(&host);
    ShellCommands commands(host, dialogs, ownLibrary);

    // ---- windows -------------------------------------------------------------------------------
    // The window's undo manager (library deletes and duplicates, undone from the Edit menu); it
    // outlives the pages that register steps on it.
    UndoManager undo;
    // The library page's sound sources, which outlive the window's pages: the default input as
    // the microphone, the system voices and the external speech command.
    std::unique_ptr<AudioRecorder> microphone;
    if (realAudio)
        microphone = std::make_unique<PulseAudioRecorder>();
    else
        microphone = std::make_unique<SimulatedAudioRecorder>();
    // The system voices are chosen once the window has painted (espeak-ng loaded and its voice
    // files read, off the main thread); a generation asked for sooner waits for them.
    LateSpeechChoice voices(chooseSpeechSynthesizer, &model,
                            [&model](const std::string& line) { model.log().add(line); });
    QtProcessRunner speechRunner;
    // The synthesizer is fetched through a callback when speech is wanted, because voices has not
    // been started yet at this point.
    SpeechGenerator speech(
        executor, [&voices] { return voices.makeSynthesizer(); }, defaults, speechRunner);
    // The chime pickers of the output settings pages; they outlive the window's pages.
    AppChimeSource settingsChimes(model);
    MainWindow window(&model.log());
    // The dialogs object was needed before the window, for the demo loader and the quit routine,
    // and gets its parent now.
    dialogs.setParent(&window);
    LoginItem loginItem(DesktopEntry::autostartFile(), program);
    SettingsWindow settings(loginItem);
    // The help window is made the first time help is asked for.
    const auto help = [](const std::string& anchor) { HelpBook::shared().open(anchor); };

    // Set once the quit routine has agreed. It turns later requests away and tells the end of main
    // whether the loop ended by this route.
    bool quitting = false;
    // The common way to a confirmed quit. The asker tells the routine whether the operator, a
    // signal or the end of the session is behind it; with an answer other than terminateNow
    // nothing changes here, and a later request asks again.
    auto ask = [&](QuitRoutine::Asker asker) {
        if (quitting)
            return;
        if (quit.confirmQuit(asker) == QuitRoutine::Answer::terminateNow) {
            quitting = true;
            model.log().add("Orvane quits.");
            // Queued instead of called: the handler that asked can return first, and a request
            // made before exec has started still works, as a direct quit would have no effect
            // then.
            QTimer::singleShot(0, &application, &QCoreApplication::quit);
        }
    };
    requestQuit = [&] { ask(QuitRoutine::Asker::operatorCommand); };

    MenuCommands menuCommands;
    menuCommands.exportLibrary = [&] { commands.exportLibrary(); };
    menuCommands.beginImport = [&] { commands.beginImport(); };
    // The number runs from 0 to 4 in the order of the array: 0 picks importKML, 2 exportSheet and
    // 4 exportPlan. A change of that order has to be made at the caller too. Nothing happens when
    // the model has no coverage files or the chosen action is empty.
    menuCommands.venueMap = [&](int which) {
        const auto& files = model.coverageFiles();
        if (!files)
            return;
        const std::function<void()>* actions[] = {&files->importKML, &files->exportKML, &files->exportSheet,
                                                  &files->importPlan, &files->exportPlan};
        if (*actions[which])
            (*actions[which])();
    };
    // The settings window's panes are made when it first opens, not before the first window.
    std::function<void()> makeSettingsContent;
    menuCommands.settings = [&] {
        // exchange empties makeSettingsContent before the old function runs, so the panes are
        // built at the first opening and a later one merely presents the window.
        if (makeSettingsContent)
            std::exchange(makeSettingsContent, nullptr)();
        settings.present(&window);
    };
    menuCommands.quit = requestQuit;
    menuCommands.help = [help] { help("index"); };
    menuCommands.openDemo = [&] { commands.openDemoLibrary(); };
    menuCommands.leaveDemo = [&] { commands.leaveDemo(); };
    menuCommands.addSamples = [&] { commands.addSampleContent(); };
    menuCommands.undo = &undo;
    ShellMenus menus(*window.menuBar(), menuCommands, ShellMenus::stateOf(model));
    menus.follow(model);
    MenuCleaner cleaner(executor, [&] { return std::make_unique<QtMenuAccess>(window.menuBar()); });
    cleaner.start();
    watchAddedMenuItems(window.menuBar(), [&cleaner] { cleaner.scheduleClean(); });

    QObject::connect(&model, &AppModel::toastChanged, &window, [&] { window.setNotice(model.toast()); });
    // The signal reports later changes; a toast set while the model was starting would be missed
    // without this first fetch.
    window.setNotice(model.toast());
    // A closed window leaves the application running: an edit still resting is written now.
    QObject::connect(&window, &MainWindow::closed, &model, [&] { model.flushPendingSettings(); });

    // The operator pages: the sidebar, the banners and a page made afresh on each switch.
    const Calendar calendar = Calendar::current();
    RootPageModel rootModel(defaults, model.volunteer(), model.isDemo());
    PageRegistry pages;
    addSchedulePage(pages, model, calendar);
    LibraryPage::Extras libraryExtras;
    libraryExtras.hardware = hw;
    libraryExtras.microphone = microphone.get();
    libraryExtras.speech = &speech;
    libraryExtras.replaceAudio = [&](const Announcement& a) { commands.replaceAudio(a); };
    libraryExtras.showFile = [&](const Announcement& a) { commands.revealAudio(a); };
    libraryExtras.exportAudio = [&](const Announcement& a) { commands.saveSoundCopy(a); };
    libraryExtras.betterVoices = [help] { help("voices"); };
    addLibraryPage(pages, model, &undo, libraryExtras);
    // The planner's file transfers, the work order among them, with the window's dialogs.
    pages.add(SidebarItem::coverage, [&](QWidget* parent) -> QWidget* {
        return new CoverageScreen(model, &undo, {}, parent, [&dialogs, &coverageOpener](CoveragePageModel& page) {
            page.setFileOperations(coverageTransfers(page, {.dialogs = dialogs, .opener = coverageOpener}));
        });
    });
    WidgetLogExportDialogs logDialogs(&window);
    pages.add(SidebarItem::log, [&](QWidget* parent) -> QWidget* {
        auto* page = new LogPageModel(model.store(), calendar, clock);
        auto* view = new LogView(*page, logDialogs, &model.log(), parent);
        // The view becomes the owner, so the model made for this page is deleted along with it.
        // The model has to exist first, because the view's constructor takes it.
        page->setParent(view);
        return view;
    });
    // The Pre-Show Check, and the first-run sheet's host readers and desktop settings.
    QtClipboard clipboard;
    pages.add(SidebarItem::preShow, [&](QWidget* parent) -> QWidget* {
        return makePreShowPage(model,
                               {clipboard, &dialogs, calendar,
                                PreShowReport::versionText(QString(kVersion), std::nullopt),
                                PreShowReport::hostName(QSysInfo::machineHostName())},
                               parent);
    });
    QtProcessRunner hostRunner;
    std::unique_ptr<PowerSources> powerSources;
    std::unique_ptr<HostSleepSettings> hostSleep;
    std::unique_ptr<SystemSettings> systemSettings;
    if (simulated) {
        powerSources = std::make_unique<SimulatedPowerSources>();
        hostSleep = std::make_unique<SimulatedHostSleepSettings>();
        systemSettings = std::make_unique<SimulatedSystemSettings>();
        model.log().add("Host checks and desktop settings: simulated");
    } else {
        powerSources = std::make_unique<SysfsPowerSources>();
        hostSleep = std::make_unique<LinuxHostSleepSettings>(hostRunner);
        systemSettings = std::make_unique<DesktopSystemSettings>(hostRunner);
        model.log().add("Host checks: power supplies and the login manager; desktop settings: the desktop's own "
                        "settings program");
    }
    // The silent output: a null sink the sound server makes, or only recorded when simulated.
    // Static: a job still running when the loop ends finishes on it.
    static QtProcessRunner silentRunner;
    static std::unique_ptr<PrivilegedInstaller> silentPrivileged;
    if (simulated)
        silentPrivileged = std::make_unique<SimulatedPrivilegedInstaller>();
    else
        silentPrivileged = std::make_unique<PulseSilentOutputInstaller>(
            silentRunner, std::string(AudioDevice::silentOutputUID), "Orvane Silent Output");
    // The sink needs no files: the program stands for the copy it carries, and nothing is ever at
    // the installed location.
    const SilentOutputInstaller::Locations silentLocations{.resource = program};
    // Serves two places: the first-run sheet, and the output settings page's rows for a speaker
    // that is not listed, which take the paired speakers, the settings opener and the silent
    // output from here. One set of actions keeps the two in step.
    const FirstRunSheetServices firstRun{{*powerSources, *hostSleep, {}},
                                         [&] { return PairedSpeaker::paired(*bluetooth); },
                                         systemSettingsOpener(model, *systemSettings),
                                         [&] { commands.openDemoLibrary(); },
                                         [&executor, silentLocations] {
                                             return SilentOutputInstaller::create(*silentPrivileged, executor,
                                                                                  silentLocations);
                                         }};
    pages.add(SidebarItem::quickBoard,
              [&](QWidget* parent) -> QWidget* { return new QuickBoardView(model, &model.playback(), parent); });
    // The settings: the settings window and the Settings page, over the one stored pane.
    static QtProcessRunner settingsProcesses; // a voice test may still wait on it after the loop ends
    QtClipboard settingsClipboard;
    // model.midi() hands out a general port; the cast finds out whether it is the kind with a
    // control() and gives null otherwise. The settings then get a null controller, as they do when
    // the model has no remote port.
    auto* midiPort = dynamic_cast<MidiControlPort*>(model.midi());
    auto* remotePort = control::remotePortOf(model);
    // Called for the settings window and again for every Settings page made, so both work on the
    // same sources but have callbacks of their own.
    auto settingsServices = [&] {
        SettingsServices s{model, sharedBackgroundRunner(), settingsProcesses};
        s.midi = midiPort ? &midiPort->control() : nullptr;
        s.clipboard = &settingsClipboard;
        s.makeLoginItem = [&] { return std::make_unique<LoginItem>(DesktopEntry::autostartFile(), program); };
        s.remote = remotePort ? &remotePort->controller() : nullptr;
        s.openHelp = help;
        s.idleSleepPrevented = [&sleep] { return sleep->isHeld(); };
        s.idleSleepUnavailable = sleepUnavailable;
        s.makeOutputPage = [&](SettingsPane pane, QWidget* parent) -> QWidget* {
            using Part = OutputSettingsView::Part;
            // A pane other than paDevice and sound ends up as isolation, so a new output pane
            // needs a case here.
            const Part part = pane == SettingsPane::paDevice ? Part::paDevice
                : pane == SettingsPane::sound                ? Part::sound
                                                             : Part::isolation;
            OutputSettingsView::Services services{&dialogs,
                                                  [&] {
                                                      return makeSpeakerNotListedRows(model, firstRun.pairedSpeakers,
                                                                                      firstRun.openSettings,
                                                                                      firstRun.silentOutput);
                                                  },
                                                  firstRun.openSettings, &settingsChimes};
            return new OutputSettingsView(model, part, std::move(services), parent);
        };
        return s;
    };
    // Assigned only now that settingsServices exists; the settings command above holds this
    // function by reference and runs it at the first opening.
    makeSettingsContent = [&] { settings.setContent(new SettingsView(settingsServices())); };
    pages.add(SidebarItem::settings,
              [&](QWidget* parent) -> QWidget* { return new SettingsView(settingsServices(), parent); });
    auto* rootView = new RootView(RootView::Parts{rootModel, pages, model.isDemo(), [&] { commands.leaveDemo(); },
                                                  &model.scheduler(), &model.audition(),
                                                  [&] {
                                                      model.engine().stop();
                                                      model.audition().stop();
                                                  }});
    rootView->setStatusHeader(
        new StatusHeaderView(model, StatusHeaderView::Extras{&model.paMonitor(), &model.audition()}));
    rootView->setSidebarFooter(new RemotesFooter(
        new RemotePageModel({remotePort ? &remotePort->controller() : nullptr, model.store(), defaults, clock})));
    window.setRoot(rootView);

    // The window-wide alerts and sheets, one at a time.
    WindowPresentations presentations(model, rootModel);
    WindowPresenter::Sheets sheets;
    sheets.firstRun = [&](QWidget* parent, std::function<void()> done) -> QDialog* {
        return makeFirstRunSheet(model, firstRun, std::move(done), parent);
    };
    // Needs an import waiting in the model, as the pending value is dereferenced straight away.
    // Its id, folder and manifest go into a PendingImport made for the sheet's model, and the
    // sheet then becomes the owner of that model.
    sheets.importSheet = [&](QWidget* parent) -> QDialog* {
        const auto& pending = model.pendingImport();
        auto* sheetModel = new ImportSheetModel(host, PendingImport{pending->id, pending->folder, pending->manifest});
        auto* sheet = new ImportSheet(*sheetModel, parent);
        sheetModel->setParent(sheet);
        return sheet;
    };
    auto openMainWindow = [&] {
        // appear runs only for a hidden window, so bringing forward one that is already open does
        // not call it a second time. The tray, a second start of the program and the sheets come
        // through here.
        if (!window.isVisible())
            rootModel.appear();
        window.bringForward();
    };
    sheets.bringForward = openMainWindow;
    // The alerts and sheets open once the window has painted (in a hosted run, where no window
    // shows, at once): a first-run sheet made before would hold up the window it belongs to.
    std::optional<WindowPresenter> presenter;
    // Builds the presenter in place at the chosen moment, while the optional is declared here
    // already, so that it is destroyed before the presentations, dialogs and window it was given.
    const auto present = [&] { presenter.emplace(presentations, model, dialogs, calendar, &window, sheets); };

    // The tray icon and its menu, where the desktop has a tray.
    std::unique_ptr<QSystemTrayIcon> tray;
    QMenu trayMenu;
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray = std::make_unique<QSystemTrayIcon>();
    TrayMenuController trayController(model, calendar, dialogs, trayMenu, tray.get(),
                                      TrayMenuController::Actions{openMainWindow, [&] { requestQuit(); }});
    if (tray) {
        tray->setContextMenu(&trayMenu);
        tray->show();
        model.log().add("Tray icon shown");
    }

    // Every way out reaches the quit routine.
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &application, [&] {
        char byte = 0;
        // One byte is read per activation. The notifier fires again as long as data waits, so two
        // quick signals are handled one after the other.
        if (::read(signalPipe[0], &byte, 1) == 1)
            model.log().add(byte == SIGINT ? "Interrupted (SIGINT)" : "Asked to end (SIGTERM)");
        ask(QuitRoutine::Asker::signal);
    });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &application,
                     [&](QSessionManager&) { ask(QuitRoutine::Asker::sessionEnd); });
    QObject::connect(&instance, &QLocalServer::newConnection, &window, [&] {
        // One signal can stand for several waiting connections, so the queue is emptied. The
        // connection itself is the request: the window comes forward whatever the peer sends, and
        // the socket is deleted once the peer hangs up.
        while (QLocalSocket* peer = instance.nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            openMainWindow();
        }
    });

    // Hosted for an automated run: no window and no tray.
    if (AppModel::isRunningUnitTests()) {
        if (tray)
            tray->hide();
        // No window is shown in this mode, so a first paint would not come and the two steps run
        // directly.
        present();
        voices.start();
    } else {
        // window.show() below does not go through openMainWindow, so appear is called here; a
        // later call there finds the window visible and skips it.
        rootModel.appear();
        // Registered before show, so that the first paint cannot slip by. What waits here is work
        // that would delay the window: the presenter with its sheets, and the voices.
        afterFirstPaint(window, [&] {
            present();
            voices.start();
        });
        if (env("ORVANE_ANNOUNCE_FIRST_PAINT") == "1")
            announceFirstPaint(window);
        window.show();
    }
    if (env("ORVANE_START_LIVE") == "1")
        QTimer::singleShot(0, &model, [&] {
            // A start straight into Live (kiosk use, tests) takes the first output when none is saved.
            if (!model.selectedDeviceUID()) {
                const auto outputs = AudioDevice::allOutputs(*hw);
                if (!outputs.empty())
                    model.selectPADevice(outputs.front().uid);
            }
            model.toggleLive("Operator");
        });
    // Blocks until the loop ends. That can also come from a quit that did not go through ask, and
    // quitting is still false then.
    const int code = application.exec();
    // Whatever ended the loop, a Live show never ends without going to Standby.
    if (!quitting)
        quit.confirmQuit(QuitRoutine::Asker::signal);
    return code;
}
