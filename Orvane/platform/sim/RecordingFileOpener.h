#pragma once
// Keeps every file it is asked to open and answers as scripted. Main thread.

#include "Orvane/platform/FileOpener.h"

#include <vector>

namespace orvane {

class RecordingFileOpener final : public FileOpener {
public:
    bool open(const std::filesystem::path& file) override
    {
        opened.push_back(file);
        return succeeds;
    }

    std::vector<std::filesystem::path> opened;
    bool succeeds = true;
};

} // namespace orvane
