#pragma once
// The panes of the settings page, stored by raw value under "settingsPane". Here the raw
// values and titles; the settings views add their symbols, colours and search words.

#include <array>
#include <optional>
#include <string_view>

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

} // namespace orvane
