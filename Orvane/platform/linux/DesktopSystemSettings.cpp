/*
 * Opens a settings pane by trying a fixed list of programs until one starts. candidates() gives
 * the list for the pane, find_ turns each name into a path, and the runner starts the program
 * through setsid.
 */
#include "Orvane/platform/linux/DesktopSystemSettings.h"

#include "Orvane/platform/ProcessRunner.h"

#include <QStandardPaths>
#include <QString>

namespace orvane {

const std::vector<std::vector<std::string>>& DesktopSystemSettings::candidates(Pane pane)
{
    static const std::vector<std::vector<std::string>> sound{
        {"gnome-control-center", "sound"}, {"systemsettings", "kcm_pulseaudio"}, {"pavucontrol"}};
    static const std::vector<std::vector<std::string>> bluetooth{
        {"gnome-control-center", "bluetooth"}, {"systemsettings", "kcm_bluetooth"}, {"blueman-manager"}};
    static const std::vector<std::vector<std::string>> energy{{"gnome-control-center", "power"},
                                                              {"systemsettings", "kcm_powerdevilprofilesconfig"},
                                                              {"xfce4-power-manager-settings"}};
    switch (pane) {
    case Pane::sound:
        return sound;
    case Pane::bluetooth:
        return bluetooth;
    case Pane::energy:
        return energy;
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return sound;
}

DesktopSystemSettings::DesktopSystemSettings(ProcessRunner& runner, FindProgram find)
    : runner_(runner), find_(std::move(find))
{
    // An empty std::function throws when called, so the default lookup takes its place here.
    if (!find_)
        find_ = [](const std::string& name) -> std::optional<std::filesystem::path> {
            const QString path = QStandardPaths::findExecutable(QString::fromStdString(name));
            if (path.isEmpty())
                return std::nullopt;
            return std::filesystem::path(path.toStdString());
        };
}

bool DesktopSystemSettings::open(Pane pane)
{
    // setsid -f forks the program into a session of its own and returns at once; without it
    // the program would be ended with the runner's wait.
    const auto setsid = find_("setsid");
    if (!setsid)
        return false;
    // A program that is not installed or whose launch fails gives way to the next. Success means
    // that setsid forked, not that the pane is showing.
    for (const auto& argv : candidates(pane)) {
        const auto program = find_(argv.front());
        if (!program)
            continue;
        // With KDE's entry for bluetooth this gives, for example, /usr/bin/setsid -f
        // /usr/bin/systemsettings kcm_bluetooth. The name in argv[0] is replaced by the path
        // found, so no entry may be empty.
        std::vector<std::string> command{setsid->string(), "-f"};
        command.push_back(program->string());
        command.insert(command.end(), argv.begin() + 1, argv.end());
        if (runner_.run(command, std::chrono::seconds(5), ProcessOptions{.discardStandardOutput = true}).succeeded())
            return true;
    }
    return false;
}

} // namespace orvane
