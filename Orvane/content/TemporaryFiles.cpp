/*
 * Finds the temporary folder and builds unique paths in a folder.
 */
#include "Orvane/content/TemporaryFiles.h"

#include "Orvane/base/Json.h"

#include <QUuid>

#include <string>

namespace orvane {

std::filesystem::path userTemporaryFolder()
{
    // With an error code the look-up reports failure without throwing, so /tmp can stand in.
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}

std::filesystem::path freshTemporaryPath(const std::filesystem::path& folder, std::string_view prefix,
                                         std::string_view suffix)
{
    return folder / (std::string(prefix) + json::uuidText(QUuid::createUuid()) + std::string(suffix));
}

} // namespace orvane
