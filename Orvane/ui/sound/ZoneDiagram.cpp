/*
 * Turns a list of zones into the texts and the look of a wiring diagram. zoneDiagramRows builds
 * the rows and takes each jack text from zoneJackText; the guide, the spoken label and the row
 * look are then worked out from those rows. The jack texts double as data: zoneJackShortText and
 * wiringGuideLine compare them with fixed strings or check how they begin, so new wording in
 * zoneJackText has to be carried into both.
 */
#include "Orvane/ui/sound/ZoneDiagram.h"

#include <algorithm>

namespace orvane {

namespace {

constexpr const char* kLeftRight = "L and R outputs";

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string zoneJackText(const std::vector<std::int64_t>& channels, std::int64_t deviceChannels)
{
    if (deviceChannels == 2) {
        if (channels == std::vector<std::int64_t>{0})
            return "left output (L)";
        if (channels == std::vector<std::int64_t>{1})
            return "right output (R)";
        // Reached by {0, 1}, but also by {1, 0} and by an empty list.
        return kLeftRight;
    }
    if (channels.size() == 1)
        return "output " + std::to_string(channels.front() + 1);
    std::string text = "outputs ";
    // Channels count from 0 and jacks from 1, so {2, 3} on an eight-output box gives "outputs 3
    // and 4".
    for (std::size_t i = 0; i < channels.size(); ++i)
        text += (i ? " and " : "") + std::to_string(channels[i] + 1);
    return text;
}

std::string zoneJackShortText(const std::string& jacks)
{
    if (jacks == "left output (L)")
        return "L";
    if (jacks == "right output (R)")
        return "R";
    if (jacks == kLeftRight)
        return "L+R";
    // What is left is a numbered text: "outputs 3 and 4" loses its prefix, then " and " turns into
    // "+", giving "3+4".
    std::string text = jacks;
    replaceAll(text, "outputs ", "");
    replaceAll(text, "output ", "");
    replaceAll(text, " and ", "+");
    return text;
}

std::vector<ZoneDiagramRow> zoneDiagramRows(const std::vector<ZoneDiagramEntry>& entries,
                                            const std::optional<std::string>& paDeviceName)
{
    // The absent id marks the one-area row; wiringGuideLines looks for it on the first row.
    if (entries.empty())
        return {ZoneDiagramRow{std::nullopt, kAllSpeakersLabel, paDeviceName.value_or("No PA device"), false, false, 1,
                               kLeftRight}};
    // A set, because several zones can share one box: it counts boxes, not zones.
    std::set<std::string> devices;
    for (const auto& e : entries)
        devices.insert(e.deviceUID);
    const bool severalBoxes = devices.size() > 1;
    std::vector<ZoneDiagramRow> rows;
    bool clockMarked = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        // A box that is not connected has at least the outputs the zone names.
        const std::int64_t named = e.channels.empty() ? 0 : *std::ranges::max_element(e.channels) + 1;
        // Without a real count, {2, 3} gives max(2, 4) = 4 and so "outputs 3 and 4", while {0}
        // gives max(2, 1) = 2 and so "left output (L)".
        const std::int64_t deviceChannels = e.deviceOutputs.value_or(std::max<std::int64_t>(2, named));
        std::vector<std::int64_t> used = e.channels;
        // For a whole box at most the first two outputs are named: eight outputs give {0, 1}, a
        // single output gives {0}.
        if (used.empty())
            for (std::int64_t c = 0; c < std::min<std::int64_t>(deviceChannels, 2); ++c)
                used.push_back(c);
        ZoneDiagramRow row{e.id,
                           e.name,
                           e.deviceName,
                           false,
                           !e.deviceOutputs.has_value(),
                           std::int64_t(i) + 1,
                           zoneJackText(used, deviceChannels)};
        // With one box there is no clock to choose. Otherwise the first entry's box keeps time,
        // and clockMarked limits the mark to one row even when further zones use that box.
        if (severalBoxes && !clockMarked && e.deviceUID == entries.front().deviceUID) {
            row.keepsTime = true;
            clockMarked = true;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string wiringGuideLine(const ZoneDiagramRow& row)
{
    const std::string amp = std::to_string(row.amp);
    // Tells a pair from a single jack by the text alone; the space after "outputs" belongs to the
    // prefix zoneJackText writes, and "output 5" does not match it.
    const bool pair = row.jacks == kLeftRight || row.jacks.starts_with("outputs ");
    std::string line = "Plug " + row.source + "'s " + row.jacks + " into Amp " + amp + "'s " +
        (pair ? "AUX input (an RCA pair; a Y-cable for a mono input)" : "AUX input") + ". Amp " + amp + " feeds " +
        row.zone + ".";
    if (row.missing)
        line += " (" + row.source + " isn't connected now.)";
    return line;
}

std::vector<std::string> wiringGuideLines(const std::vector<ZoneDiagramRow>& rows,
                                          const std::optional<std::string>& paDeviceName)
{
    // No rows and the one-area row both get the single PA device line, which carries no amp
    // number.
    if (rows.empty() || !rows.front().id)
        return {"Plug " + paDeviceName.value_or("the PA device") +
                "'s L and R outputs into the amp's AUX (line) input. Every announcement plays on it."};
    std::vector<std::string> lines;
    for (const auto& row : rows)
        lines.push_back(wiringGuideLine(row));
    // keepsTime is set only when the zones use more than one box, so this closing line is left out
    // for a single box.
    if (auto clock = std::ranges::find_if(rows, &ZoneDiagramRow::keepsTime); clock != rows.end())
        lines.push_back("Plug every box into this computer (a USB hub is fine). " + clock->source +
                        " keeps time for the others.");
    return lines;
}

std::string wiringGuideText(const std::vector<std::string>& lines)
{
    std::string text = "Orvane wiring guide";
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += "\n" + std::to_string(i + 1) + ". " + lines[i];
    return text;
}

std::string wiringAccessibilityLabel(const std::vector<ZoneDiagramRow>& rows, const ZoneLight& lit)
{
    std::string label = "Wiring: ";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        label += (i ? "; " : "") + row.source + " to its amp, " + row.zone;
        if (row.missing)
            label += ", not connected";
        // No light at all means nothing is playing, and an empty set means every zone plays. A row
        // without an id can therefore be lit only by the empty set.
        if (lit && (lit->empty() || (row.id && lit->contains(*row.id))))
            label += ", plays";
    }
    return label;
}

ZoneRowLook zoneRowLook(const ZoneDiagramRow& row, const ZoneLight& lit)
{
    ZoneRowLook look;
    // Unlike in the spoken label, no light counts as chosen here, so an idle diagram is drawn in
    // full.
    look.chosen = !lit || lit->empty() || (row.id && lit->contains(*row.id));
    // Missing wins over chosen, so a disconnected box keeps its own colour even while its zone is
    // lit.
    look.colour = row.missing ? ZoneRowLook::Colour::missing
        : look.chosen         ? ZoneRowLook::Colour::chosen
                              : ZoneRowLook::Colour::dimmed;
    // Only a connected row left out of a non-empty light fades to 0.55; a missing row stays at
    // full strength.
    look.opacity = (!lit || look.chosen || row.missing) ? 1.0 : 0.55;
    return look;
}

} // namespace orvane
