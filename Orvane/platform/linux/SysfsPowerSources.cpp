/*
 * Turns each supply folder into one optional type string, using firstLine to read the small text
 * files inside it. A class folder that cannot be listed gives nullopt, while an empty one gives an
 * empty list.
 */
#include "Orvane/platform/linux/SysfsPowerSources.h"

#include <algorithm>
#include <fstream>

namespace orvane {
namespace {

// An empty file gives nullopt, but a blank first line gives an empty string.
std::optional<std::string> firstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

} // namespace

std::optional<std::vector<std::optional<std::string>>> SysfsPowerSources::sourceTypes()
{
    std::error_code error;
    if (!std::filesystem::is_directory(root_, error))
        return std::nullopt;
    std::vector<std::filesystem::path> supplies;
    for (std::filesystem::directory_iterator it(root_, error), end; !error && it != end; it.increment(error))
        supplies.push_back(it->path());
    // A listing that broke off halfway is dropped, not returned as if complete.
    if (error)
        return std::nullopt;
    // Directory iteration has no defined order, so sorting keeps the result stable.
    std::sort(supplies.begin(), supplies.end());

    std::vector<std::optional<std::string>> types;
    for (const auto& supply : supplies) {
        auto type = firstLine(supply / "type");
        if (type && *type == "Battery") {
            const auto scope = firstLine(supply / "scope");
            if (!scope || *scope != "Device")
                type = std::string(internalBatteryType);
        } else if (type && *type == "Mains") {
            type = "AC Power";
        }
        types.push_back(std::move(type));
    }
    return types;
}

} // namespace orvane
