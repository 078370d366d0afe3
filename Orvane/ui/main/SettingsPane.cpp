#include "Orvane/ui/main/SettingsPane.h"

namespace orvane {

namespace {

struct PaneWords {
    std::string_view raw;
    std::string_view title;
};

PaneWords words(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general:
        return {"general", "General"};
    case SettingsPane::paDevice:
        return {"pa-device", "Speakers"};
    case SettingsPane::sound:
        return {"sound", "Sound"};
    case SettingsPane::isolation:
        return {"isolation", "Isolation"};
    case SettingsPane::schedule:
        return {"schedule", "Schedule"};
    case SettingsPane::remote:
        return {"remote", "iPhone Remote"};
    case SettingsPane::voices:
        return {"voices", "Voices"};
    case SettingsPane::feedback:
        return {"feedback", "Feedback Control"};
    case SettingsPane::shortcuts:
        return {"shortcuts", "Keyboard Shortcuts"};
    case SettingsPane::controllers:
        return {"controllers", "Controllers"};
    case SettingsPane::volunteer:
        return {"volunteer", "Volunteer Mode"};
    case SettingsPane::emergency:
        return {"emergency", "Emergency Tone"};
    case SettingsPane::log:
        return {"log", "Log"};
    }
    return {};
}

} // namespace

std::string_view rawValue(SettingsPane pane)
{
    return words(pane).raw;
}

std::optional<SettingsPane> settingsPaneFromRaw(std::string_view raw)
{
    for (SettingsPane pane : kAllSettingsPanes)
        if (words(pane).raw == raw)
            return pane;
    return std::nullopt;
}

std::string_view title(SettingsPane pane)
{
    return words(pane).title;
}

} // namespace orvane
