#pragma once
// The panes of the settings page, stored by raw value under "settingsPane": raw values,
// titles, symbols, tile colours and search words, and the search over them.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane {

enum class SettingsPane {
    general,
    paDevice,
    sound,
    isolation,
    schedule,
    remote,
    voices,
    feedback,
    shortcuts,
    controllers,
    volunteer,
    emergency,
    log,
};

inline constexpr std::array<SettingsPane, 13> kAllSettingsPanes{
    SettingsPane::general,   SettingsPane::paDevice,    SettingsPane::sound,     SettingsPane::isolation,
    SettingsPane::schedule,  SettingsPane::remote,      SettingsPane::voices,    SettingsPane::feedback,
    SettingsPane::shortcuts, SettingsPane::controllers, SettingsPane::volunteer, SettingsPane::emergency,
    SettingsPane::log,
};

std::string_view rawValue(SettingsPane pane);
std::optional<SettingsPane> settingsPaneFromRaw(std::string_view raw);
std::string_view title(SettingsPane pane);

// The tile colour: sRGB components, or the system orange.
struct PaneColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool systemOrange = false;
    bool operator==(const PaneColor&) const = default;
};

std::string_view icon(SettingsPane pane);
PaneColor color(SettingsPane pane);
// Lower-case search words.
const std::vector<std::string_view>& keywords(SettingsPane pane);
// Speakers, Sound and Isolation show the output settings page; the rest are grouped forms.
bool isOutputPane(SettingsPane pane);
// "settings-" and the raw value.
std::string helpAnchor(SettingsPane pane);

// The query trimmed of spaces and tabs (not line breaks) and lower-cased; empty matches every
// pane, else a substring of the lower-cased title or of a keyword.
bool matches(SettingsPane pane, std::string_view query);
// The panes that match, in list order.
std::vector<SettingsPane> filteredPanes(std::string_view query);

} // namespace orvane
