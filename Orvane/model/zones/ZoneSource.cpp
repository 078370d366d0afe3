/*
 * Lists the outputs a device can offer as zones and writes the labels for them. candidates runs
 * sources over each device and joins the results, while zoneOutputLabel words an existing zone's
 * output, using zoneChannelText for chosen channels. An empty channel list stands for the whole
 * box throughout.
 */
#include "Orvane/model/zones/ZoneSource.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cctype>

namespace orvane {

namespace {

constexpr const char* kSeparator = " \u00B7 ";

std::string wholeBoxLabel(const std::string& name, std::int64_t outputChannels)
{
    return name + kSeparator + (outputChannels == 2 ? "Left + right" : "whole box");
}

} // namespace

std::string ZoneSource::id() const
{
    return fmt::format("{}#{}", deviceUID, fmt::join(channels, ","));
}

std::vector<ZoneSource> ZoneSource::sources(const std::string& uid, const std::string& name,
                                            std::int64_t outputChannels)
{
    // The whole box comes first for any channel count, and is the only source when there are fewer
    // than two channels.
    std::vector<ZoneSource> out{{uid, name, {}, wholeBoxLabel(name, outputChannels)}};
    const std::int64_t c = outputChannels;
    if (c == 2) {
        out.push_back({uid, name, {0}, name + kSeparator + "Left"});
        out.push_back({uid, name, {1}, name + kSeparator + "Right"});
    } else if (c >= 3) {
        // Stopping before the last channel keeps d + 1 in range. Five channels give the pairs 1+2
        // and 3+4, and channel 5 appears only as a single below.
        for (std::int64_t d = 0; d < c - 1; d += 2)
            out.push_back({uid, name, {d, d + 1}, fmt::format("{}{}Channels {}+{}", name, kSeparator, d + 1, d + 2)});
        for (std::int64_t f = 0; f < c; ++f)
            out.push_back({uid, name, {f}, fmt::format("{}{}Channel {}", name, kSeparator, f + 1)});
    }
    return out;
}

std::vector<ZoneSource> ZoneSource::candidates(const std::vector<Device>& devices)
{
    std::vector<ZoneSource> out;
    for (const auto& d : devices) {
        auto list = sources(d.uid, d.name, d.outputChannels);
        out.insert(out.end(), list.begin(), list.end());
    }
    return out;
}

std::string zoneChannelText(const std::vector<std::int64_t>& channels, std::int64_t outputChannels)
{
    if (outputChannels == 2) {
        std::string text;
        for (auto ch : channels) {
            if (!text.empty())
                text += " + ";
            text += ch != 0 ? "right" : "left";
        }
        // Only the first letter is raised, so {0,1} reads "Left + right". The cast matters because
        // toupper is undefined for negative char values.
        if (!text.empty())
            text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
        return text;
    }
    std::vector<std::int64_t> shown;
    for (auto ch : channels)
        shown.push_back(ch + 1);
    return fmt::format("Channel{} {}", channels.size() == 1 ? "" : "s", fmt::join(shown, "+"));
}

std::string zoneOutputLabel(const std::string& deviceName, const std::vector<std::int64_t>& channels,
                            std::int64_t outputChannels, bool missing)
{
    // Tested first, so a missing zone never shows channels, whatever its list holds.
    if (missing)
        return deviceName + kSeparator + "not connected";
    if (!channels.empty())
        return deviceName + kSeparator + zoneChannelText(channels, outputChannels);
    return wholeBoxLabel(deviceName, outputChannels);
}

} // namespace orvane

std::size_t std::hash<orvane::ZoneSource>::operator()(const orvane::ZoneSource& s) const noexcept
{
    // Hashes the same four fields that the defaulted equality compares, so equal sources get equal
    // hashes. A field added to the struct can be left out here, but one dropped from the equality
    // must be dropped here too.
    std::size_t h = std::hash<std::string>{}(s.deviceUID);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(s.deviceName));
    mix(s.channels.size());
    for (auto ch : s.channels)
        mix(std::hash<std::int64_t>{}(ch));
    mix(std::hash<std::string>{}(s.label));
    return h;
}
