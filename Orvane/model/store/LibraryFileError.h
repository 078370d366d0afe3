#pragma once
// Why a file of the library could not be used: a stored path that is refused or names no
// regular file inside the library, or a failed copy. The description is for the operator.

#include <string>

namespace orvane {

struct LibraryFileError {
    std::string description;
    bool operator==(const LibraryFileError&) const = default;
};

} // namespace orvane
