#include "Orvane/model/sound/PresetStore.h"

#include "Orvane/base/FileIO.h"
#include "Orvane/base/SystemLog.h"

#include <QCollator>
#include <QString>

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace orvane {
namespace {

namespace fs = std::filesystem;

ProcessingChain builtInChain(const std::vector<double>& gains, std::optional<double> lowCut, double masterGainDB = 0)
{
    ProcessingChain chain = ProcessingChain::flat();
    chain.eqBands = ProcessingChain::graphicBands(gains, lowCut);
    chain.masterGainDB = masterGainDB;
    return chain;
}

} // namespace

std::string PresetStore::Preset::id() const
{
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
    return Preset{std::move(*name), std::move(*chain), false};
}

std::expected<void, std::string> PresetStore::Preset::write(const std::filesystem::path& destination) const
{
    auto text = json::dumpPrettySorted(toJson());
    if (!text)
        return std::unexpected(text.error().message);
    return writeFileAtomically(destination, *text);
}

PresetStore::PresetStore(std::filesystem::path folder) : directory(std::move(folder))
{
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
}

std::vector<PresetStore::Preset> PresetStore::builtInPresets()
{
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
    fileName += ".json";
    return resolveInside(directory, fileName);
}

void PresetStore::deletePreset(std::string_view name) const
{
    auto file = fileURL(name);
    if (!file)
        return;
    std::error_code ignored;
    std::filesystem::remove(*file, ignored);
}

} // namespace orvane
