#pragma once
// The program's desktop integration files: the launcher entry and the icon in the user's data
// folder (written or refreshed at every launch), and the XDG autostart entry of LoginItem.
// Pure text builders plus small atomic writers. Main thread.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::DesktopEntry {

inline constexpr const char* kFileName = "orvane.desktop";
inline constexpr const char* kIconName = "orvane";
// The command-line control client, installed beside the program.
inline constexpr const char* kControlClient = "orvane-ctl";

// One Exec argument as the desktop entry format wants it: quoted when it holds a reserved
// character, with ", `, $ and \ escaped inside the quotes, % doubled, and the whole made safe
// for the format's string escapes.
std::string execArgument(std::string_view argument);

// The entry's text: the launcher's with its Stop All, Hold Schedule and Resume Schedule actions
// (through the control client beside the program), or with `autostart` the autostart entry.
std::string text(const std::filesystem::path& program, bool autostart);

// The scalable icon (SVG).
const std::string& iconSvg();

// "<data>/applications/orvane.desktop" and "<data>/icons/hicolor/scalable/apps/orvane.svg"
// under the user's data folder (XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path launcherFile(const std::filesystem::path& dataFolder);
std::filesystem::path iconFile(const std::filesystem::path& dataFolder);
std::filesystem::path userDataFolder();
// "<config>/autostart/orvane.desktop" (XDG_CONFIG_HOME, else ~/.config).
std::filesystem::path autostartFile();

// Writes the launcher and the icon when their contents differ; the error text otherwise.
std::expected<void, std::string> installLauncher(const std::filesystem::path& dataFolder,
                                                 const std::filesystem::path& program);

} // namespace orvane::DesktopEntry
