/*
 * Gives each settings pane its fixed texts, icon and colour, and decides which panes a search
 * shows. Two switches over the enum hold the data: words has the identity and looks, keywordList
 * the extra search terms. filteredPanes asks matches about each pane in turn, and matches tries
 * the title before the keywords. The texts are views of string literals, so they stay valid for
 * the whole run.
 */
#include "Orvane/ui/main/SettingsPane.h"

#include <QString>

namespace orvane {

namespace {

struct PaneWords {
    // The key of the pane, apart from its title: settingsPaneFromRaw looks it up and helpAnchor
    // builds on it. Changing one changes the help anchor and makes the former text unknown, while
    // a title can be reworded freely.
    std::string_view raw;
    std::string_view title;
    std::string_view icon = {};
    PaneColor color = {};
};

// The colours are shared, so a change reaches each pane that uses one: kBlue serves Speakers,
// Sound and iPhone Remote.
constexpr PaneColor kGrey{0.45, 0.45, 0.45};
constexpr PaneColor kBlue{0.25, 0.52, 0.96};
constexpr PaneColor kSlate{0.40, 0.50, 0.62};
constexpr PaneColor kAmber{1.00, 0.68, 0.24};
constexpr PaneColor kPurple{0.62, 0.38, 0.93};
constexpr PaneColor kTeal{0.13, 0.62, 0.72};
constexpr PaneColor kOrange{1.00, 0.58, 0.00, true};

PaneWords words(SettingsPane pane)
{
    // Has no default label, so a compiler can warn when a new pane is missing here.
    switch (pane) {
    case SettingsPane::general:
        return {"general", "General", "gearshape.fill", kGrey};
    case SettingsPane::paDevice:
        return {"pa-device", "Speakers", "hifispeaker.2.fill", kBlue};
    case SettingsPane::sound:
        return {"sound", "Sound", "slider.vertical.3", kBlue};
    case SettingsPane::isolation:
        return {"isolation", "Isolation", "shield.lefthalf.filled", kSlate};
    case SettingsPane::schedule:
        return {"schedule", "Schedule", "clock.fill", kAmber};
    case SettingsPane::remote:
        return {"remote", "iPhone Remote", "iphone", kBlue};
    case SettingsPane::voices:
        return {"voices", "Voices", "text.bubble.fill", kPurple};
    case SettingsPane::feedback:
        return {"feedback", "Feedback Control", "ear.fill", kOrange};
    case SettingsPane::shortcuts:
        return {"shortcuts", "Keyboard Shortcuts", "command", kGrey};
    case SettingsPane::controllers:
        return {"controllers", "Controllers", "pianokeys", kGrey};
    case SettingsPane::volunteer:
        return {"volunteer", "Volunteer Mode", "lock.fill", kTeal};
    case SettingsPane::emergency:
        return {"emergency", "Emergency Tone", "exclamationmark.triangle.fill", kOrange};
    case SettingsPane::log:
        return {"log", "Log", "list.bullet.rectangle.fill", kSlate};
    }
    // Reached only for a value that is none of the enumerators; its texts are empty.
    return {};
}

using Words = std::vector<std::string_view>;

const Words& keywordList(SettingsPane pane)
{
    // The lists are built once, on the first call for whichever pane, and live until the program
    // ends, so keywords() can hand out references to them. A term may stand in several lists:
    // "mic" brings up both Speakers and Feedback Control.
    static const Words general{"login",         "startup",    "open at login", "crash", "power",
                               "go live again", "keep awake", "sleep",         "lid"};
    static const Words speakers{"speakers",  "zones",   "areas", "wiring",          "output",    "pa",
                                "pa device", "device",  "usb",   "audio interface", "channels",  "sample rate",
                                "limiter",   "monitor", "mon",   "silent output",   "headphone", "built-in",
                                "bluetooth", "airplay", "hdmi",  "push-to-talk",    "mic",       "microphone"};
    static const Words sound{"output", "eq",     "equalizer", "equaliser", "compressor", "preset", "presets",
                             "a/b",    "bypass", "test tone", "tone",      "pink noise", "sweep",  "master",
                             "gain",   "chime",  "pre-roll",  "gap",       "horn",       "70v"};
    static const Words isolation{"isolation",      "routing", "lockdown", "hog",           "lock the pa device", "mute",
                                 "do not disturb", "focus",   "alerts",   "notifications", "mac sounds"};
    static const Words schedule{"late",     "late tolerance", "missed",      "skipped", "announcements",
                                "sequence", "sequences",      "interrupted", "resume",  "restart"};
    static const Words remote{"phone", "iphone", "pair", "paired", "relay", "wi-fi", "network", "remote"};
    static const Words voices{"voice", "text to speech", "tts", "generate", "kokoro", "engine", "external"};
    static const Words feedback{"feedback", "howl", "squeal", "notch", "mic", "microphone"};
    // One term here is not ASCII, so the lists are UTF-8 and have to be decoded as such before
    // comparing, which lowered does.
    static const Words shortcuts{
        "hotkey",           "keyboard",    "stop all",    "push-to-talk", "ptt",    "key",
        "shortcuts",        "siri",        "stream deck", "automation",   "keypad", "quick board",
        "quick board keys", "number keys", "1-9",         "⌘1",           "cmd"};
    static const Words controllers{"midi",      "controller", "pad",      "pads",          "learn",
                                   "launchpad", "akai",       "keyboard", "lighting desk", "show control"};
    static const Words volunteer{"code", "lock", "volunteer", "setup", "pin"};
    static const Words emergency{"emergency", "ebs", "eas", "attention", "alert", "tone", "pin", "fcc"};
    static const Words log{"log", "retention", "keep", "days", "history"};
    switch (pane) {
    case SettingsPane::general:
        return general;
    case SettingsPane::paDevice:
        return speakers;
    case SettingsPane::sound:
        return sound;
    case SettingsPane::isolation:
        return isolation;
    case SettingsPane::schedule:
        return schedule;
    case SettingsPane::remote:
        return remote;
    case SettingsPane::voices:
        return voices;
    case SettingsPane::feedback:
        return feedback;
    case SettingsPane::shortcuts:
        return shortcuts;
    case SettingsPane::controllers:
        return controllers;
    case SettingsPane::volunteer:
        return volunteer;
    case SettingsPane::emergency:
        return emergency;
    case SettingsPane::log:
        return log;
    }
    // A reference needs something to refer to, so an unknown value gets General's list where words
    // gives empty texts.
    return general;
}

QString lowered(std::string_view text)
{
    // The size is passed along because a string_view need not end in a zero byte; the query is
    // often a piece cut from a longer text.
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower();
}

} // namespace

std::string_view rawValue(SettingsPane pane)
{
    return words(pane).raw;
}

std::optional<SettingsPane> settingsPaneFromRaw(std::string_view raw)
{
    // The comparison is exact, case included: "sound" finds the pane and "Sound" does not.
    for (SettingsPane pane : kAllSettingsPanes)
        if (words(pane).raw == raw)
            return pane;
    return std::nullopt;
}

std::string_view title(SettingsPane pane)
{
    return words(pane).title;
}

std::string_view icon(SettingsPane pane)
{
    return words(pane).icon;
}

PaneColor color(SettingsPane pane)
{
    return words(pane).color;
}

const std::vector<std::string_view>& keywords(SettingsPane pane)
{
    return keywordList(pane);
}

bool isOutputPane(SettingsPane pane)
{
    // A new pane counts as an output pane only once it is added here.
    return pane == SettingsPane::paDevice || pane == SettingsPane::sound || pane == SettingsPane::isolation;
}

std::string helpAnchor(SettingsPane pane)
{
    // Built from the raw value, not the title, so Speakers has the anchor "settings-pa-device".
    return "settings-" + std::string(rawValue(pane));
}

bool matches(SettingsPane pane, std::string_view query)
{
    // Cuts spaces and tabs off both ends without copying, so " mic " searches for "mic". Spaces
    // inside stay and must match: "test tone" finds Sound, but with two spaces between the words
    // it does not. The bounds check stops the loops on a query of blanks alone.
    std::size_t first = 0;
    std::size_t last = query.size();
    while (first < last && (query[first] == ' ' || query[first] == '\t'))
        ++first;
    while (last > first && (query[last - 1] == ' ' || query[last - 1] == '\t'))
        --last;
    // An empty or blank query matches every pane, so clearing the search field brings the whole
    // list back.
    if (first == last)
        return true;
    const QString q = lowered(query.substr(first, last - first));
    // The query has to lie within the title or a keyword, not the other way round: "head" finds
    // Speakers through "headphone", while "headphones" does not. Parts of words count too, so
    // "pin" also finds Sound through "pink noise".
    if (lowered(title(pane)).contains(q))
        return true;
    for (std::string_view word : keywordList(pane))
        if (lowered(word).contains(q))
            return true;
    return false;
}

std::vector<SettingsPane> filteredPanes(std::string_view query)
{
    std::vector<SettingsPane> out;
    // Results keep the order of kAllSettingsPanes; a title match is not ranked above a keyword
    // match.
    for (SettingsPane pane : kAllSettingsPanes)
        if (matches(pane, query))
            out.push_back(pane);
    return out;
}

} // namespace orvane
