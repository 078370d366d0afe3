/*
 * Supplies sound presets from two sources: chains built in code, and JSON files in one folder. A
 * file goes through reading, parsing and Preset::fromJson, which refuses what clamping cannot mend
 * and clamps the rest; a failure on the way drops that file alone. Nothing is cached, so a written
 * or deleted file shows in the next userPresets call. The write method takes whatever path it is
 * given, while fileURL and deletePreset derive the path from the preset's name.
 */
#include "Orvane/model/sound/PresetStore.h"

#include "Orvane/base/FileIO.h"
#include "Orvane/base/SystemLog.h"

#include <QCollator>
#include <QString>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Starts from the flat chain and replaces only the bands and the master level, so compressor,
// limiter and microphone EQ are the same in the built-in presets.
ProcessingChain builtInChain(const std::vector<double>& gains, std::optional<double> lowCut, double masterGainDB = 0)
{
    ProcessingChain chain = ProcessingChain::flat();
    chain.eqBands = ProcessingChain::graphicBands(gains, lowCut);
    chain.masterGainDB = masterGainDB;
    return chain;
}

// Must run before holdToControlRanges: std::clamp returns a NaN unchanged, because both of its
// comparisons are false, and would quietly turn an infinity into a limit.
bool allFinite(const ProcessingChain& c)
{
    const auto& k = c.compressor;
    for (double v : {c.eqGlobalGainDB, c.limiterCeilingDB, c.masterGainDB, k.thresholdDB, k.headroomDB, k.attackSeconds,
                     k.releaseSeconds, k.makeupGainDB, c.micEQ.highPassHz, c.micEQ.presenceGainDB})
        if (!std::isfinite(v))
            return false;
    for (const auto& b : c.eqBands)
        if (!std::isfinite(b.frequency) || !std::isfinite(b.gainDB) || !std::isfinite(b.q))
            return false;
    for (const auto& n : c.micEQ.notches)
        if (!std::isfinite(n.frequency) || !std::isfinite(n.gainDB))
            return false;
    return true;
}

void hold(double& value, double lo, double hi)
{
    value = std::clamp(value, lo, hi);
}

// The ranges of the Sound page's controls (and, where no control shows a value, the engine's
// own bounds: the global EQ gain like a band's, a notch only ever cuts).
void holdToControlRanges(ProcessingChain& c)
{
    hold(c.masterGainDB, -30, 6);
    // Only the upper end is held: a ceiling of +3 becomes 0, while -50 stays -50.
    c.limiterCeilingDB = std::min(c.limiterCeilingDB, 0.0);
    hold(c.eqGlobalGainDB, -15, 15);
    for (auto& b : c.eqBands) {
        hold(b.frequency, 20, 20000);
        hold(b.gainDB, -15, 15);
        hold(b.q, 0.3, 8);
    }
    auto& k = c.compressor;
    hold(k.thresholdDB, -40, 0);
    hold(k.headroomDB, 0.1, 40);
    hold(k.attackSeconds, 0.001, 0.2);
    hold(k.releaseSeconds, 0.01, 3);
    hold(k.makeupGainDB, -12, 12);
    hold(c.micEQ.highPassHz, 60, 250);
    hold(c.micEQ.presenceGainDB, 0, 8);
    for (auto& n : c.micEQ.notches) {
        hold(n.frequency, 100, 8000);
        hold(n.gainDB, -40, 0);
    }
}

} // namespace

std::string PresetStore::Preset::id() const
{
    // The prefix keeps the two sources apart: a user preset called Flat is "user:Flat" beside
    // "builtin:Flat".
    return (isBuiltIn ? "builtin:" : "user:") + name;
}

Json PresetStore::Preset::toJson() const
{
    Json out = Json::object();
    out["name"] = name;
    out["chain"] = chain.toJson();
    return out;
}

JsonResult<PresetStore::Preset> PresetStore::Preset::fromJson(const Json& object)
{
    auto name = json::requireString(object, "name");
    if (!name)
        return std::unexpected(name.error());
    auto chainObject = json::requireObject(object, "chain");
    if (!chainObject)
        return std::unexpected(chainObject.error());
    auto chain = ProcessingChain::fromJson(**chainObject);
    if (!chain)
        return std::unexpected(chain.error());
    // From here on the JSON is well formed and the content is judged. Too many bands or notches
    // are refused rather than cut off, since dropping some would change the sound without notice.
    if (name->empty())
        return std::unexpected(JsonError{"The preset has no name."});
    if (!allFinite(*chain))
        return std::unexpected(JsonError{"The preset holds a number that is not finite."});
    if (chain->eqBands.size() > kMaxEQBands)
        return std::unexpected(
            JsonError{fmt::format("The preset has {} EQ bands; the PA has {}.", chain->eqBands.size(), kMaxEQBands)});
    if (chain->micEQ.notches.size() > kMaxNotches)
        return std::unexpected(JsonError{fmt::format("The preset has {} microphone notches; the PA has {}.",
                                                     chain->micEQ.notches.size(), kMaxNotches)});
    // Comes last, after the finite check. A band stored with a gain of 40 dB loads as 15, so the
    // preset may differ from its file until it is written again.
    holdToControlRanges(*chain);
    return Preset{std::move(*name), std::move(*chain), false};
}

std::expected<void, std::string> PresetStore::Preset::write(const std::filesystem::path& destination) const
{
    // The text is complete before the destination is touched, so a chain that cannot be dumped
    // leaves the old file alone.
    auto text = json::dumpPrettySorted(toJson());
    if (!text)
        return std::unexpected(text.error().message);
    return writeFileAtomically(destination, *text);
}

PresetStore::PresetStore(std::filesystem::path folder) : directory(std::move(folder))
{
    std::error_code ignored;
    // A folder that already exists is no error. If there is still no folder afterwards,
    // userPresets returns an empty list.
    std::filesystem::create_directories(directory, ignored);
}

std::vector<PresetStore::Preset> PresetStore::builtInPresets()
{
    // Gains follow the order of graphicFrequencies, 100 Hz to 10 kHz, then comes the low cut in
    // Hz. In the horn preset -2 lands on 250 Hz and -4 on 10 kHz, with the low cut active at 150
    // Hz; without a low cut the high-pass band is present but bypassed.
    return {
        Preset{"Flat", builtInChain({0, 0, 0, 0, 0, 0, 0}, std::nullopt), true},
        Preset{"Horn speakers / 70V", builtInChain({0, -2, -3, 0, 3, 2, -4}, 150.0), true},
        Preset{"Indoor hall", builtInChain({0, 0, 0, 0, 2, 0, 0}, 90.0), true},
        Preset{"VOD AUX1 (Kestrelton)", builtInChain({0, 0, 0, 0, 0, 0, 0}, std::nullopt, -9), true},
    };
}

std::vector<PresetStore::Preset> PresetStore::userPresets() const
{
    std::vector<Preset> presets;
    std::error_code ec;
    std::filesystem::directory_iterator it(directory, ec);
    if (ec)
        return presets;
    // The increment taking an error code is used because ++ would throw; when it fails, the
    // presets gathered so far are still returned.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const auto& file = it->path();
        if (file.extension() != ".json")
            continue;
        // Only plain files (or links to them): a pipe or device would block or never end.
        if (std::error_code typeError; !fs::is_regular_file(file, typeError)) {
            systemLog("presets", fmt::format("Skipped preset file {}: not a regular file", file.filename().string()));
            continue;
        }
        auto bytes = readWholeFile(file);
        if (!bytes) {
            systemLog("presets", fmt::format("Skipped preset file {}: {}", file.filename().string(), bytes.error()));
            continue;
        }
        auto parsed = json::parse(*bytes);
        if (!parsed) {
            systemLog("presets",
                      fmt::format("Skipped preset file {}: {}", file.filename().string(), parsed.error().message));
            continue;
        }
        auto preset = Preset::fromJson(*parsed);
        if (!preset) {
            systemLog("presets",
                      fmt::format("Skipped preset file {}: {}", file.filename().string(), preset.error().message));
            continue;
        }
        presets.push_back(std::move(*preset));
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare equal here, and the stable sort leaves those in the
    // order the directory listing gave them.
    std::stable_sort(presets.begin(), presets.end(), [&](const Preset& a, const Preset& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return presets;
}

std::expected<std::filesystem::path, PathError> PresetStore::fileURL(std::string_view name) const
{
    std::string fileName(name);
    std::replace_if(
        fileName.begin(), fileName.end(), [](char c) { return c == '/' || c == ':' || c == '\\'; }, '-');
    // Appended, not set as an extension, so a dot in the name survives: "Hall 1.5" becomes "Hall
    // 1.5.json". A name such as "Choir: A/B" becomes "Choir- A-B.json".
    fileName += ".json";
    return resolveInside(directory, fileName);
}

void PresetStore::deletePreset(std::string_view name) const
{
    // The file is found from the name by the same mapping as in fileURL; a name that resolves
    // outside the folder deletes nothing.
    auto file = fileURL(name);
    if (!file)
        return;
    std::error_code ignored;
    std::filesystem::remove(*file, ignored);
}

} // namespace orvane
