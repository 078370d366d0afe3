#pragma once
// Opens files through the desktop session's URL handlers (xdg-open and its kin). Main thread.

#include "Orvane/platform/FileOpener.h"

namespace orvane {

class DesktopFileOpener final : public FileOpener {
public:
    bool open(const std::filesystem::path& file) override;
};

} // namespace orvane
