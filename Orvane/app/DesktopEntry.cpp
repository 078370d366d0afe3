/*
 * Builds the desktop entry and the icon, works out their places under the XDG folders, and writes
 * them. installLauncher joins the parts: text composes the entry, with execArgument quoting the
 * program paths, and writeIfDifferent compares the bytes with those on disk before it replaces a
 * file. The path functions only compute names and create nothing. Write errors come back as text
 * in the expected result.
 */
#include "Orvane/app/DesktopEntry.h"

#include "Orvane/base/FileIO.h"

#include <cstdlib>

namespace orvane::DesktopEntry {

namespace fs = std::filesystem;

std::string execArgument(std::string_view argument)
{
    // Reserved characters of the Exec key make quoting necessary.
    const std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    // An empty argument has to be quoted as well, or it would vanish from the command line.
    bool quote = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
    std::string inner;
    for (char c : argument) {
        // A single % starts a field code in an Exec value, so a literal one is doubled. That needs
        // no quotes: 100% becomes 100%%.
        if (c == '%') {
            inner += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            inner += '\\';
        inner += c;
    }
    if (quote)
        inner = "\"" + inner + "\"";
    // The value is then a string of the format, where a backslash is written twice.
    std::string out;
    // The two passes must stay in this order, because the second also doubles the backslashes
    // added by the first. a$b becomes "a\$b" with its quotes and then "a\\$b"; one backslash in a
    // path ends up as four.
    for (char c : inner) {
        if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

std::string text(const fs::path& program, bool autostart)
{
    std::string t = "[Desktop Entry]\n"
                    "Type=Application\n"
                    "Name=Orvane\n"
                    "GenericName=Announcements\n"
                    "Comment=Public-address announcements for events\n"
                    "Exec=" +
        execArgument(program.string()) +
        "\n"
        "Icon=" +
        kIconName +
        "\n"
        "Terminal=false\n"
        "Categories=AudioVideo;Audio;\n"
        "StartupWMClass=Orvane\n";
    // The autostart entry ends here, without the Actions key and its groups.
    if (autostart)
        return t + "X-GNOME-Autostart-enabled=true\n";
    // The launcher's quick actions run the control client installed beside the program.
    struct Action {
        const char* id;
        const char* name;
        const char* command;
    };
    constexpr Action actions[] = {{"stop-all", "Stop All", "stop-all"},
                                  {"hold-schedule", "Hold Schedule", "hold"},
                                  {"resume-schedule", "Resume Schedule", "resume"}};
    t += "Actions=";
    // Each id listed here must have a [Desktop Action id] group below. Both loops read the same
    // table, which keeps them in step: the key becomes
    // Actions=stop-all;hold-schedule;resume-schedule; with a closing semicolon.
    for (const auto& a : actions)
        t += std::string(a.id) + ";";
    t += "\n";
    // Only the client's path goes through execArgument. The commands are appended as they are, so
    // they must stay plain words without reserved characters.
    const std::string client = execArgument((program.parent_path() / kControlClient).string());
    for (const auto& a : actions)
        t += std::string("\n[Desktop Action ") + a.id + "]\nName=" + a.name + "\nExec=" + client + " " + a.command +
            "\n";
    return t;
}

const std::string& iconSvg()
{
    static const std::string svg =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <rect x="4" y="4" width="120" height="120" rx="26" fill="#1d2127"/>
  <path d="M30 54 h16 l26 -20 v60 l-26 -20 h-16 z" fill="#f2b134"/>
  <path d="M82 48 q10 16 0 32" stroke="#f2b134" stroke-width="7" fill="none" stroke-linecap="round"/>
  <path d="M92 38 q20 26 0 52" stroke="#f2b134" stroke-width="7" fill="none" stroke-linecap="round"/>
</svg>
)";
    return svg;
}

namespace {

fs::path homeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path("/tmp");
}

fs::path xdgFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    // The XDG base directory specification has relative paths ignored, so such a value falls back
    // to the folder under home, just like an unset or empty one.
    if (value && *value && fs::path(value).is_absolute())
        return value;
    return homeFolder() / fallback;
}

std::expected<void, std::string> writeIfDifferent(const fs::path& file, const std::string& bytes)
{
    // A file that can't be read, such as one not yet there, counts as different and is written.
    // Equal contents leave the file untouched.
    if (auto old = readWholeFile(file); old && *old == bytes)
        return {};
    return writeFileAtomically(file, bytes);
}

} // namespace

fs::path userDataFolder()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

fs::path launcherFile(const fs::path& dataFolder)
{
    return dataFolder / "applications" / kFileName;
}

fs::path iconFile(const fs::path& dataFolder)
{
    return dataFolder / "icons" / "hicolor" / "scalable" / "apps" / (std::string(kIconName) + ".svg");
}

fs::path autostartFile()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config") / "autostart" / kFileName;
}

std::expected<void, std::string> installLauncher(const fs::path& dataFolder, const fs::path& program)
{
    // The icon goes first, and if writing it fails the launcher is not attempted, so no new entry
    // is written that names an icon which could not be stored.
    if (auto icon = writeIfDifferent(iconFile(dataFolder), iconSvg()); !icon)
        return icon;
    return writeIfDifferent(launcherFile(dataFolder), text(program, false));
}

} // namespace orvane::DesktopEntry
