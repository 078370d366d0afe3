#pragma once
// Paths that come from outside (imports, manifests, stored relative paths, layout files) are
// resolved only through resolveInside, so they cannot reach outside the folder they belong to.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

enum class PathError { empty, absolute, parentReference, outside, tooLong };

std::string describe(PathError error);

// folder / relativePath, refusing an empty or absolute path, any ".." component, and any
// result that (after following links that already exist) is not inside `folder`, and a name
// longer than the file system takes (it can name nothing there).
std::expected<std::filesystem::path, PathError> resolveInside(const std::filesystem::path& folder,
                                                              std::string_view relativePath);

} // namespace orvane
