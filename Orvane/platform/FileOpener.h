#pragma once
// Opening a file with the desktop's default application for its type, as an interface: the
// desktop backend hands it to the session's opener, the recording one keeps what was asked.
// Main thread.

#include <filesystem>

namespace orvane {

class FileOpener {
public:
    virtual ~FileOpener() = default;
    // False when the desktop refused or has no application for the file.
    virtual bool open(const std::filesystem::path& file) = 0;
};

} // namespace orvane
