/*
 * Turns a relative path into one under a given folder, or says why it is refused. The text is
 * checked first, then the disk: folder and candidate are resolved through their links and compared
 * name by name.
 */
#include "Orvane/base/Paths.h"

namespace orvane {

std::string describe(PathError error)
{
    switch (error) {
    case PathError::empty:
        return "The path is empty.";
    case PathError::absolute:
        return "The path must be relative.";
    case PathError::parentReference:
        return "The path must not contain \"..\".";
    case PathError::outside:
        return "The path leads outside its folder.";
    case PathError::tooLong:
        return "The path's names are longer than this computer's disks allow.";
    }
    return "The path is not valid.";
}

std::expected<std::filesystem::path, PathError> resolveInside(const std::filesystem::path& folder,
                                                              std::string_view relativePath)
{
    namespace fs = std::filesystem;
    if (relativePath.empty())
        return std::unexpected(PathError::empty);
    // System calls end a path at its first NUL byte, so the file reached would not be the one
    // named.
    if (relativePath.find('\0') != std::string_view::npos)
        return std::unexpected(PathError::outside);
    const fs::path rel(relativePath);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
        return std::unexpected(PathError::absolute);
    // Whole names are compared: "a/../b" is refused although it stays inside, while "a..b" passes.
    for (const auto& part : rel) {
        if (part == "..")
            return std::unexpected(PathError::parentReference);
    }
    const fs::path candidate = (folder / rel).lexically_normal();
    // Follow links that exist on disk: a link inside the folder may point elsewhere.
    std::error_code ec;
    const fs::path realFolder = fs::weakly_canonical(folder, ec);
    if (ec)
        return std::unexpected(PathError::outside);
    // Resolves the part that exists and appends the rest, so a file not made yet can be checked
    // too.
    const fs::path realCandidate = fs::weakly_canonical(candidate, ec);
    if (ec == std::errc::filename_too_long)
        return std::unexpected(PathError::tooLong);
    if (ec)
        return std::unexpected(PathError::outside);
    // Comparing names instead of characters keeps "/shows/ab" from counting as inside "/shows/a".
    auto f = realFolder.begin();
    auto c = realCandidate.begin();
    for (; f != realFolder.end(); ++f, ++c) {
        if (f->empty())
            continue; // trailing separator
        if (c == realCandidate.end() || *f != *c)
            return std::unexpected(PathError::outside);
    }
    if (c == realCandidate.end())
        return std::unexpected(PathError::outside); // the folder itself
    // The caller gets the path with its links unresolved; the resolved one serves only the check.
    return candidate;
}

} // namespace orvane
