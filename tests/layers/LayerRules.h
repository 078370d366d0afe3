#pragma once
// The layer order of the source folders and the check of every include against it. A folder
// may include headers of the folders below it; a few folders sit beside the chain with their
// own lists. Test code only.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane::layers {

struct Violation {
    std::string file;     // relative to the root
    int line = 0;         // 1-based
    std::string included; // the include as written
    std::string reason;
};

// The folder (as "Orvane/engine", "CairnWire", "main") a path relative to the root belongs to;
// nullopt for a path under Orvane/ that no layer names.
std::optional<std::string> folderOf(const std::string& relativePath);

// Whether a file of folder `from` may include a header of folder `to`.
bool mayInclude(const std::string& from, const std::string& to);

// Every include in the sources under `root` (Orvane/, CairnWire/, OrvaneSilentOutput/) that
// breaks the order, and every source under Orvane/ outside the known folders.
std::vector<Violation> check(const std::filesystem::path& root);

} // namespace orvane::layers
